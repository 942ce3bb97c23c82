/*
 * Holds rows of parameter values column by column. Each column keeps one byte buffer of
 * equal-width elements, an indicator per row and its largest column size. Add copies a row in,
 * Widen lays the elements out again when a larger value arrives, and Accepts decides whether a row
 * fits the layout of the rows held.
 */
#include "dac/statements/ParamRows.h"

#include <algorithm>
#include <cstring>

namespace dac {

bool TParamRows::Accepts(const std::vector<TParamColumnLayout>& layouts,
                         const std::vector<TParamCell>& cells) const {
  if (rows_ == 0) return true;
  if (layouts.size() != layouts_.size()) return false;
  // A null cell fits any layout, and so does a column whose layout has so far come only from null
  // rows.
  for (size_t p = 0; p < layouts.size(); ++p)
    if (cells[p].indicator != SQL_NULL_DATA && columns_[p].layoutOfAValue &&
        !(layouts[p] == layouts_[p]))
      return false;
  return true;
}

void TParamRows::Widen(TColumn& column, SQLLEN width, size_t rows) {
  // Room for one more row: at width 4 with 2 rows, widening to 10 gives 30 bytes, and row r moves
  // from offset 4r to 10r.
  std::vector<char> wider(size_t(width) * (rows + 1));
  for (size_t r = 0; r < rows; ++r)
    std::memcpy(wider.data() + r * size_t(width), column.values.data() + r * size_t(column.width),
                size_t(column.width));
  column.values = std::move(wider);
  column.width = width;
}

void TParamRows::Add(const std::vector<TParamColumnLayout>& layouts,
                     const std::vector<TParamCell>& cells) {
  if (rows_ == 0) {
    layouts_ = layouts;
    columns_.assign(layouts.size(), TColumn{});
  }
  for (size_t p = 0; p < cells.size(); ++p) {
    TColumn& column = columns_[p];
    const TParamCell& cell = cells[p];
    // The first non-null value sets the column's layout, replacing one taken from a null row.
    if (cell.indicator != SQL_NULL_DATA && !column.layoutOfAValue) {
      layouts_[p] = layouts[p];
      column.layoutOfAValue = true;
    }
    if (cell.size > column.width) Widen(column, cell.size, rows_);
    // New bytes are zeroed, so a value shorter than the element width is followed by zeros.
    column.values.resize(size_t(column.width) * (rows_ + 1));
    if (cell.size > 0)
      std::memcpy(column.values.data() + rows_ * size_t(column.width), cell.bytes,
                  size_t(cell.size));
    column.indicators.push_back(cell.indicator);
    column.columnSize = std::max(column.columnSize, cell.columnSize);
  }
  ++rows_;
}

void TParamRows::Clear() {
  layouts_.clear();
  columns_.clear();
  rows_ = 0;
}

}  // namespace dac
