#pragma once
// Delete on a focused editable cell of the grid (not being edited) clears it, through the
// model's usual edit, so that the dataset's before-post rule runs as for any other edit.
// Check boxes keep their value: they have no empty state to go back to.
#include <QObject>

namespace ui {

class TDataGrid;

class TGridClearKey : public QObject {
  Q_OBJECT

 public:
  explicit TGridClearKey(TDataGrid* grid);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool ClearFocusedCell();

  TDataGrid* grid_;
};

}  // namespace ui
