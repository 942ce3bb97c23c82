#pragma once
// The sort proxy's keys: per sorted column, each source row's sort value read once and kept in
// the form a comparison is quick on (a number, or the text's collation key), so that sorting
// n rows reads n cells rather than two per comparison. Kept in step with the source's rows and
// cells; anything else (a reset, moved rows) drops them until the next comparison.
#include <QAbstractItemModel>
#include <QCollatorSortKey>
#include <cstdint>
#include <vector>

namespace ui {

class TGridSortKeys {
 public:
  // The source columns keyed; drops the keys.
  void SetColumns(const std::vector<int>& columns);
  void Clear() { built_ = false; }

  // -1, 0, 1: empty cells first, then numbers, then texts (Portuguese order). Builds the keys
  // when they were dropped; key is the index of the column in SetColumns.
  int Compare(const QAbstractItemModel& source, size_t key, int leftRow, int rightRow);

  // Source changes, told before the proxy hears them.
  void RowsInserted(const QAbstractItemModel& source, int first, int last);
  void RowsRemoved(int first, int last);
  void CellsChanged(const QAbstractItemModel& source, const QModelIndex& topLeft,
                    const QModelIndex& bottomRight);

 private:
  enum TRank : uint8_t { kEmpty, kNumber, kText };
  struct TColumnKeys {
    int column = -1;
    std::vector<TRank> ranks;
    std::vector<double> numbers;
    std::vector<QCollatorSortKey> texts;  // an empty text's key where the rank is not kText
  };
  void Build(const QAbstractItemModel& source);
  void Read(const QAbstractItemModel& source, TColumnKeys& keys, int row, bool append);

  std::vector<TColumnKeys> columns_;
  bool built_ = false;
};

}  // namespace ui
