#pragma once
// Widths that show a column's caption whole, and its lookup texts whole (the names of a
// drop-down are known before any row is loaded).
namespace ui {

class TDataGrid;

// The width column needs for its caption and, for a lookup, its longest list text.
int FitWidth(const TDataGrid& grid, int column);
// Widens every shown column to FitWidth; narrower design widths grow, wider ones stay.
void FitColumnWidths(TDataGrid& grid);
// Narrows the shown columns until they take at most width (frame and scroll bar included),
// each in proportion to its room beyond its caption; no caption is cut.
void ShrinkColumnsTo(TDataGrid& grid, int width);
// The width of the grid's shown columns, its frame and vertical scroll bar included.
int ShownColumnsWidth(const TDataGrid& grid);

}  // namespace ui
