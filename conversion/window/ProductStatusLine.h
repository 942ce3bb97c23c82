#pragma once
// The line under the main grid: products shown of those loaded, marked, and marked but hidden
// by the filter. Counted again once after each change of the grid's rows, values or filter
// (once at the end of a command), never once per row.
#include <QLabel>
#include <string>

#include "conversion/window/MarkedRows.h"

namespace conversion {

class TProductStatusLine : public QLabel {
  Q_OBJECT

 public:
  TProductStatusLine(ui::TDataGrid& grid, std::string markField, QWidget* parent = nullptr);

  void Refresh();
  const TMarkCounts& Counts() const { return counts_; }

 private:
  ui::TDataGrid& grid_;
  std::string markField_;
  TMarkCounts counts_;
};

}  // namespace conversion
