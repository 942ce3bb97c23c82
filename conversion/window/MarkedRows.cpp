/*
 * Counts the main grid's rows from the grid's in-memory table. Each public function first finds
 * that table and its mark field's index through CountedTable, and gives an empty result when the
 * table is missing, closed or has no such field. ShownFlags turns the grid's list of shown rows
 * into one flag per table row, so a single walk can test each row's visibility at once.
 * MarkCountsText then formats the counted totals in Portuguese, with Portugal's digit grouping.
 */
#include "conversion/window/MarkedRows.h"

#include <QLocale>

#include "toolkit/db/DataSet.h"
#include "toolkit/db/MemTable.h"
#include "toolkit/db/VariantConvert.h"

namespace conversion {

namespace {

// The table and its mark field's index; null when there is no list to count.
db::TMemTable* CountedTable(const ui::TDataGrid& grid, const std::string& markField, int& field) {
  db::TMemTable* table = grid.TableModel()->Table();
  // A closed table counts as no list, so callers return zero counts, an empty vector or 0; field
  // is written only when a table is returned.
  if (!table || !table->Active()) return nullptr;
  const db::TField* mark = table->FindField(markField);
  if (!mark) return nullptr;
  field = mark->Index();
  return table;
}

bool Marked(const db::TMemTable& table, int row, int field) {
  const db::Variant value = table.CellValue(row, field);
  // Null or empty cells, 0 and any other number such as 2 all count as unmarked.
  return !value.IsNullOrEmpty() && db::VarToInt(value) == 1;
}

std::vector<bool> ShownFlags(const ui::TDataGrid& grid, int rowCount) {
  std::vector<bool> shown(static_cast<size_t>(rowCount), false);
  for (const int row : grid.ShownRows())
    if (row >= 0 && row < rowCount) shown[static_cast<size_t>(row)] = true;
  return shown;
}

std::string Number(int value) {
  return QLocale(QLocale::Portuguese, QLocale::Portugal).toString(value).toStdString();
}

}  // namespace

TMarkCounts CountMarks(const ui::TDataGrid& grid, const std::string& markField) {
  TMarkCounts counts;
  int field = -1;
  const db::TMemTable* table = CountedTable(grid, markField, field);
  if (!table) return counts;
  counts.Listed = true;
  counts.Loaded = table->RowCount();
  const std::vector<bool> shown = ShownFlags(grid, counts.Loaded);
  // Shown is counted before the mark test, so unmarked rows are counted too: 26 loaded, 7 shown
  // and 3 marked with 1 of them shown gives Shown 7 and MarkedHidden 2.
  for (int row = 0; row < counts.Loaded; ++row) {
    if (shown[static_cast<size_t>(row)]) ++counts.Shown;
    if (!Marked(*table, row, field)) continue;
    ++counts.Marked;
    if (!shown[static_cast<size_t>(row)]) ++counts.MarkedHidden;
  }
  return counts;
}

std::vector<int> MarkedHiddenRows(const ui::TDataGrid& grid, const std::string& markField) {
  std::vector<int> rows;
  int field = -1;
  const db::TMemTable* table = CountedTable(grid, markField, field);
  if (!table) return rows;
  const std::vector<bool> shown = ShownFlags(grid, table->RowCount());
  for (int row = 0; row < table->RowCount(); ++row)
    if (!shown[static_cast<size_t>(row)] && Marked(*table, row, field)) rows.push_back(row);
  return rows;
}

int CountUnmarked(const ui::TDataGrid& grid, const std::vector<int>& rows,
                  const std::string& markField) {
  int field = -1;
  const db::TMemTable* table = CountedTable(grid, markField, field);
  if (!table) return 0;
  int unmarked = 0;
  for (const int row : rows)
    if (row < table->RowCount() && !Marked(*table, row, field)) ++unmarked;
  return unmarked;
}

std::string MarkCountsText(const TMarkCounts& counts) {
  if (!counts.Listed) return {};
  std::string text = Number(counts.Shown) + " de " + Number(counts.Loaded) +
                     " produtos mostrados · " + Number(counts.Marked) +
                     (counts.Marked == 1 ? " marcado" : " marcados");
  if (counts.MarkedHidden > 0)
    text += " · " + Number(counts.MarkedHidden) +
            (counts.MarkedHidden == 1 ? " marcado escondido pelo filtro"
                                      : " marcados escondidos pelo filtro");
  return text;
}

}  // namespace conversion
