#pragma once
// Tells once, after the events at hand, that a grid's rows, values, filter or grouping may
// have changed, so that whatever is counted over a list of a million rows is counted once per
// change and never once per row. Changes made while the grid's painting is suspended (a long
// command) are told once when it resumes.
#include <QObject>

namespace ui {

class TDataGrid;

class TGridChangeNotice : public QObject {
  Q_OBJECT

 public:
  explicit TGridChangeNotice(TDataGrid* grid);

 signals:
  void Changed();

 private:
  void Note();
  void Tell();
  void Resumed();

  TDataGrid* grid_;
  bool pending_ = false;
  bool held_ = false;
};

}  // namespace ui
