// The data grid's sorting, filtering and grouping, and its layout as the layout store sees it.
#include <algorithm>
#include <set>

#include "toolkit/db/DataSet.h"
#include "toolkit/ui/DataGrid.h"
#include "toolkit/ui/GridLayoutFormat.h"

namespace ui {

// ---------------------------------------------------------------- sort, filter, groups

void TDataGrid::SetSort(const std::string& fieldName, Qt::SortOrder order) {
  sortFilter_->SetSort(QString::fromStdString(fieldName), order);
  // The proxy does the sorting; the header's arrow is only brought in line afterwards.
  SyncSortIndicator();
  emit ViewSettingsChanged();
}

void TDataGrid::SyncSortIndicator() {
  const TGridColumn* column = ColumnByField(SortField());
  // The indicator is set with header signals blocked, so the view does not take the change for a
  // header click and sort again. A sort field with no column clears the arrow with -1.
  const bool blocked = header_->blockSignals(true);
  header_->setSortIndicator(column ? column->Index() : -1, SortOrder());
  header_->blockSignals(blocked);
  header_->viewport()->update();
}

void TDataGrid::SetColumnFilter(const std::string& fieldName, const TColumnFilter& filter) {
  // The header is repainted so the filter button's highlight, read through IsFiltered, follows the
  // change.
  sortFilter_->SetColumnFilter(QString::fromStdString(fieldName), filter);
  header_->viewport()->update();
  emit ViewSettingsChanged();
}

TColumnFilter TDataGrid::ColumnFilter(const std::string& fieldName) const {
  return sortFilter_->ColumnFilter(QString::fromStdString(fieldName));
}

void TDataGrid::ClearFilters() {
  sortFilter_->SetFilters({});
  header_->viewport()->update();
  emit ViewSettingsChanged();
}

void TDataGrid::SetGroupFields(const std::vector<std::string>& fieldNames) {
  QStringList fields;
  for (const std::string& name : fieldNames) fields.append(QString::fromStdString(name));
  grouping_->SetGroupFields(fields);
  // Group rows get expand decorations only while some field groups the rows.
  view_->setRootIsDecorated(!fields.isEmpty());
  emit ViewSettingsChanged();
}

std::vector<std::string> TDataGrid::GroupFields() const {
  std::vector<std::string> fields;
  for (const QString& field : sortFilter_->GroupFields()) fields.push_back(field.toStdString());
  return fields;
}

// ---------------------------------------------------------------- layout

std::string TDataGrid::SaveLayout() const {
  // Each column is stored by field name in visual order, with its width and visibility, hidden
  // ones included.
  TGridLayoutState state;
  for (const int column : VisualColumnOrder())
    state.Columns.push_back({FieldOf(column), Column(column).Width(), Column(column).Visible()});
  state.SortField = sortFilter_->SortField();
  state.SortOrder = sortFilter_->SortOrder();
  state.Filters = sortFilter_->Filters();
  state.GroupFields = sortFilter_->GroupFields();
  return WriteGridLayout(state);
}

// Stored columns take the places that stored columns hold now, in their stored order; the
// others keep theirs; then every band's columns are brought together again.
void TDataGrid::ApplyOrder(const std::vector<QString>& storedOrder) {
  // Stored fields without a column, and repeats of the same column, are dropped. Each visual slot
  // held by a named column then takes the next stored one. Example: visual [A, B, C, D], stored
  // [C, A] gives [C, B, A, D]. The stable sort then regroups bands but keeps that order inside
  // each band.
  std::vector<int> stored;
  std::set<int> named;
  for (const QString& field : storedOrder) {
    const int column = table_->ColumnOfField(field.toStdString());
    if (column >= 0 && named.insert(column).second) stored.push_back(column);
  }
  std::vector<int> order;
  size_t next = 0;
  for (const int column : VisualColumnOrder())
    order.push_back(named.count(column) ? stored[next++] : column);
  const auto rank = [this](int column) {
    const int band = Column(column).BandIndex();
    return band >= 0 ? band : BandCount();
  };
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return rank(a) < rank(b); });
  header_->ArrangeSections(order);
}

