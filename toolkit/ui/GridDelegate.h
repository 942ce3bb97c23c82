#pragma once
// Cell editors of the grid: a lookup column is edited through a drop-down list of the lookup
// texts (no header row) after an empty entry that clears the cell; it opens as the editor
// shows and posts the chosen row's key (or the cleared cell) at once; other columns use Qt's
// editors; check boxes toggle through the model. Cells cut short show their whole text in a
// tooltip.
#include <QComboBox>
#include <QStyledItemDelegate>

namespace ui {

class TGridTableModel;
class TGridGroupingProxy;

class TLookupEditor : public QComboBox {
  Q_OBJECT

 public:
  explicit TLookupEditor(QWidget* parent = nullptr);
  // The user chose a row (only then is a value stored).
  bool Chosen() const { return chosen_; }

 signals:
  void Picked();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool chosen_ = false;
  bool opened_ = false;
};

class TGridDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  TGridDelegate(TGridTableModel* table, QObject* parent = nullptr);

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;
  // A cell too narrow for its text shows the whole text in its tooltip; others show none.
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;
  // Whether the cell's text is cut in a cell of option's size.
  bool TextCut(const QStyleOptionViewItem& option, const QModelIndex& index) const;

 private:
  TGridTableModel* table_;
};

}  // namespace ui
