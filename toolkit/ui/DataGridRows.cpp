// The data grid's rows: mapping through the model chain, the shown rows and their keys, the
// focused row and column, the dataset's active record, and the pop-ups.
#include <QHeaderView>
#include <exception>

#include "toolkit/db/MemTable.h"
#include "toolkit/ui/DataGrid.h"
#include "toolkit/ui/GridColumnList.h"
#include "toolkit/ui/GridFilterPopup.h"
#include "toolkit/ui/GridTexts.h"

namespace ui {

QModelIndex TDataGrid::ViewIndex(int tableRow, int column) const {
  const QModelIndex source = table_->index(tableRow, column);
  if (!source.isValid()) return QModelIndex();
  // The table index is invalid for a row or column out of range, which returns early. Otherwise it
  // is mapped down both proxies.
  return grouping_->MapFromSource(sortFilter_->mapFromSource(source));
}

int TDataGrid::TableRowOf(const QModelIndex& viewIndex) const {
  // Group rows have no source row in the sort/filter proxy, which gives -1.
  const QModelIndex sorted = grouping_->MapToSource(viewIndex);
  if (!sorted.isValid()) return -1;
  return sortFilter_->mapToSource(sorted).row();
}

std::vector<int> TDataGrid::ShownRows() const {
  std::vector<int> rows;
  // Rows are read from the sort/filter proxy, below the grouping, so rows of collapsed groups are
  // listed too.
  const int count = sortFilter_->rowCount();
  rows.reserve(static_cast<size_t>(count));
  for (int row = 0; row < count; ++row)
    rows.push_back(sortFilter_->mapToSource(sortFilter_->index(row, 0)).row());
  return rows;
}

std::vector<TRowKey> TDataGrid::ShownRowKeys() const {
  std::vector<TRowKey> keys;
  for (const int row : ShownRows()) keys.push_back(table_->RowValues(row, keyFieldNames_));
  return keys;
}

int TDataGrid::FocusedRow() const { return TableRowOf(view_->currentIndex()); }

TRowKey TDataGrid::FocusedRowKey() const {
  const int row = FocusedRow();
  // The key holds the values of the fields named in keyFieldNames_ for that row.
  return row < 0 ? TRowKey() : table_->RowValues(row, keyFieldNames_);
}

TGridColumn* TDataGrid::FocusedColumn() const {
  const int column = view_->currentIndex().column();
  // A focused column that is not focusable counts as no column.
  if (column < 0 || column >= ColumnCount() || !Column(column).Focusable()) return nullptr;
  return &Column(column);
}

std::string TDataGrid::FocusedFieldName() const {
  const TGridColumn* column = FocusedColumn();
  return column ? column->FieldName() : std::string();
}

db::Variant TDataGrid::FocusedValue() const {
  const TGridColumn* column = FocusedColumn();
  const int row = FocusedRow();
  return column && row >= 0 ? table_->Value(row, column->Index()) : db::Variant::Null();
}

bool TDataGrid::FocusRowByKey(const TRowKey& key) {
  db::TMemTable* table = table_->Table();
  // An empty key, no key fields or no table answers false without searching.
  if (!table || key.empty() || keyFieldNames_.empty()) return false;
  // Locate moves the dataset's record. If that row is filtered out, the record has still moved
  // while the answer is false.
  if (!table->Locate(keyFieldNames_, key)) return false;
  FollowActiveRecord();  // the notice may be held back while the table's controls are disabled
  return FocusedRow() >= 0 && FocusedRow() == table->ActiveRow();
}

bool TDataGrid::FocusRow(int tableRow, int column) {
  // The view picks a focusable column, starting from the requested one or the current one. If none
  // is focusable, the requested column or 0 is used.
  int focus = view_->FocusColumn(column >= 0 ? column : view_->currentIndex().column());
  if (focus < 0) focus = std::max(column, 0);
  const QModelIndex target = ViewIndex(tableRow, focus);
  if (!target.isValid()) return false;
  view_->setCurrentIndex(target);
  view_->scrollTo(target);
  // setCurrentIndex runs CurrentChanged. A failed post there puts the focus back, and the answer
  // is then false.
  return FocusedRow() == tableRow;
}

// The view moved: the dataset follows, posting the row being left. A post that fails keeps
// the focus on that row.
void TDataGrid::CurrentChanged(const QModelIndex& current, const QModelIndex& previous) {
  // syncing_ breaks the loop between the two directions. MoveToRow makes the table report the new
  // record, and FollowActiveRecord returns while this runs. Group rows, which give -1, do not move
  // the record.
  if (syncing_) return;
  const int row = TableRowOf(current);
  if (row < 0) return;
  syncing_ = true;
  try {
    table_->MoveToRow(row);
  } catch (const std::exception& error) {
    // The old focus is restored while syncing_ is still set, so moving back is not pushed to the
    // dataset again. The flag is cleared before the error is reported.
    if (previous.isValid()) view_->setCurrentIndex(previous);
    syncing_ = false;
    ReportError(error.what());
    return;
  }
  syncing_ = false;
}

// The dataset moved: the focus follows when the record is shown.
void TDataGrid::FollowActiveRecord() {
  db::TMemTable* table = table_->Table();
  // Nothing follows while this grid is driving the move itself, or without an open table.
  if (syncing_ || !table || !table->Active()) return;
  const int row = table->ActiveRow();
  const QModelIndex current = view_->currentIndex();
  if (row < 0 || TableRowOf(current) == row) return;
  // After a reset the current index is invalid, so the column saved before the reset is tried.
  // Failing a focusable one, the first visible column in visual order is used, else 0.
  int column = view_->FocusColumn(current.isValid() ? current.column() : savedColumn_);
  if (column < 0) {
    const std::vector<int> order = VisualColumnOrder();
    const auto shown = std::find_if(order.begin(), order.end(),
                                    [this](int c) { return !view_->isColumnHidden(c); });
    column = shown == order.end() ? 0 : *shown;
  }
  const QModelIndex target = ViewIndex(row, column);
  // When the active record is filtered out, the focus stays where it is.
  if (!target.isValid()) return;
  syncing_ = true;
  view_->setCurrentIndex(target);
  view_->scrollTo(target);
  syncing_ = false;
}

// ---------------------------------------------------------------- pop-ups

void TDataGrid::ShowPopupMenu(const QModelIndex& index, const QPoint& globalPos) {
  // Right clicks off the rows, or on an empty menu, show nothing.
  if (!index.isValid() || popupMenu_->isEmpty()) return;
  popupMenu_->popup(globalPos);
}

TGridFilterPopup* TDataGrid::ShowFilterPopup(int column) {
  if (column < 0 || column >= ColumnCount()) return nullptr;
  const QString field = FieldOf(column);
  // The popup gets the column's distinct texts and its current filter. The handler captures the
  // field name rather than the index, so it applies to that field.
  auto* popup = new TGridFilterPopup(sortFilter_->DistinctTexts(column),
                                     sortFilter_->ColumnFilter(field), this);
  connect(popup, &TGridFilterPopup::Applied, this, [this, field](const TColumnFilter& filter) {
    SetColumnFilter(field.toStdString(), filter);
  });
  popup->resize(240, 280);
  // The popup opens just under the header, at the column's left edge, in global coordinates.
  popup->move(
      header_->mapToGlobal(QPoint(header_->sectionViewportPosition(column), header_->height())));
  popup->show();
  return popup;
}

TGridColumnList* TDataGrid::ShowQuickColumnList() {
  auto* list = new TGridColumnList(this, this);
  list->resize(260, 320);
  list->move(header_->mapToGlobal(QPoint(0, header_->height())));
  list->show();
  return list;
}

void TDataGrid::ShowHeaderMenu(const QPoint& pos) {
  // The QPointer goes null once a closed menu deletes itself, so only a menu still open is closed.
  // Only one header menu shows at a time.
  if (headerMenu_) headerMenu_->close();
  auto* menu = new QMenu(this);
  menu->setObjectName("HeaderMenu");
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const int column = header_->logicalIndexAt(pos);
  // A click outside every section gives only the columns entry.
  if (column >= 0) {
    const std::string field = Column(column).FieldName();
    menu->addAction(QString::fromUtf8(texts::kSortAscending), this,
                    [this, field] { SetSort(field, Qt::AscendingOrder); });
    menu->addAction(QString::fromUtf8(texts::kSortDescending), this,
                    [this, field] { SetSort(field, Qt::DescendingOrder); });
    // Clear entries are offered only when a sort, a grouping or a filter is in effect.
    if (!SortField().empty())
      menu->addAction(QString::fromUtf8(texts::kSortClear), this, [this] { SetSort(""); });
    menu->addSeparator();
    menu->addAction(QString::fromUtf8(texts::kGroupBy), this,
                    [this, field] { SetGroupFields({field}); });
    if (!GroupFields().empty())
      menu->addAction(QString::fromUtf8(texts::kUngroup), this, [this] { SetGroupFields({}); });
    menu->addSeparator();
    menu->addAction(QString::fromUtf8(texts::kFilter), this,
                    [this, column] { ShowFilterPopup(column); });
    if (ColumnFilter(field).Active())
      menu->addAction(QString::fromUtf8(texts::kClearFilter), this,
                      [this, field] { SetColumnFilter(field, {}); });
    menu->addSeparator();
  }
  menu->addAction(QString::fromUtf8(texts::kColumns), this, [this] { ShowQuickColumnList(); });
  headerMenu_ = menu;
  menu->popup(header_->mapToGlobal(pos));
}

}  // namespace ui
