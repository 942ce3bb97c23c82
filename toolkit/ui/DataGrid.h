#pragma once
// The data grid bound to a dataset: a banded header, read-only (silver) and editable columns
// with lookup and check-box editors, immediate posting, sorting by header click, a filter
// drop-down per column, grouping with collapsible group rows, the quick column list and a
// popup menu on right click. One chain of models carries the rows:
//   table model -> sort/filter proxy -> grouping proxy -> tree view.
// The grid's focused row is the dataset's active record: moving the focus moves the record
// (posting a pending edit first), and moving the record moves the focus.
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/ui/BandedHeaderView.h"
#include "toolkit/ui/GridColumn.h"
#include "toolkit/ui/GridGroupingProxy.h"
#include "toolkit/ui/GridLayoutTarget.h"
#include "toolkit/ui/GridSortFilterProxy.h"
#include "toolkit/ui/GridTableModel.h"
#include "toolkit/ui/GridTypes.h"
#include "toolkit/ui/GridView.h"

namespace ui {

class TGridFilterPopup;
class TGridColumnList;
class TGridDelegate;

class TDataGrid : public QWidget, public TGridLayoutTarget {
  Q_OBJECT

 public:
  explicit TDataGrid(QWidget* parent = nullptr);
  ~TDataGrid() override;

  // ---- binding: the source's dataset must be an in-memory table to show rows
  void SetDataSource(db::TDataSource* source);
  db::TDataSource* DataSource() const { return table_->DataSource(); }
  // The fields that identify a row, separated by ";".
  const std::string& KeyFieldNames() const { return keyFieldNames_; }
  void SetKeyFieldNames(const std::string& names) { keyFieldNames_ = names; }

  // ---- bands and columns (a column stays in its band; columns show band by band)
  TGridBand& AddBand(const QString& caption);
  int BandCount() const { return header_->BandCount(); }
  TGridBand& Band(int index) const { return header_->Band(index); }
  TGridColumn& AddColumn(const std::string& fieldName, const QString& caption, int bandIndex = -1);
  int ColumnCount() const override { return table_->ColumnCount(); }
  TGridColumn& Column(int index) const { return table_->Column(index); }
  // The first column bound to the field (case ignored); null when none.
  TGridColumn* ColumnByField(const std::string& fieldName) const;
  // Column indexes in the order they are shown (hidden columns at their places).
  std::vector<int> VisualColumnOrder() const;

  // ---- editing
  bool ImmediatePost() const { return table_->ImmediatePost(); }
  void SetImmediatePost(bool value) { table_->SetImmediatePost(value); }
  // Told the message of an edit or post that failed; empty: a critical message box.
  std::function<void(const std::string& message)> OnEditError;

  // ---- sorting, filtering, grouping (fields by name, case ignored)
  // An empty field removes the sort.
  void SetSort(const std::string& fieldName, Qt::SortOrder order = Qt::AscendingOrder);
  std::string SortField() const { return sortFilter_->SortField().toStdString(); }
  Qt::SortOrder SortOrder() const { return sortFilter_->SortOrder(); }
  // An inactive filter removes the column's filter.
  void SetColumnFilter(const std::string& fieldName, const TColumnFilter& filter);
  TColumnFilter ColumnFilter(const std::string& fieldName) const;
  void ClearFilters();
  void SetGroupFields(const std::vector<std::string>& fieldNames);
  std::vector<std::string> GroupFields() const;
  // The filter drop-down of a column and the quick column list, opened under the header.
  TGridFilterPopup* ShowFilterPopup(int column);
  TGridColumnList* ShowQuickColumnList();

