#pragma once
// Values of a statement's parameters gathered row by row, laid out column by column as ODBC
// parameter arrays take them: one buffer of equal-width elements and one indicator array per
// parameter.
#include <sql.h>

#include <cstddef>
#include <vector>

namespace dac {

// How one parameter of every gathered row is bound; rows of another layout cannot share the
// arrays.
struct TParamColumnLayout {
  SQLSMALLINT direction = 0, cType = 0, sqlType = 0, decimalDigits = 0;
  bool operator==(const TParamColumnLayout&) const = default;
};

// One parameter's value in one row: its bytes (size of them), its indicator and the column
// size it is bound with.
struct TParamCell {
  const void* bytes = nullptr;
  SQLLEN size = 0;
  SQLLEN indicator = SQL_NULL_DATA;
  SQLULEN columnSize = 0;
};

class TParamRows {
 public:
  // Whether a row of these layouts may join the rows held (any row may join none). A null
  // goes with any layout, so it never keeps a row out.
  bool Accepts(const std::vector<TParamColumnLayout>& layouts,
               const std::vector<TParamCell>& cells) const;
  // Copies one row; its layouts must be accepted.
  void Add(const std::vector<TParamColumnLayout>& layouts, const std::vector<TParamCell>& cells);
  size_t RowCount() const { return rows_; }
  bool Empty() const { return rows_ == 0; }
  void Clear();

  const std::vector<TParamColumnLayout>& Layouts() const { return layouts_; }
  // Column p as arrays: elements of ElementWidth(p) bytes, one per row.
  char* Values(size_t p) { return columns_[p].values.data(); }
  SQLLEN* Indicators(size_t p) { return columns_[p].indicators.data(); }
  SQLLEN ElementWidth(size_t p) const { return columns_[p].width; }
  SQLULEN ColumnSize(size_t p) const { return columns_[p].columnSize; }

 private:
  struct TColumn {
    std::vector<char> values;
    std::vector<SQLLEN> indicators;
    SQLLEN width = 1;
    SQLULEN columnSize = 0;
    bool layoutOfAValue = false;  // else the layout of nulls only, open to any other
  };
  // Widens column to width bytes per element, keeping what every row holds.
  static void Widen(TColumn& column, SQLLEN width, size_t rows);

  std::vector<TParamColumnLayout> layouts_;
  std::vector<TColumn> columns_;
  size_t rows_ = 0;
};

}  // namespace dac
