/*
 * Builds, for each test, a host database filled from the conversion fixture script and a
 * conversion engine connected to it, then edits and reads the engine's product table and checks
 * prices and codes through the host's own second connection. SetUp must run first, since every
 * helper goes through host or engine.
 */
#include "tests/support/ConversionFixture.h"

#include <cmath>

#include "toolkit/db/VariantConvert.h"

namespace convtest {

void ConversionTest::SetUp() {
  // Created before the engine, so PrepareHost can change the host while no other connection holds
  // it.
  host = std::make_unique<THostDatabase>(GetParam(), "tests/conversion/host_fixture.sql");
  PrepareHost();
  engine = std::make_unique<conversion::TConversion>();
  engine->Database.SetParams(host->Params());
  engine->Database.SetConnected(true);
}

void ConversionTest::Choose(int productCode, int table, int direct, int purchase) {
  db::TMemTable& products = engine->MDProducts;
  // On a missing product ASSERT_TRUE returns from this helper only; the calling test goes on.
  ASSERT_TRUE(products.Locate("PRODUCT_CODE", db::Variant(productCode)));
  products.Edit();
  const std::pair<const char*, int> codes[] = {
      {"NEW_TABLE_TAX", table}, {"NEW_DIRECT_TAX", direct}, {"NEW_PURCHASE_TAX", purchase}};
  // A code of 0 leaves that field untouched, so Choose(7, 3) changes only the table tax.
  for (const auto& [field, code] : codes)
    if (code != 0) products.FieldByName(field).SetAsInteger(code);
  products.Post();
}

void ConversionTest::SetMark(int productCode, const db::Variant& mark) {
  db::TMemTable& products = engine->MDProducts;
  ASSERT_TRUE(products.Locate("PRODUCT_CODE", db::Variant(productCode)));
  products.Edit();
  products.FieldByName("MODIFY").SetAsVariant(mark);
  products.Post();
}

db::Variant ConversionTest::Cell(int productCode, const std::string& field) {
  return engine->MDProducts.Lookup("PRODUCT_CODE", db::Variant(productCode), field);
}

int ConversionTest::CellInt(int productCode, const std::string& field) {
  const db::Variant value = Cell(productCode, field);
  // A null cell reads as 0.
  return value.IsNull() ? 0 : db::VarToInt(value);
}

std::string ConversionTest::CellText(int productCode, const std::string& field) {
  return db::VarToStr(Cell(productCode, field));
}

double ConversionTest::ProductPrice(int productCode, int region) {
  // Number throws when the row is missing or the price is null.
  return host->Number(
      "SELECT price_wo_tax FROM productprice WHERE product_code = " + std::to_string(productCode) +
      " AND fiscalregion_code = " + std::to_string(region));
}

double ConversionTest::FamilyPrice(int family, int subfamily, int region) {
  return host->Number(
      "SELECT price_wo_tax FROM familyprice WHERE family_code = " + std::to_string(family) +
      " AND family_subcode = " + std::to_string(subfamily) +
      " AND fiscalregion_code = " + std::to_string(region));
}

std::string ConversionTest::ProductTaxes(int productCode) {
  const std::string where = " FROM product WHERE code = " + std::to_string(productCode);
  return host->Scalar("SELECT table_tax" + where) + "/" +
         host->Scalar("SELECT direct_tax" + where) + "/" +
         host->Scalar("SELECT purchase_tax" + where);
}

// For example a price of 100 from 10 % to 20 %: 100 × 1.1 / 1.2 ≈ 91.6667.
double ConvertedPrice(double price, double oldPercent, double newPercent) {
  return price * (1 + oldPercent / 100) / (1 + newPercent / 100);
}

// Gives each instantiated test its database's name as suffix, such as SQLite.
std::string DatabaseName(const testing::TestParamInfo<testdb::Kind>& info) {
  return testdb::KindName(info.param);
}

}  // namespace convtest
