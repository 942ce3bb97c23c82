/*
 * Filters key presses on the grid's view. An unmodified Delete goes to ClearFocusedCell, which
 * writes an empty QVariant through the view model's setData and consumes the key. Any other event,
 * or a cell it declines, goes on to the view.
 */
#include "toolkit/ui/GridClearKey.h"

#include <QKeyEvent>

#include "toolkit/ui/DataGrid.h"

namespace ui {

TGridClearKey::TGridClearKey(TDataGrid* grid) : QObject(grid), grid_(grid) {
  grid->View()->installEventFilter(this);
}

bool TGridClearKey::eventFilter(QObject* watched, QEvent* event) {
  if (watched != grid_->View() || event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  // Modifiers must be exactly none, so Shift+Delete and Ctrl+Delete pass through to the view.
  if (key->key() != Qt::Key_Delete || key->modifiers() != Qt::NoModifier) return false;
  return ClearFocusedCell();
}

bool TGridClearKey::ClearFocusedCell() {
  TGridView* view = grid_->View();
  const TGridColumn* column = grid_->FocusedColumn();
  const QModelIndex current = view->currentIndex();
  // While a cell is being edited its editor has the keys, not the view.
  if (!column || grid_->FocusedRow() < 0 || column->Editor() == TColumnEditor::CheckBox)
    return false;
  view->model()->setData(current, QVariant(), Qt::EditRole);
  // True stops the view from also handling this Delete.
  return true;
}

}  // namespace ui
