#pragma once
// The drop-down of a column's filter: the column's distinct shown values to tick, and a text
// the shown value must contain (typing it also narrows the list). OK applies, "Limpar"
// removes the column's filter; either closes the drop-down.
#include <QFrame>
#include <QStringList>

#include "toolkit/ui/GridSortFilterProxy.h"

class QLineEdit;
class QListWidget;

namespace ui {

class TGridFilterPopup : public QFrame {
  Q_OBJECT

 public:
  // values: every distinct shown text of the column; filter: its current filter.
  TGridFilterPopup(const QStringList& values, const TColumnFilter& filter, QWidget* parent = nullptr);

  QLineEdit* TextEdit() const { return text_; }
  QListWidget* ValueList() const { return list_; }
  // The filter the controls describe now.
  TColumnFilter Filter() const;

 signals:
  void Applied(const ui::TColumnFilter& filter);

 private:
  void Narrow(const QString& text);

  QLineEdit* text_;
  QListWidget* list_;
};

}  // namespace ui
