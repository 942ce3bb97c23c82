#pragma once
// The conversion engine connected to a host database of the test's own, on each real
// database in turn, with helpers to read and edit the product table as the grid would.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "conversion/Conversion.h"
#include "tests/support/HostDatabase.h"

namespace convtest {

class ConversionTest : public testing::TestWithParam<testdb::Kind> {
 protected:
  void SetUp() override;
  // Changes to the host database that must come before the engine connects (an open
  // transaction on SQLite keeps other connections from changing the schema).
  virtual void PrepareHost() {}

  // Chooses new codes for a product (0 = keep) and posts, as the grid's drop-downs do.
  void Choose(int productCode, int table, int direct = 0, int purchase = 0);
  // Sets the mark of a product and posts through the before-post rule, as the check box does.
  void SetMark(int productCode, const db::Variant& mark);
  db::Variant Cell(int productCode, const std::string& field);
  int CellInt(int productCode, const std::string& field);
  std::string CellText(int productCode, const std::string& field);
  bool CellNull(int productCode, const std::string& field) {
    return Cell(productCode, field).IsNull();
  }
  // A product's price without tax in a region, or a family's, read from the second connection.
  double ProductPrice(int productCode, int region);
  double FamilyPrice(int family, int subfamily, int region);
  std::string ProductTaxes(int productCode);

  std::unique_ptr<THostDatabase> host;
  // Destroyed before the host database, whose schema it holds locks on.
  std::unique_ptr<conversion::TConversion> engine;
};

// The price with tax after converting a price without tax from one percentage to another,
// as the database keeps it at the column's four decimals.
double ConvertedPrice(double price, double oldPercent, double newPercent);

std::string DatabaseName(const testing::TestParamInfo<testdb::Kind>& info);

}  // namespace convtest

#define INSTANTIATE_ON_BOTH_DATABASES(suite)                                                \
  INSTANTIATE_TEST_SUITE_P(RealDrivers, suite,                                              \
                           testing::Values(testdb::Kind::SQLite, testdb::Kind::PostgreSQL), \
                           convtest::DatabaseName)
