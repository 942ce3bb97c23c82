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

void TGridChangeNotice::Note() {
  if (grid_->Updating()) {
    held_ = true;
    return;
  }
  if (pending_) return;
  pending_ = true;
  QTimer::singleShot(0, this, [this] {
    pending_ = false;
    emit Changed();
  });
}

void TGridChangeNotice::Resumed() {
  if (!held_) return;
  held_ = false;
  Note();
}

}  // namespace ui