  // ---- rows
  // Every row that passes the filter, in the grid's order, rows of collapsed groups included:
  // as rows of the table, and as the values of the key fields.
  std::vector<int> ShownRows() const;
  std::vector<TRowKey> ShownRowKeys() const;
  // The table row of the focused row; -1 when no data row has the focus.
  int FocusedRow() const;
  // The key values of the focused row; empty when none.
  TRowKey FocusedRowKey() const;
  // The focused column (always a focusable one); null when none.
  TGridColumn* FocusedColumn() const;
  std::string FocusedFieldName() const;
  // The stored value of the focused cell (a pending edit's value); null when empty or when no
  // row or column has the focus.
  db::Variant FocusedValue() const;
  // Focuses the row with these key values (through the dataset's search), opening its group;
  // false when no shown row has them.
  bool FocusRowByKey(const TRowKey& key);
  // Focuses a table row, and a column when it is focusable; false when the row is not shown.
  bool FocusRow(int tableRow, int column = -1);

  // ---- the popup menu of right clicks on rows; its owner fills it and names it
  QMenu* PopupMenu() const { return popupMenu_; }

  // ---- redrawing: counted; the grid repaints once at the outermost end
  void BeginUpdate();
  void EndUpdate();
  bool Updating() const { return updateCount_ > 0; }

  // ---- parts, for owners and tests
  TGridView* View() const { return view_; }
  TBandedHeaderView* Header() const { return header_; }
  TGridTableModel* TableModel() const { return table_; }
  TGridSortFilterProxy* SortFilterProxy() const { return sortFilter_; }
  TGridGroupingProxy* GroupingProxy() const { return grouping_; }
  // The view's index of a table row's cell; invalid when the row is filtered out.
  QModelIndex ViewIndex(int tableRow, int column) const;
  // The table row of a view index; -1 for group rows.
  int TableRowOf(const QModelIndex& viewIndex) const;

  // ---- TGridLayoutTarget
  std::string SaveLayout() const override;
  void ApplyLayout(const std::string& layout) override;
  std::string ColumnFieldName(int index) const override;
  void RemoveColumn(int index) override;
  bool HasDataset() const override;
  std::vector<std::string> DatasetFieldNames() const override;
  bool GridMode() const override { return gridMode_; }
  void SetGridMode(bool value) override { gridMode_ = value; }

 signals:
  // The sort, a filter or the grouping was set (by the user, a layout or the owner).
  void ViewSettingsChanged();
  // Painting resumed at the outermost EndUpdate.
  void UpdatesResumed();

 private:
  friend class TGridColumn;
  void ColumnChanged(TGridColumn& column);
  void ApplyColumnLook(int index);
  void PlaceInBand(int index);
  void CurrentChanged(const QModelIndex& current, const QModelIndex& previous);
  void FollowActiveRecord();
  void SaveViewState();
  void RestoreViewState();
  void ShowHeaderMenu(const QPoint& pos);
  void ShowPopupMenu(const QModelIndex& index, const QPoint& globalPos);
  void ReportError(const std::string& message);
  void SyncSortIndicator();
  QString FieldOf(int column) const;
  void ApplyOrder(const std::vector<QString>& storedOrder);

  TGridTableModel* table_;
  TGridSortFilterProxy* sortFilter_;
  TGridGroupingProxy* grouping_;
  TGridView* view_;
  TBandedHeaderView* header_;
  TGridDelegate* delegate_;
  QMenu* popupMenu_;
  QPointer<QMenu> headerMenu_;
  std::string keyFieldNames_;
  bool gridMode_ = false;
  int updateCount_ = 0;
  bool syncing_ = false;
  // The view's state across a reset of the grouping proxy.
  std::vector<QStringList> expandedGroups_;
  int savedColumn_ = -1;
};

// Suspends a grid's painting for a scope.
class TGridUpdateLocker {
 public:
  explicit TGridUpdateLocker(TDataGrid& grid) : grid_(grid) { grid_.BeginUpdate(); }
  ~TGridUpdateLocker() { grid_.EndUpdate(); }
  TGridUpdateLocker(const TGridUpdateLocker&) = delete;
  TGridUpdateLocker& operator=(const TGridUpdateLocker&) = delete;

 private:
  TDataGrid& grid_;
};

}  // namespace ui
