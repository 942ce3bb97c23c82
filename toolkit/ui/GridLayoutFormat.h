#pragma once
// The grid's serialised layout: its own format (a small JSON document), read back only by the
// grid. Reading checks everything before anything is used, so that bytes it cannot read
// change nothing.
#include <QStringList>
#include <string>
#include <vector>

#include "toolkit/ui/GridSortFilterProxy.h"

namespace ui {

struct TGridLayoutColumn {
  QString Field;
  int Width = 0;
  bool Visible = true;
  bool operator==(const TGridLayoutColumn&) const = default;
};

struct TGridLayoutState {
  std::vector<TGridLayoutColumn> Columns;  // in visual order
  QString SortField;                       // empty: no sort
  Qt::SortOrder SortOrder = Qt::AscendingOrder;
  TGridSortFilterProxy::TFilters Filters;
  QStringList GroupFields;
  bool operator==(const TGridLayoutState&) const = default;
};

std::string WriteGridLayout(const TGridLayoutState& state);
// Raises EGridLayoutError for anything but a layout this format wrote.
TGridLayoutState ReadGridLayout(const std::string& bytes);

}  // namespace ui
