#pragma once
// The main grid's rows counted for the user: loaded, shown by the filter, marked for applying,
// and marked but hidden by the filter (applying writes them too). Each count is one walk of
// the table: callers count once per change, never once per row.
#include <string>
#include <vector>

#include "toolkit/ui/DataGrid.h"

namespace conversion {

struct TMarkCounts {
  bool Listed = false;  // a list is loaded
  int Loaded = 0, Shown = 0, Marked = 0, MarkedHidden = 0;
};

// Marked: the mark field reads exactly 1, as the apply takes it. Zero counts without a list.
TMarkCounts CountMarks(const ui::TDataGrid& grid, const std::string& markField);
// The table rows marked but not shown by the grid's filter.
std::vector<int> MarkedHiddenRows(const ui::TDataGrid& grid, const std::string& markField);
// How many of these rows are no longer marked.
int CountUnmarked(const ui::TDataGrid& grid, const std::vector<int>& rows,
                  const std::string& markField);
// "7 de 26 produtos mostrados · 3 marcados · 2 marcados escondidos pelo filtro" (the last
// part only when there are such rows); empty without a list.
std::string MarkCountsText(const TMarkCounts& counts);

}  // namespace conversion
