#pragma once
// The tree view that shows the grid's rows: read-only columns never take the focus (the
// keyboard skips them; a click on one focuses its row and keeps the focused column), group
// rows are drawn across the whole width (whichever columns are hidden or moved), and a right
// click on a row asks for the grid's popup menu.
#include <QTreeView>
#include <functional>

namespace ui {

class TGridView : public QTreeView {
  Q_OBJECT

 public:
  explicit TGridView(QWidget* parent = nullptr);

  // Whether a (logical) column may take the focus; every column when empty.
  std::function<bool(int column)> IsFocusable;
  // The column to focus instead of a wish: the wish when it is focusable and shown, else the
  // first such column in visual order; -1 when there is none.
  int FocusColumn(int wish) const;
  // The index to make current for a row that was clicked or chosen (its column respecting the
  // focus rule); invalid for an invalid row.
  QModelIndex FocusTarget(const QModelIndex& row) const;
  bool IsGroupRow(const QModelIndex& index) const;
  void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                   const QList<int>& roles = QList<int>()) override;
  // Where the open/close mark of a group row ends, from the viewport's left.
  int GroupMarkRight(const QModelIndex& index) const;

 signals:
  // A right click on a row (index) or on the empty area (invalid index).
  void ContextMenuRequested(const QModelIndex& index, const QPoint& globalPos);

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

 private:
  bool Focusable(int column) const;
  QModelIndex StepColumn(const QModelIndex& current, int step) const;
  int Depth(const QModelIndex& index) const;
  bool OnGroupMark(const QModelIndex& index, const QPoint& pos) const;

  quint64 markPressTime_ = 0;
  // Changed ranges of more rows than this repaint the viewport without a walk over their rows.
  static constexpr int kRowsWalked = 1000;
};

}  // namespace ui
