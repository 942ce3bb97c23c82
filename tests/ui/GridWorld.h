#pragma once
// The grid tests' tables and banded grid, without the test framework, so that the grid's
// fuzz target builds the same grid: a products table, a tax list, and the product grid's
// bands and columns over them.
#include <vector>

#include "toolkit/db/DataLink.h"
#include "toolkit/db/MemTable.h"
#include "toolkit/ui/DataGrid.h"

namespace uitest {

struct TProduct {
  int code;
  const char* name;
  const char* family;
  double price;
  int newTableTax;  // 0: empty
  int modify;       // -1: empty
};

// The default rows: eight products in three families, none with a new tax.
const std::vector<TProduct>& DefaultProducts();

// Taxes: CODE integer, NAME text; ordered by name as the tax query orders them.
void MakeTaxes(db::TMemTable& taxes);
// Products: PRODUCT_CODE, PRODUCT_NAME, FAMILY_NAME, PRICE, NEW_TABLE_TAX, NEW_DIRECT_TAX, MODIFY.
void MakeProducts(db::TMemTable& products, const std::vector<TProduct>& rows);

// Columns, band by band: Actual (light green, bold) PRODUCT_CODE (hidden), PRODUCT_NAME,
// FAMILY_NAME, PRICE, all read-only; Novo (bold) NEW_TABLE_TAX and NEW_DIRECT_TAX (tax
// drop-downs), MODIFY (check box).
void ConfigureGrid(ui::TDataGrid& grid, db::TDataSource& products, db::TDataSource& taxes);

}  // namespace uitest
