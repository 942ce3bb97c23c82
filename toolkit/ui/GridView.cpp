#include "toolkit/ui/GridView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMouseEvent>

#include "toolkit/ui/GridTypes.h"

namespace ui {

TGridView::TGridView(QWidget* parent) : QTreeView(parent) {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                  QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  setUniformRowHeights(true);
  setRootIsDecorated(false);
  setAllColumnsShowFocus(false);
  setExpandsOnDoubleClick(true);
}

void TGridView::setModel(QAbstractItemModel* model) {
  if (this->model()) disconnect(this->model(), nullptr, this, nullptr);
  QTreeView::setModel(model);
  if (!model) return;
  connect(model, &QAbstractItemModel::modelReset, this, &TGridView::UpdateGroupSpans);
  connect(model, &QAbstractItemModel::layoutChanged, this, &TGridView::UpdateGroupSpans);
  UpdateGroupSpans();
}

bool TGridView::IsGroupRow(const QModelIndex& index) const {
  return index.isValid() && index.data(GroupRowRole).toBool();
}

void TGridView::UpdateGroupSpans() {
  if (model()) SpanGroups(QModelIndex());
}

void TGridView::SpanGroups(const QModelIndex& parent) {
  const int rows = model()->rowCount(parent);
  for (int row = 0; row < rows; ++row) {
    const QModelIndex index = model()->index(row, 0, parent);
    if (!IsGroupRow(index)) return;  // groups and rows never share a parent
    setFirstColumnSpanned(row, parent, true);
    SpanGroups(index);
  }
}

bool TGridView::Focusable(int column) const { return !IsFocusable || IsFocusable(column); }

int TGridView::FocusColumn(int wish) const {
  if (wish >= 0 && Focusable(wish) && !isColumnHidden(wish)) return wish;
  for (int visual = 0; visual < header()->count(); ++visual) {
    const int column = header()->logicalIndex(visual);
    if (!isColumnHidden(column) && Focusable(column)) return column;
  }
  return -1;
}

QModelIndex TGridView::FocusTarget(const QModelIndex& row) const {
  if (!row.isValid()) return row;
  const int column = FocusColumn(Focusable(row.column()) ? row.column() : currentIndex().column());
  return column >= 0 ? row.sibling(row.row(), column) : row;
}

QModelIndex TGridView::StepColumn(const QModelIndex& current, int step) const {
  for (int visual = header()->visualIndex(current.column()) + step; visual >= 0 && visual < header()->count();
       visual += step) {
    const int column = header()->logicalIndex(visual);
    if (!isColumnHidden(column) && Focusable(column)) return current.sibling(current.row(), column);
  }
  return current;
}

QModelIndex TGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  const QModelIndex current = currentIndex();
  const bool horizontal = action == MoveLeft || action == MoveRight;
  if (horizontal && current.isValid() && !IsGroupRow(current)) {
    const bool forward = (action == MoveRight) != (layoutDirection() == Qt::RightToLeft);
    return StepColumn(current, forward ? 1 : -1);
  }
  const QModelIndex result = QTreeView::moveCursor(action, modifiers);
  if (!result.isValid() || Focusable(result.column())) return result;
  const int column = FocusColumn(current.isValid() ? current.column() : -1);
  return column >= 0 ? result.sibling(result.row(), column) : result;
}

void TGridView::mousePressEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (index.isValid() && !IsGroupRow(index) && !Focusable(index.column())) {
    setCurrentIndex(FocusTarget(index));
    return event->accept();
  }
  QTreeView::mousePressEvent(event);
}

void TGridView::contextMenuEvent(QContextMenuEvent* event) {
  const QModelIndex index = indexAt(event->pos());
  if (index.isValid()) setCurrentIndex(IsGroupRow(index) ? index : FocusTarget(index));
  emit ContextMenuRequested(index, event->globalPos());
  event->accept();
}

}  // namespace ui
