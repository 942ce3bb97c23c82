/*
 * Caches, per keyed source column, three parallel vectors indexed by source row (rank, number,
 * collation key), so a comparison reads only cached keys. Compare builds them lazily when dropped
 * or out of step. Read converts one cell's SortValueRole value into the three slots. The row and
 * cell notices patch the vectors while built and do nothing otherwise, leaving the next Compare to
 * rebuild from the source.
 */
#include "toolkit/ui/GridSortKeys.h"

#include <algorithm>

#include "toolkit/ui/GridTypes.h"
#include "toolkit/ui/PortugueseCollator.h"

namespace ui {

void TGridSortKeys::SetColumns(const std::vector<int>& columns) {
  columns_.clear();
  for (const int column : columns) columns_.push_back(TColumnKeys{column, {}, {}, {}});
  // Only marks the keys as dropped; the vectors are refilled by the next Compare.
  built_ = false;
}

void TGridSortKeys::Build(const QAbstractItemModel& source) {
  const int rows = source.rowCount();
  for (TColumnKeys& keys : columns_) {
    keys.ranks.clear();
    keys.numbers.clear();
    keys.texts.clear();
    keys.ranks.reserve(static_cast<size_t>(rows));
    keys.numbers.reserve(static_cast<size_t>(rows));
    keys.texts.reserve(static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row) Read(source, keys, row, true);
  }
  built_ = true;
}

// Reads one cell into its key, appended or in place.
void TGridSortKeys::Read(const QAbstractItemModel& source, TColumnKeys& keys, int row,
                         bool append) {
  // Computed once and shared by every cell that is not text, so the texts vector stays as long as
  // ranks and numbers without a collation call per such cell.
  static const QCollatorSortKey noText = PortugueseCollator().sortKey(QString());
  const QVariant value = source.index(row, keys.column).data(SortValueRole);
  TRank rank = kEmpty;
  double number = 0;
  // Only a Double variant ranks as a number; any other valid type, an int included, is ordered by
  // its text, so an int 5 sorts as the text "5".
  if (value.isValid()) rank = value.metaType().id() == QMetaType::Double ? kNumber : kText;
  if (rank == kNumber) number = value.toDouble();
  const QCollatorSortKey text =
      rank == kText ? PortugueseCollator().sortKey(value.toString()) : noText;
  const auto at = static_cast<size_t>(row);
  if (append) {
    keys.ranks.push_back(rank);
    keys.numbers.push_back(number);
    keys.texts.push_back(text);
  } else {
    keys.ranks[at] = rank;
    keys.numbers[at] = number;
    keys.texts[at] = text;
  }
}

int TGridSortKeys::Compare(const QAbstractItemModel& source, size_t key, int leftRow,
                           int rightRow) {
  // Rebuilt when dropped or when the first column's row count no longer matches the source, e.g.
  // 10 stored rows against 12 source rows after an unnoticed reset. With no columns only built_ is
  // checked.
  if (!built_ || (!columns_.empty() &&
                  columns_.front().ranks.size() != static_cast<size_t>(source.rowCount())))
    Build(source);
  const TColumnKeys& keys = columns_.at(key);
  const auto a = static_cast<size_t>(leftRow), b = static_cast<size_t>(rightRow);
  // Ranks order kEmpty < kNumber < kText, so empty cells come first, then numbers, then texts,
  // whatever the sort direction asked of the caller.
  if (keys.ranks[a] != keys.ranks[b]) return keys.ranks[a] < keys.ranks[b] ? -1 : 1;
  if (keys.ranks[a] == kNumber)
    return keys.numbers[a] < keys.numbers[b] ? -1 : (keys.numbers[b] < keys.numbers[a] ? 1 : 0);
  // Two empty cells tie.
  if (keys.ranks[a] == kEmpty) return 0;
  const int c = keys.texts[a].compare(keys.texts[b]);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void TGridSortKeys::RowsInserted(const QAbstractItemModel& source, int first, int last) {
  if (!built_) return;
  for (TColumnKeys& keys : columns_) {
    // Read at the end, then rotated into place: the vectors shift once per insertion.
    const size_t before = keys.ranks.size();
    // E.g. 5 stored rows and rows 2..3 inserted: they are appended at 5 and 6, then rotating [2,
    // 7) with 5 as the new first brings them to 2 and 3 and shifts the old rows 2..4 to 4..6.
    for (int row = first; row <= last; ++row) Read(source, keys, row, true);
    const auto at = static_cast<std::ptrdiff_t>(first);
    const auto rotate = [&](auto& values) {
      std::rotate(values.begin() + at, values.begin() + static_cast<std::ptrdiff_t>(before),
                  values.end());
    };
    rotate(keys.ranks);
    rotate(keys.numbers);
    rotate(keys.texts);
  }
}

void TGridSortKeys::RowsRemoved(int first, int last) {
  if (!built_) return;
  // last is inclusive, hence the + 1 for the erase end.
  const auto from = static_cast<std::ptrdiff_t>(first), to = static_cast<std::ptrdiff_t>(last) + 1;
  for (TColumnKeys& keys : columns_) {
    keys.ranks.erase(keys.ranks.begin() + from, keys.ranks.begin() + to);
    keys.numbers.erase(keys.numbers.begin() + from, keys.numbers.begin() + to);
    keys.texts.erase(keys.texts.begin() + from, keys.texts.begin() + to);
  }
}

void TGridSortKeys::CellsChanged(const QAbstractItemModel& source, const QModelIndex& topLeft,
                                 const QModelIndex& bottomRight) {
  if (!built_ || !topLeft.isValid() || !bottomRight.isValid()) return;
  for (TColumnKeys& keys : columns_) {
    if (keys.column < topLeft.column() || keys.column > bottomRight.column()) continue;
    // Rows past the stored keys are skipped, e.g. 10 stored rows and a change up to row 12 reads
    // rows up to 9 only.
    const int last = std::min(bottomRight.row(), static_cast<int>(keys.ranks.size()) - 1);
    for (int row = topLeft.row(); row <= last; ++row) Read(source, keys, row, false);
  }
}

}  // namespace ui
