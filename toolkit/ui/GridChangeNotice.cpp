#include "toolkit/ui/GridChangeNotice.h"

#include <QTimer>

#include "toolkit/ui/DataGrid.h"

namespace ui {

TGridChangeNotice::TGridChangeNotice(TDataGrid* grid) : QObject(grid), grid_(grid) {
  const QAbstractItemModel* rows = grid->SortFilterProxy();
  const auto note = [this] { Note(); };
  connect(rows, &QAbstractItemModel::modelReset, this, note);
  connect(rows, &QAbstractItemModel::layoutChanged, this, note);
  connect(rows, &QAbstractItemModel::rowsInserted, this, note);
  connect(rows, &QAbstractItemModel::rowsRemoved, this, note);
  connect(rows, &QAbstractItemModel::dataChanged, this, note);
  connect(grid, &TDataGrid::ViewSettingsChanged, this, note);
  connect(grid, &TDataGrid::UpdatesResumed, this, &TGridChangeNotice::Resumed);
}

// Only marks and defers: the models also signal while the grid is being destroyed, when
// nothing of the grid may be asked any more (this notice, its child, goes with it).
void TGridChangeNotice::Note() {
  if (pending_) return;
  pending_ = true;
  QTimer::singleShot(0, this, &TGridChangeNotice::Tell);
}

void TGridChangeNotice::Tell() {
  pending_ = false;
  if (grid_->Updating()) {
    held_ = true;
    return;
  }
  emit Changed();
}

void TGridChangeNotice::Resumed() {
  if (!held_) return;
  held_ = false;
  Note();
}

}  // namespace ui
