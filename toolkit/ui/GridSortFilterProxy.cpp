/*
 * Sorts and filters a table model by field name rather than column number. Filters and sort
 * settings are stored under upper-cased field names and mapped again to source columns whenever
 * columns are inserted or removed. A row passes when every active column filter accepts its cell's
 * FilterTextRole text. Sorting orders by the grouping columns first and then by the user's sort
 * column, comparing values kept in keyValues_, which follows the source's row changes before the
 * base class re-sorts.
 */
#include "toolkit/ui/GridSortFilterProxy.h"

#include <algorithm>

#include "toolkit/ui/GridTypes.h"
#include "toolkit/ui/PortugueseCollator.h"

namespace ui {

bool TColumnFilter::Accepts(const QString& shown) const {
  if (Values && !Values->contains(shown)) return false;
  // Both tests must hold: the text must be in Values when a value list is set, and it must contain
  // Text, ignoring case, so "lis" accepts "Lisboa". An empty Values set rejects every text.
  return Text.isEmpty() || shown.contains(Text, Qt::CaseInsensitive);
}

TGridSortFilterProxy::TGridSortFilterProxy(QObject* parent) : QSortFilterProxyModel(parent) {
  // Rows that change in the source are re-sorted and re-filtered as they change.
  setDynamicSortFilter(true);
}

void TGridSortFilterProxy::setSourceModel(QAbstractItemModel* source) {
  if (sourceModel()) disconnect(sourceModel(), nullptr, this, nullptr);
  keyValues_.Clear();
  // The kept sort values follow the source before the base class re-sorts by them, so these
  // connections come first.
  if (source) {
    connect(source, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
              if (!parent.isValid()) keyValues_.RowsInserted(*sourceModel(), first, last);
            });
    connect(source, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
              if (!parent.isValid()) keyValues_.RowsRemoved(first, last);
            });
    connect(source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
              keyValues_.CellsChanged(*sourceModel(), topLeft, bottomRight);
            });
    // Resets, layout changes and moves renumber rows, so the kept values are dropped rather than
    // shifted.
    connect(source, &QAbstractItemModel::modelReset, this, [this] { keyValues_.Clear(); });
    connect(source, &QAbstractItemModel::layoutChanged, this, [this] { keyValues_.Clear(); });
    connect(source, &QAbstractItemModel::rowsMoved, this, [this] { keyValues_.Clear(); });
  }
  QSortFilterProxyModel::setSourceModel(source);
  if (source) {
    connect(source, &QAbstractItemModel::dataChanged, this,
            &TGridSortFilterProxy::ResortWhenKeyChanged);
    connect(source, &QAbstractItemModel::columnsInserted, this,
            &TGridSortFilterProxy::ColumnsChanged);
    connect(source, &QAbstractItemModel::columnsRemoved, this,
            &TGridSortFilterProxy::ColumnsChanged);
  }
  // Maps the stored filters and sort onto the new source's columns.
  ColumnsChanged();
}

QString TGridSortFilterProxy::FieldOfColumn(int sourceColumn) const {
  if (!sourceModel() || sourceColumn < 0) return QString();
  // Both sides are upper-cased, so field names match regardless of case.
  return sourceModel()
      ->headerData(sourceColumn, Qt::Horizontal, FieldNameRole)
      .toString()
      .toUpper();
}

int TGridSortFilterProxy::SourceColumnOfField(const QString& field) const {
  if (!sourceModel() || field.isEmpty()) return -1;
  const QString wanted = field.toUpper();
  // The first column showing the field wins; -1 when none does.
  for (int c = 0; c < sourceModel()->columnCount(); ++c)
    if (FieldOfColumn(c) == wanted) return c;
  return -1;
}

// ---------------------------------------------------------------- filter

void TGridSortFilterProxy::SetColumnFilter(const QString& field, const TColumnFilter& filter) {
  // Works on a copy and goes through SetFilters so that activeFilters_ is rebuilt.
  TFilters filters = filters_;
  if (filter.Active())
    filters[field.toUpper()] = filter;
  else
    filters.erase(field.toUpper());
  SetFilters(filters);
}

TColumnFilter TGridSortFilterProxy::ColumnFilter(const QString& field) const {
  const auto found = filters_.find(field.toUpper());
  return found == filters_.end() ? TColumnFilter() : found->second;
}

void TGridSortFilterProxy::SetFilters(const TFilters& filters) {
  filters_.clear();
  for (const auto& [field, filter] : filters)
    if (filter.Active()) filters_[field.toUpper()] = filter;
  Refilter();
}

