/*
 * Stores and restores a grid's layout in the per-user layout document, under a GRID_n element
 * named from the grid key's hash. A save takes the layout from the grid, loads the document (or
 * starts a fresh one), ensures BROWSER, the grid's element and its LAYOUT and GRIDMODE children,
 * then writes the file whole. A restore reads and checks the whole entry first. Only then does it
 * apply the layout, drop unbound columns and set the grid mode.
 */
#include "settings/UGridUtils.h"

#include <QString>

#include <algorithm>
#include <charconv>

#include "settings/Base64Codec.h"
#include "settings/LayoutDocument.h"
#include "settings/SettingsError.h"
#include "settings/SettingsLocations.h"

namespace settings {
namespace {

// The stored entry of one grid, read whole before anything is applied.
struct TStoredLayout {
  std::string Layout;
  bool GridMode = false;
};

// After trimming, one leading '+' is allowed and the rest must be a whole int: " +2 " gives true,
// "0" gives false, while "+", "1x" or a value beyond int throw.
bool ParseGridMode(const QString& text) {
  std::string digits = text.trimmed().toStdString();
  std::string_view view = digits;
  if (!view.empty() && view.front() == '+') view.remove_prefix(1);
  int value = 0;
  auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
  if (view.empty() || error != std::errc() || end != view.data() + view.size())
    throw ESettingsError("GRIDMODE is not a number: " + digits);
  return value != 0;
}

// Both children must exist and the layout must decode here, so an incomplete entry throws while
// the grid is still unchanged.
TStoredLayout ReadStoredLayout(const QDomElement& gridElement) {
  QDomElement layout = ChildElement(gridElement, "LAYOUT");
  QDomElement mode = ChildElement(gridElement, "GRIDMODE");
  if (layout.isNull() || mode.isNull())
    throw ESettingsError("The layout of " + gridElement.tagName().toStdString() + " is incomplete");
  return {Base64Decode(layout.text().toStdString()), ParseGridMode(mode.text())};
}

// Bytes the grid cannot read make a damaged settings entry like any other.
void ApplyStoredLayout(ui::TGridLayoutTarget& grid, const std::string& layout) {
  try {
    grid.ApplyLayout(layout);
  } catch (const ui::EGridLayoutError& error) {
    throw ESettingsError(error.what());
  }
}

}  // namespace

std::string GridLayoutPath(const std::string& fileName) {
  return fileName.empty() ? GetDefaultSettingsFolder() + "Browser.xml" : fileName;
}

// A key whose hash is 42 gives "GRID_42"; keys with equal hashes share one element.
std::string GridElementName(const std::string& key) {
  return "GRID_" + std::to_string(GridKeyHash(key));
}

void SaveGridLayout(const ui::TGridLayoutTarget& grid, const std::string& key,
                    const std::string& fileName) {
  std::string path = GridLayoutPath(fileName);
  QString elementName = QString::fromStdString(GridElementName(key));
  // The layout is taken before the file is loaded, so a grid that throws here leaves the file and
  // any .bak untouched.
  std::string layout = grid.SaveLayout();
  QDomDocument document = LoadLayoutDocumentForSave(path);
  QDomElement root = EnsureBrowserRoot(document);
  QDomElement gridElement = EnsureChildElement(document, root, elementName);
  QDomElement layoutElement = EnsureChildElement(document, gridElement, "LAYOUT");
  SetElementText(document, layoutElement, QString::fromStdString(Base64Encode(layout)));
  QDomElement modeElement = EnsureChildElement(document, gridElement, "GRIDMODE");
  SetElementText(document, modeElement, grid.GridMode() ? "1" : "0");
  SaveLayoutDocument(document, path);
}

bool RestoreGridLayout(ui::TGridLayoutTarget& grid, const std::string& key,
                       const std::string& fileName) {
  std::optional<QDomDocument> document = LoadLayoutDocument(GridLayoutPath(fileName));
  if (!document) return false;
  QDomElement root = document->documentElement();
  if (root.isNull() || root.tagName() != "BROWSER") return false;
  QDomElement gridElement = ChildElement(root, QString::fromStdString(GridElementName(key)));
  if (gridElement.isNull()) return false;
  TStoredLayout stored = ReadStoredLayout(gridElement);
  ApplyStoredLayout(grid, stored.Layout);
  // Columns are pruned before GridMode is set, and the answer counts only the columns that
  // survive.
  RemoveUnboundColumns(grid);
  grid.SetGridMode(stored.GridMode);
  return grid.ColumnCount() > 0;
}

void RemoveUnboundColumns(ui::TGridLayoutTarget& grid) {
  if (!grid.HasDataset()) return;
  std::vector<std::string> fields = grid.DatasetFieldNames();
  auto isField = [&](const std::string& name) {
    QString wanted = QString::fromStdString(name);
    return std::any_of(fields.begin(), fields.end(), [&](const std::string& field) {
      return QString::fromStdString(field).compare(wanted, Qt::CaseInsensitive) == 0;
    });
  };
  // Walking from the last column keeps the indices still to visit valid after each removal.
  for (int i = grid.ColumnCount() - 1; i >= 0; --i) {
    std::string name = grid.ColumnFieldName(i);
    if (name.empty() || !isField(name)) grid.RemoveColumn(i);
  }
}

}  // namespace settings
