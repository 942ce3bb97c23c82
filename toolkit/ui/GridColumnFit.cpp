/*
 * Computes widths from the header's caption fit width and, for lookups, from each list text
 * measured in the view's font. FitColumnWidths only widens and ShrinkColumnsTo only narrows,
 * taking from each shown column's width beyond its caption. Both go through TGridColumn::SetWidth,
 * so the grid sees each change.
 */
#include "toolkit/ui/GridColumnFit.h"

#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <utility>
#include <vector>

#include "toolkit/ui/DataGrid.h"

namespace ui {

namespace {

// A cell's text has the focus frame's margin on both sides, and a little air.
int CellTextWidth(const TDataGrid& grid, const QString& text) {
  const QWidget* view = grid.View();
  const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
  // Example: a focus margin of 2 gives margin 3, so a 50-pixel text needs 50 + 6 + 6 = 62 pixels.
  return view->fontMetrics().horizontalAdvance(text) + 2 * margin + 6;
}

}  // namespace

int FitWidth(const TDataGrid& grid, int column) {
  int width = grid.Header()->CaptionFitWidth(column);
  if (TLookupList* lookup = grid.Column(column).Lookup())
    for (const TLookupList::TItem& item : lookup->Items())
      width = std::max(width, CellTextWidth(grid, item.Text));
  return width;
}

void FitColumnWidths(TDataGrid& grid) {
  for (int column = 0; column < grid.ColumnCount(); ++column) {
    TGridColumn& shown = grid.Column(column);
    if (!shown.Visible()) continue;
    const int now = grid.Header()->sectionSize(column);
    const int needed = FitWidth(grid, column);
    if (needed > now) shown.SetWidth(needed);
  }
}

void ShrinkColumnsTo(TDataGrid& grid, int width) {
  const int excess = ShownColumnsWidth(grid) - width;
  if (excess <= 0) return;
  std::vector<std::pair<int, int>> spare;  // column, width beyond its caption's
  int totalSpare = 0;
  for (int column = 0; column < grid.ColumnCount(); ++column) {
    if (grid.View()->isColumnHidden(column)) continue;
    const int beyond = grid.Header()->sectionSize(column) - grid.Header()->CaptionFitWidth(column);
    if (beyond <= 0) continue;
    spare.emplace_back(column, beyond);
    totalSpare += beyond;
  }
  if (totalSpare == 0) return;
  // The fraction of each column's spare to cut, capped at 1 so no column goes below its caption;
  // example: excess 30 with spares 40 and 20 (total 60) gives 0.5, cuts of 20 and 10.
  const double share = std::min(1.0, double(excess) / totalSpare);
  for (const auto& [column, beyond] : spare) {
    // Adding 0.999 rounds up, so the cuts add up to at least the excess; the min keeps each cut
    // within its spare.
    const int cut = std::min(beyond, int(beyond * share + 0.999));
    grid.Column(column).SetWidth(grid.Header()->sectionSize(column) - cut);
  }
}

int ShownColumnsWidth(const TDataGrid& grid) {
  const TGridView* view = grid.View();
  int width = 0;
  for (int column = 0; column < grid.ColumnCount(); ++column)
    if (!view->isColumnHidden(column)) width += grid.Header()->sectionSize(column);
  // Both frame sides and one scroll-bar extent are counted, whether the bar shows or not.
  return width + 2 * view->frameWidth() +
         view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
}

}  // namespace ui
