/*
 * Builds the tables and banded grid shared by the grid tests. MakeTaxes and MakeProducts each
 * define their fields, open the table, append and post the rows, and return the cursor to the
 * first row. ConfigureGrid then sets up two bands over the product source: four read-only columns
 * under the first band, and under the second band two tax columns that look up names in the tax
 * source plus a check box. The tables must be made before the grid is configured over their
 * sources.
 */
#include "tests/ui/GridWorld.h"

#include <QColor>
#include <QMenu>
#include <utility>

namespace uitest {

const std::vector<TProduct>& DefaultProducts() {
  // This is a function-local static, so every caller gets the same eight rows. A modify of -1
  // leaves MODIFY empty (rows 101 and 201), while 0 stores 0.
  static const std::vector<TProduct> rows = {
      {101, "Agua", "Bebidas", 0.80, 0, -1},    {102, "Sumo", "Bebidas", 1.50, 0, 0},
      {103, "Café", "Bebidas", 0.70, 0, 0},     {201, "Bifana", "Pratos", 3.50, 0, -1},
      {202, "Prego", "Pratos", 4.00, 0, 0},     {203, "Arroz", "Pratos", 2.00, 0, 0},
      {301, "Pudim", "Sobremesas", 2.20, 0, 0}, {302, "Mousse", "Sobremesas", 2.40, 0, 0},
  };
  return rows;
}

void MakeTaxes(db::TMemTable& taxes) {
  taxes.AddField("CODE", db::ftInteger);
  taxes.AddField("NAME", db::ftString, 40);
  taxes.Open();
  const std::vector<std::pair<int, const char*>> rows = {
      {4, "Intermédia 13%"}, {1, "Isento"}, {3, "Normal 23%"}, {2, "Reduzida 6%"}};
  for (const auto& [code, name] : rows) {
    taxes.Append();
    taxes.FieldByName("CODE").SetAsInteger(code);
    taxes.FieldByName("NAME").SetAsString(name);
    taxes.Post();
  }
  taxes.First();
}

void MakeProducts(db::TMemTable& products, const std::vector<TProduct>& rows) {
  products.AddField("PRODUCT_CODE", db::ftInteger);
  products.AddField("PRODUCT_NAME", db::ftString, 40);
  products.AddField("FAMILY_NAME", db::ftString, 40);
  products.AddField("PRICE", db::ftFloat);
  products.AddField("NEW_TABLE_TAX", db::ftInteger);
  products.AddField("NEW_DIRECT_TAX", db::ftInteger);
  products.AddField("MODIFY", db::ftSmallint);
  products.Open();
  for (const TProduct& row : rows) {
    products.Append();
    products.FieldByName("PRODUCT_CODE").SetAsInteger(row.code);
    products.FieldByName("PRODUCT_NAME").SetAsString(row.name);
    products.FieldByName("FAMILY_NAME").SetAsString(row.family);
    products.FieldByName("PRICE").SetAsFloat(row.price);
    // A zero tax is never written, so the field stays null. NEW_DIRECT_TAX is never set here, so
    // it starts null on every row.
    if (row.newTableTax != 0) products.FieldByName("NEW_TABLE_TAX").SetAsInteger(row.newTableTax);
    if (row.modify >= 0) products.FieldByName("MODIFY").SetAsInteger(row.modify);
    // Skips the before-post rule, so seeding neither counts toward beforePosts nor changes MODIFY.
    products.PostWithoutBeforePost();
  }
  products.First();
}

void ConfigureGrid(ui::TDataGrid& grid, db::TDataSource& products, db::TDataSource& taxes) {
  grid.setObjectName("Grid");
  grid.SetKeyFieldNames("PRODUCT_CODE");
  ui::TGridBand& actual = grid.AddBand("Actual");
  actual.SetColor(QColor(192, 220, 192));
  actual.SetBold(true);
  grid.AddBand("Novo").SetBold(true);
  // The third argument is the band, in AddBand order: 0 is Actual and 1 is Novo.
  grid.AddColumn("PRODUCT_CODE", "Cód. Artigo", 0).SetVisible(false);
  grid.AddColumn("PRODUCT_NAME", "Artigo", 0).SetWidth(140);
  grid.AddColumn("FAMILY_NAME", "Família", 0).SetWidth(110);
  grid.AddColumn("PRICE", "Preço", 0).SetWidth(70);
  // Indexes 0 to 3 are the four columns just added under Actual.
  for (int i = 0; i < 4; ++i) grid.Column(i).SetReadOnly(true);
  // The cell stores the tax CODE and shows the NAME of the matching tax row.
  grid.AddColumn("NEW_TABLE_TAX", "IVA Mesa", 1).SetLookup(&taxes, "CODE", "NAME");
  grid.AddColumn("NEW_DIRECT_TAX", "IVA Directo", 1).SetLookup(&taxes, "CODE", "NAME");
  ui::TGridColumn& modify = grid.AddColumn("MODIFY", "Modificar", 1);
  modify.SetCheckBox();
  modify.SetWidth(60);
  grid.SetDataSource(&products);
  // Named so that tests can reach the menu through findChild.
  grid.PopupMenu()->setObjectName("PM_Operations");
}

}  // namespace uitest
