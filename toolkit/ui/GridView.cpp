#include "toolkit/ui/GridView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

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

// A command over the whole list changes a column in every row: Qt would walk each row of the
// range to refresh its height (the same for all rows here) and to find what to repaint, seconds
// at a million rows. The viewport is painted again instead, which reads the rows it shows. An
// open editor still takes Qt's way, which gives it the new value.
void TGridView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                            const QList<int>& roles) {
  // Nothing of the indexes is asked from the model here: a proxy may report a change while it
  // rebuilds, which Qt's own handling then ignores.
  const bool wide = topLeft.isValid() && bottomRight.isValid() &&
                    bottomRight.row() - topLeft.row() > kRowsWalked;
  if (!wide || state() == EditingState) return QTreeView::dataChanged(topLeft, bottomRight, roles);
  viewport()->update();
}

bool TGridView::IsGroupRow(const QModelIndex& index) const {
  return index.isValid() && index.data(GroupRowRole).toBool();
}

int TGridView::Depth(const QModelIndex& index) const {
  int depth = 0;
  for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent()) ++depth;
  return depth;
}

int TGridView::GroupMarkRight(const QModelIndex& index) const {
  return (Depth(index) + 1) * indentation();
}

// A group row: its mark and caption across the row, at the left of the viewport.
void TGridView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
  if (!IsGroupRow(index)) return QTreeView::drawRow(painter, option, index);
  painter->save();
  const QRect row(0, option.rect.top(), viewport()->width(), option.rect.height());
  const bool selected = selectionModel() && selectionModel()->isSelected(index);
  painter->fillRect(row, palette().color(selected ? QPalette::Highlight : QPalette::Button));
  QStyleOptionViewItem mark = option;
  mark.rect = QRect(Depth(index) * indentation(), row.top(), indentation(), row.height());
  mark.state = QStyle::State_Item | QStyle::State_Children |
               (isExpanded(index) ? QStyle::State_Open : QStyle::State_None);
  style()->drawPrimitive(QStyle::PE_IndicatorBranch, &mark, painter, this);
  QFont font = painter->font();
  font.setBold(true);
  painter->setFont(font);
  painter->setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::ButtonText));
  painter->drawText(row.adjusted(mark.rect.right() + 4, 0, 0, 0),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, index.data().toString());
  painter->restore();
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
  for (int visual = header()->visualIndex(current.column()) + step;
       visual >= 0 && visual < header()->count(); visual += step) {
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
  const QPoint pos = event->position().toPoint();
  const QModelIndex index = indexAt(pos);
  if (event->button() == Qt::LeftButton && OnGroupMark(index, pos)) {
    markPressTime_ = event->timestamp();
    setCurrentIndex(index);
    const QModelIndex group = index.sibling(index.row(), 0);  // expansion is kept by first column
    setExpanded(group, !isExpanded(group));
    return event->accept();
  }
  if (index.isValid() && !IsGroupRow(index) && !Focusable(index.column())) {
    setCurrentIndex(FocusTarget(index));
    return event->accept();
  }
  QTreeView::mousePressEvent(event);
}

// A second click on a mark opens or closes the group again, whether or not its press came
// before the double click (it did when the press has the same time).
void TGridView::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const QModelIndex index = indexAt(pos);
  if (!OnGroupMark(index, pos)) return QTreeView::mouseDoubleClickEvent(event);
  const QModelIndex group = index.sibling(index.row(), 0);
  if (event->timestamp() != markPressTime_) setExpanded(group, !isExpanded(group));
  event->accept();
}

bool TGridView::OnGroupMark(const QModelIndex& index, const QPoint& pos) const {
  return IsGroupRow(index) && pos.x() < GroupMarkRight(index);
}

void TGridView::contextMenuEvent(QContextMenuEvent* event) {
  const QModelIndex index = indexAt(event->pos());
  if (index.isValid()) setCurrentIndex(IsGroupRow(index) ? index : FocusTarget(index));
  emit ContextMenuRequested(index, event->globalPos());
  event->accept();
}

}  // namespace ui
