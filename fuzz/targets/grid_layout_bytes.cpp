// The Qt data grid's own layout bytes, as the grid layout store hands them to the grid: any
// bytes go to ApplyLayout of a real grid over an in-memory table: the grid tests' grid, laid
// out like the conversion window's product grid (two bands, hidden columns, lookups and a
// check box).
// Bytes the grid cannot read raise the grid's layout error and change nothing of the grid: column
// order, widths, visibility, sort, filters, grouping, the rows it shows. Bytes it reads give a
// layout that, saved and applied again, to the same grid or to a new one, gives the same grid,
// and saves to the same bytes.
#include <QApplication>
#include <QHeaderView>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "tests/ui/GridWorld.h"
#include "toolkit/db/DataLink.h"
#include "toolkit/db/MemTable.h"
#include "toolkit/ui/DataGrid.h"
#include "toolkit/ui/GridLayoutError.h"

namespace {

// Some rows with a chosen tax, checked or not, so that sorting and filtering on them matter.
const std::vector<uitest::TProduct> kProducts = {
    {101, "Agua", "Bebidas", 0.80, 0, -1},    {102, "Sumo", "Bebidas", 1.50, 3, 1},
    {103, "Café", "Bebidas", 0.70, 0, 0},     {201, "Bifana", "Pratos", 3.50, 2, 1},
    {202, "Prego", "Pratos", 4.00, 0, 0},     {203, "Arroz", "Pratos", 2.00, 4, -1},
    {301, "Pudim", "Sobremesas", 2.20, 0, 0}, {302, "Mousse", "Sobremesas", 2.40, 1, 1},
};

// The application and the tables every grid of the run shows.
struct TWorld {
  int argc = 1;
  char name[24] = "fuzz_grid_layout_bytes";
  char* argv[2] = {name, nullptr};
  QApplication application{argc, argv};
  db::TMemTable taxes, products;
  db::TDataSource taxSource{&taxes}, productSource{&products};

  TWorld() {
    uitest::MakeTaxes(taxes);
    uitest::MakeProducts(products, kProducts);
  }

  // The grid tests' grid, plus a column whose field the table lacks.
  std::unique_ptr<ui::TDataGrid> MakeGrid() {
    auto grid = std::make_unique<ui::TDataGrid>();
    uitest::ConfigureGrid(*grid, productSource, taxSource);
    grid->AddColumn("OLD_FIELD", "Antigo", 0).SetVisible(false);
    grid->resize(900, 400);
    return grid;
  }
};

TWorld& World() {
  static TWorld* world = new TWorld;  // lives as long as the process: Qt tears down at exit
  return *world;
}

// Everything of the grid a layout may change, and what the user sees of it.
std::string StateOf(const ui::TDataGrid& grid) {
  const QHeaderView* header = grid.View()->header();
  std::string state;
  for (const int column : grid.VisualColumnOrder()) {
    const ui::TGridColumn& shown = grid.Column(column);
    state += shown.FieldName() + " band " + std::to_string(shown.BandIndex()) + " width " +
             std::to_string(shown.Width()) + (shown.Visible() ? " visible" : " hidden") +
             (grid.View()->isColumnHidden(column) ? " off" : " on") + " section " +
             std::to_string(header->sectionSize(column)) + "\n";
  }
  state += "sort " + grid.SortField() +
           (grid.SortOrder() == Qt::DescendingOrder ? " desc" : " asc") + " indicator " +
           std::to_string(header->sortIndicatorSection()) + "\n";
  for (const auto& [field, filter] : grid.SortFilterProxy()->Filters()) {
    QStringList values =
        filter.Values ? QStringList(filter.Values->begin(), filter.Values->end()) : QStringList();
    values.sort();
    state += "filter " + field.toStdString() +
             (filter.Values ? " values [" + values.join("|").toStdString() + "]" : "") + " text [" +
             filter.Text.toStdString() + "]\n";
  }
  state += "groups";
  for (const std::string& field : grid.GroupFields()) state += " " + field;
  state += "\nrows";
  for (const int row : grid.ShownRows()) state += " " + std::to_string(row);
  return state + (grid.Header()->BandsKeepTheirColumns() ? "\n" : "\nbands broken\n");
}

void Settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  World();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TWorld& world = World();
  std::unique_ptr<ui::TDataGrid> grid = world.MakeGrid();
  const std::string before = StateOf(*grid);
  try {
    grid->ApplyLayout(bytes);
  } catch (const ui::EGridLayoutError&) {
    fuzz::CheckSame(before, StateOf(*grid), "bytes the grid cannot read change nothing");
    grid.reset();
    Settle();
    return 0;
  }
  const std::string applied = StateOf(*grid), saved = grid->SaveLayout();
  grid->ApplyLayout(saved);
  fuzz::CheckSame(applied, StateOf(*grid),
                  "a grid's own saved layout applied again changes nothing");
  fuzz::CheckSame(saved, grid->SaveLayout(), "a grid's own saved layout saves to the same bytes");
  std::unique_ptr<ui::TDataGrid> fresh = world.MakeGrid();
  fresh->ApplyLayout(saved);
  fuzz::CheckSame(applied, StateOf(*fresh), "a saved layout gives the same grid in a new grid");
  fuzz::CheckSame(saved, fresh->SaveLayout(),
                  "a saved layout saves to the same bytes from a new grid");
  grid.reset();
  fresh.reset();
  Settle();
  return 0;
}