void TDataGrid::ApplyLayout(const std::string& layout) {
  const TGridLayoutState state = ReadGridLayout(layout);  // raises before anything changes
  // The locker holds painting off until the function returns, across the nested SetSort and
  // SetGroupFields, which each count and emit their own signals.
  TGridUpdateLocker lock(*this);
  std::vector<QString> order;
  for (const TGridLayoutColumn& stored : state.Columns) {
    order.push_back(stored.Field);
    // Stored fields with no column are skipped here; they still go into the order, where
    // ApplyOrder drops them.
    if (TGridColumn* column = ColumnByField(stored.Field.toStdString())) {
      column->width_ = stored.Width;
      column->visible_ = stored.Visible;
      ApplyColumnLook(column->Index());
    }
  }
  ApplyOrder(order);
  // A stored sort on a field the grid no longer shows clears the sort instead.
  const bool sortKnown = ColumnByField(state.SortField.toStdString()) != nullptr;
  SetSort(sortKnown ? state.SortField.toStdString() : std::string(), state.SortOrder);
  TGridSortFilterProxy::TFilters filters;
  // Only filters and group fields that have a column survive. The filters replace the whole set in
  // one call.
  for (const auto& [field, filter] : state.Filters)
    if (ColumnByField(field.toStdString())) filters[field] = filter;
  sortFilter_->SetFilters(filters);
  std::vector<std::string> groups;
  for (const QString& field : state.GroupFields)
    if (ColumnByField(field.toStdString())) groups.push_back(field.toStdString());
  SetGroupFields(groups);
  header_->viewport()->update();
  emit ViewSettingsChanged();
}

std::string TDataGrid::ColumnFieldName(int index) const { return Column(index).FieldName(); }

void TDataGrid::RemoveColumn(int index) {
  const std::string field = Column(index).FieldName();
  table_->RemoveColumn(index);
  // While another column still shows the field, its sort, filter and grouping stay.
  if (ColumnByField(field)) return;
  // Nothing may keep acting on a field the grid no longer shows.
  SetColumnFilter(field, TColumnFilter());
  if (SortField() == QString::fromStdString(field).toUpper().toStdString()) SetSort("");
  std::vector<std::string> groups = GroupFields();
  // Group names are compared ignoring case. SetGroupFields, which regroups and signals, runs only
  // when some group matched.
  const auto same = [&](const std::string& group) {
    return QString::fromStdString(group).compare(QString::fromStdString(field),
                                                 Qt::CaseInsensitive) == 0;
  };
  if (std::any_of(groups.begin(), groups.end(), same)) {
    groups.erase(std::remove_if(groups.begin(), groups.end(), same), groups.end());
    SetGroupFields(groups);
  }
}

bool TDataGrid::HasDataset() const {
  db::TDataSet* dataSet = DataSource() ? DataSource()->DataSet() : nullptr;
  // A dataset that knows none of its fields yet cannot tell bound columns from unbound ones.
  return dataSet && (dataSet->FieldCount() > 0 || dataSet->FieldDefs().Count() > 0);
}

std::vector<std::string> TDataGrid::DatasetFieldNames() const {
  // Names come from the created fields. A dataset with no fields yet falls back to its field
  // definitions.
  std::vector<std::string> names;
  db::TDataSet* dataSet = DataSource() ? DataSource()->DataSet() : nullptr;
  if (!dataSet) return names;
  for (int i = 0; i < dataSet->FieldCount(); ++i) names.push_back(dataSet->Fields()[i].FieldName());
  if (names.empty())
    for (int i = 0; i < dataSet->FieldDefs().Count(); ++i)
      names.push_back(dataSet->FieldDefs()[i].Name());
  return names;
}

}  // namespace ui
