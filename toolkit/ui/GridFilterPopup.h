#pragma once
// The drop-down of a column's filter: the column's distinct shown values to tick, and a text
// the shown value must contain (typing it also narrows the list, a search among many values).
// "(Todos)" ticks or unticks every value listed; "Só este valor" (or a double click on a
// value) filters by that value alone at once. OK applies, "Limpar" removes the column's
// filter; each closes the drop-down.
#include <QFrame>
#include <QStringList>

#include "toolkit/ui/GridSortFilterProxy.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace ui {

class TGridFilterPopup : public QFrame {
  Q_OBJECT

 public:
  // values: every distinct shown text of the column; filter: its current filter.
  TGridFilterPopup(const QStringList& values, const TColumnFilter& filter,
                   QWidget* parent = nullptr);

  QLineEdit* TextEdit() const { return text_; }
  QListWidget* ValueList() const { return list_; }
  QCheckBox* AllBox() const { return all_; }
  QPushButton* OnlyButton() const { return only_; }
  // The filter the controls describe now.
  TColumnFilter Filter() const;

 signals:
  void Applied(const ui::TColumnFilter& filter);

 private:
  void Narrow(const QString& text);
  void TickAll();
  void ShowAllState();
  void ApplyOnly(const QListWidgetItem* item);

  QLineEdit* text_;
  QCheckBox* all_;
  QListWidget* list_;
  QPushButton* only_;
};

}  // namespace ui
