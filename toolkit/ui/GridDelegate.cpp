/*
 * Lookup columns get a TLookupEditor filled from the column's TLookupList behind an empty entry at
 * index 0, so list position i sits at combo index i + 1. Other columns fall back to
 * QStyledItemDelegate. The editor's activated signal sets Chosen and emits Picked, on which the
 * delegate commits and closes at once, and setModelData writes only a chosen entry. Tooltips show
 * a cell's full text only when TextCut finds it wider than its text rect.
 */
#include "toolkit/ui/GridDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QTimer>
#include <QToolTip>

#include "toolkit/ui/GridTableModel.h"
#include "toolkit/ui/VariantQt.h"

namespace ui {

TLookupEditor::TLookupEditor(QWidget* parent) : QComboBox(parent) {
  setObjectName("LookupEditor");
  setEditable(false);
  // activated fires on a user pick even of the entry already current, so picking the same value
  // still commits and closes.
  connect(this, &QComboBox::activated, this, [this] {
    chosen_ = true;
    emit Picked();
  });
}

void TLookupEditor::showEvent(QShowEvent* event) {
  QComboBox::showEvent(event);
  if (opened_) return;
  // opened_ keeps the list from dropping down again each time the editor is shown anew.
  opened_ = true;
  // The list drops down as soon as the cell is edited, once the editor has its place.
  QTimer::singleShot(0, this, &QComboBox::showPopup);
}

TGridDelegate::TGridDelegate(TGridTableModel* table, QObject* parent)
    : QStyledItemDelegate(parent), table_(table) {}

QWidget* TGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
  TLookupList* lookup = table_->Column(index.column()).Lookup();
  if (!lookup) return QStyledItemDelegate::createEditor(parent, option, index);
  auto* editor = new TLookupEditor(parent);
  // The empty entry first: picking it clears the cell, so a wrong pick can be undone.
  editor->addItem(QString(), QVariant());
  for (const TLookupList::TItem& item : lookup->Items())
    editor->addItem(item.Text, ToQVariant(item.Key));
  connect(editor, &TLookupEditor::Picked, this, [this, editor] {
    // The value is committed before the editor is closed and dropped by the view. const_cast is
    // needed because createEditor is const.
    emit const_cast<TGridDelegate*>(this)->commitData(editor);
    emit const_cast<TGridDelegate*>(this)->closeEditor(editor, QAbstractItemDelegate::NoHint);
  });
  return editor;
}

void TGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* lookup = qobject_cast<TLookupEditor*>(editor);
  if (!lookup) return QStyledItemDelegate::setEditorData(editor, index);
  TLookupList* list = table_->Column(index.column()).Lookup();
  const db::Variant value = FromQVariant(index.data(Qt::EditRole));
  const int at = list ? list->IndexOf(value) : -1;
  // Entry 0 is the empty one; a code the list lacks selects nothing.
  lookup->setCurrentIndex(value.IsNullOrEmpty() ? 0 : at >= 0 ? at + 1 : -1);
}

void TGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                 const QModelIndex& index) const {
  auto* lookup = qobject_cast<TLookupEditor*>(editor);
  if (!lookup) return QStyledItemDelegate::setModelData(editor, model, index);
  // setModelData also runs when the editor closes without a pick; Chosen false then leaves the
  // cell as it was.
  if (!lookup->Chosen() || lookup->currentIndex() < 0)
    return;  // leaving without a choice stores nothing
  // currentData is the key added with each entry, or the invalid QVariant of the empty entry,
  // which clears the cell.
  model->setData(index, lookup->currentData(), Qt::EditRole);
}

bool TGridDelegate::TextCut(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem cell = option;
  // initStyleOption fills the index's text, font and decoration, so subElementRect gives the rect
  // the text really gets.
  initStyleOption(&cell, index);
  if (cell.text.isEmpty()) return false;
  const QWidget* widget = cell.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget);
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  // Example: a 120-pixel text in a 110-pixel rect with margin 3 is cut, since 120 > 104.
  return cell.fontMetrics.horizontalAdvance(cell.text) > textRect.width() - 2 * margin;
}

bool TGridDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                              const QStyleOptionViewItem& option, const QModelIndex& index) {
  if (event->type() != QEvent::ToolTip || !index.isValid())
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  if (TextCut(option, index))
    QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view,
                       option.rect);
  else
    QToolTip::hideText();
  // True for every tooltip on a valid index keeps the base class from showing the model's own
  // tooltip text.
  return true;
}

}  // namespace ui
