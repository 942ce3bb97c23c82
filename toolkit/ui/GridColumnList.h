#pragma once
// The quick column list: every column of the grid once, each entry told apart from the others,
// with a tick that shows or hides it at once.
#include <QFrame>

class QListWidget;
class QListWidgetItem;

namespace ui {

class TDataGrid;

class TGridColumnList : public QFrame {
  Q_OBJECT

 public:
  explicit TGridColumnList(TDataGrid* grid, QWidget* parent = nullptr);
  QListWidget* List() const { return list_; }

 private:
  void Toggled(QListWidgetItem* item);

  TDataGrid* grid_;
  QListWidget* list_;
};

}  // namespace ui
