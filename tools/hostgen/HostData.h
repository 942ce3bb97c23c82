#pragma once
// The SQL that fills a host database of a chosen size: taxes with a value per fiscal region,
// families with sub-families and their prices, products with their tax codes and prices.
// Plain SQL that SQLite and PostgreSQL both run, generated the same way every time.
#include <functional>
#include <string>
#include <vector>

namespace hostgen {

struct THostShape {
  int Products = 1000;
  int Families = 12;    // each with a row of its own (sub-code 0) and its sub-families
  int SubFamilies = 4;  // per family, sub-codes 1 to SubFamilies
  int Regions = 3;      // fiscal regions 1 to Regions

  // Why the shape cannot be generated; empty when it can.
  std::string Problem() const;
};

// What the generated data holds, for reports and checks.
struct THostCounts {
  int Products = 0;
  int Deleted = 0;        // deleted = 1; they are not listed by the product query
  int WithoutPrices = 0;  // products with no row in productprice
  int FamilyRows = 0;     // rows of family (families and sub-families)
  int TaxValues = 0;      // rows of fiscalregion_tax
};

// Product code, its family and sub-family, and its three tax codes, as generated.
struct TProductFacts {
  int Code;
  int Family, SubFamily;
  int TableTax, DirectTax, PurchaseTax;
  bool HasPrices;
  int Deleted;  // 0, 1, or -1 for empty
};
TProductFacts ProductFacts(const THostShape& shape, int code);
THostCounts CountsOf(const THostShape& shape);

// Hands each statement that fills the empty tables of demo/schema.sql, in order.
void GenerateHostData(const THostShape& shape,
                      const std::function<void(const std::string& statement)>& emit);

// The statements of an SQL script file: comment lines dropped, split at semicolons.
std::vector<std::string> ScriptFileStatements(const std::string& path);

}  // namespace hostgen
