#pragma once
// The grid's sort and filter proxy over the table model. Filter state is data of this proxy:
// per column (by field name) a set of ticked shown values and a contained text. Sorting
// orders by the grouping columns first and then by the user's sort column, so that the
// proxy's order is the order the grid shows, groups included; group values always ascend
// unless the user sorts by that same column.
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

#include "toolkit/ui/GridSortKeys.h"

namespace ui {

struct TColumnFilter {
  // The shown texts a row may have in the column; none: any.
  std::optional<QSet<QString>> Values;
  // A text the shown text must contain (case ignored); empty: any.
  QString Text;

  bool Active() const { return Values.has_value() || !Text.isEmpty(); }
  bool Accepts(const QString& shown) const;
  bool operator==(const TColumnFilter&) const = default;
};

class TGridSortFilterProxy : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  using TFilters = std::map<QString, TColumnFilter>;  // by upper-case field name

  explicit TGridSortFilterProxy(QObject* parent = nullptr);
  void setSourceModel(QAbstractItemModel* source) override;

  // An inactive filter removes the column's filter.
  void SetColumnFilter(const QString& field, const TColumnFilter& filter);
  TColumnFilter ColumnFilter(const QString& field) const;
  const TFilters& Filters() const { return filters_; }
  void SetFilters(const TFilters& filters);

  // The user's sort: a field (empty: none) and its order.
  void SetSort(const QString& field, Qt::SortOrder order);
  const QString& SortField() const { return sortField_; }
  Qt::SortOrder SortOrder() const { return sortOrder_; }
  // The grouping fields, outermost first.
  void SetGroupFields(const QStringList& fields);
  const QStringList& GroupFields() const { return groupFields_; }

  // The source column bound to a field; -1 when none.
  int SourceColumnOfField(const QString& field) const;
  // Every distinct shown text of a source column over all source rows, sorted.
  QStringList DistinctTexts(int sourceColumn) const;

  // A view's sort request by column: sets the user's sort.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  struct TSortKey {
    int column;
    bool invert;  // compare the other way so that the level ascends in a descending sort
  };
  void ColumnsChanged();
  void ResortWhenKeyChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
  void Resort();
  void Refilter();
  QString FieldOfColumn(int sourceColumn) const;

  TFilters filters_;
  QString sortField_;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
  QStringList groupFields_;
  // Filters by source column, and the sort keys, recomputed when columns or settings change.
  std::vector<std::pair<int, const TColumnFilter*>> activeFilters_;
  std::vector<TSortKey> sortKeys_;
  // The sort keys' values by source row, read once per row rather than per comparison.
  mutable TGridSortKeys keyValues_;
};

}  // namespace ui