void TGridSortFilterProxy::Refilter() {
  activeFilters_.clear();
  for (const auto& [field, filter] : filters_)
    if (const int column = SourceColumnOfField(field); column >= 0)
      activeFilters_.emplace_back(column, &filter);
  // Filtered anew in one pass: the base class's own refiltering removes and inserts each range
  // of rows apart, remapping every row each time.
  invalidate();
}

bool TGridSortFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  for (const auto& [column, filter] : activeFilters_) {
    const QModelIndex index = sourceModel()->index(sourceRow, column, sourceParent);
    if (!filter->Accepts(index.data(FilterTextRole).toString())) return false;
  }
  return true;
}

QStringList TGridSortFilterProxy::DistinctTexts(int sourceColumn) const {
  QSet<QString> seen;
  // Reads every source row, including rows that filters hide, so the list does not depend on the
  // other filters; an empty text counts as a value.
  if (sourceModel() && sourceColumn >= 0)
    for (int row = 0; row < sourceModel()->rowCount(); ++row)
      seen.insert(sourceModel()->index(row, sourceColumn).data(FilterTextRole).toString());
  QStringList texts(seen.begin(), seen.end());
  std::sort(texts.begin(), texts.end(),
            [&collator = PortugueseCollator()](const QString& a, const QString& b) {
              return collator.compare(a, b) < 0;
            });
  return texts;
}

// ---------------------------------------------------------------- sort and grouping

void TGridSortFilterProxy::sort(int column, Qt::SortOrder order) {
  // The field is kept rather than the column number, so the sort survives column changes; a column
  // with no field name gives an empty field and no user sort.
  sortField_ = FieldOfColumn(column);
  sortOrder_ = order;
  Resort();
}

void TGridSortFilterProxy::SetSort(const QString& field, Qt::SortOrder order) {
  sortField_ = field.toUpper();
  sortOrder_ = order;
  Resort();
}

void TGridSortFilterProxy::SetGroupFields(const QStringList& fields) {
  groupFields_.clear();
  for (const QString& field : fields) groupFields_.append(field.toUpper());
  Resort();
}

void TGridSortFilterProxy::Resort() {
  const int userColumn = SourceColumnOfField(sortField_);
  std::vector<int> groupColumns;
  for (const QString& field : groupFields_)
    if (const int column = SourceColumnOfField(field); column >= 0) groupColumns.push_back(column);
  const int column =
      userColumn >= 0 ? userColumn : (groupColumns.empty() ? -1 : groupColumns.front());
  // Without a user sort, the base class sorts ascending by the first grouping column, or by -1
  // (source order) when there is none.
  const Qt::SortOrder order = userColumn >= 0 ? sortOrder_ : Qt::AscendingOrder;
  sortKeys_.clear();
  for (const int group : groupColumns)
    sortKeys_.push_back({group, order == Qt::DescendingOrder && group != userColumn});
  if (userColumn >= 0 &&
      std::find(groupColumns.begin(), groupColumns.end(), userColumn) == groupColumns.end())
    sortKeys_.push_back({userColumn, false});
  std::vector<int> keyColumns;
  for (const TSortKey& key : sortKeys_) keyColumns.push_back(key.column);
  keyValues_.SetColumns(keyColumns);
  // With the column and order unchanged, invalidate makes the proxy sort again with the new keys.
  if (column == sortColumn() && order == sortOrder())
    invalidate();
  else
    QSortFilterProxyModel::sort(column, order);
}

// The base class re-sorts changed rows by its one sort column only; a grouping column before
// the user's sort column orders too.
void TGridSortFilterProxy::ResortWhenKeyChanged(const QModelIndex& topLeft,
                                                const QModelIndex& bottomRight) {
  // The base class's own sort column is skipped because the base class re-sorts for it itself.
  for (const TSortKey& key : sortKeys_)
    if (key.column != sortColumn() && key.column >= topLeft.column() &&
        key.column <= bottomRight.column()) {
      invalidate();
      return;
    }
}

bool TGridSortFilterProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  for (size_t key = 0; key < sortKeys_.size(); ++key) {
    const int c = keyValues_.Compare(*sourceModel(), key, left.row(), right.row());
    // The first key that differs decides the order.
    if (c != 0) return sortKeys_[key].invert ? c > 0 : c < 0;
  }
  // Equal rows keep the table's order, whatever order they were in before.
  return sortOrder() == Qt::DescendingOrder ? left.row() > right.row() : left.row() < right.row();
}

void TGridSortFilterProxy::ColumnsChanged() {
  // Column numbers have changed, so filters and sort keys are looked up again by field.
  Refilter();
  Resort();
}

}  // namespace ui
