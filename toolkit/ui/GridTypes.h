#pragma once
// Small types the data grid's parts share: the model roles beyond Qt's own, the kinds of cell
// editor and the key of a row.
#include <Qt>
#include <vector>

#include "toolkit/db/Variant.h"

namespace ui {

// Roles the grid's models answer besides Qt's display, edit, check-state and background roles.
enum TGridRole : int {
  // Header: the field name a column binds (QString), and the index of its band (int, -1: none).
  FieldNameRole = Qt::UserRole + 1,
  BandRole,
  // Cells: the value that orders rows (numbers as numbers, lookups by the name shown; invalid
  // for an empty cell), and the text that filters and groups (the shown text; a check box
  // gives the text of its state).
  SortValueRole,
  FilterTextRole,
  // Rows of the grouping proxy: true for a group row.
  GroupRowRole,
};

// How a column's cells are edited.
enum class TColumnEditor { Text, Lookup, CheckBox };

// The values of a row's key fields, in the order of the grid's key field names.
using TRowKey = std::vector<db::Variant>;

}  // namespace ui
