#pragma once
// The strip that says which filters and which grouping a grid has in force, whether the user
// set them now or they came back with the saved layout, with one button to clear the filters
// and one to remove the grouping. Hidden while the grid shows every row ungrouped.
#include <QFrame>

class QLabel;
class QPushButton;

namespace ui {

class TDataGrid;

class TGridFilterBar : public QFrame {
  Q_OBJECT

 public:
  explicit TGridFilterBar(TDataGrid* grid, QWidget* parent = nullptr);

  // Reads the grid's filters and grouping again (also done by itself after each change).
  void Refresh();
  // What the strip says; empty when nothing is in force.
  QString Text() const;

 private:
  QString FiltersText() const;
  QString GroupingText() const;
  QString CaptionOf(const QString& field) const;

  TDataGrid* grid_;
  QLabel* text_;
  QPushButton* clearFilters_;
  QPushButton* ungroup_;
};

}  // namespace ui
