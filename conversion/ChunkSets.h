#pragma once
// A chunk's writes gathered as rows of values and written set-based: one UPDATE per table
// joined to the chunk's rows, so that a server parses and plans each statement once per chunk
// instead of once per row. PostgreSQL and SQLite (3.33 on) read the texts. Each computes what
// the row-by-row statements compute, with values of the same types as their typed markers, so
// that both ways leave the same prices to the last digit.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "conversion/PriceRule.h"

namespace conversion {

class TChunkSets {
 public:
  // chosen: 0 keeps the current code. loaded: the codes the product was loaded with; its
  // update is made only where the database still holds them.
  void AddProductTaxes(int32_t product, const int32_t (&chosen)[3],
                       const std::optional<int32_t> (&loaded)[3]);
  void AddProductPrice(int32_t product, int32_t region, const TRatePair& rates);
  void AddFamilyPrice(int32_t family, int32_t subfamily, int32_t region, const TRatePair& rates);

  size_t Products() const { return products_; }
  // Empty when the chunk has no row for that table.
  std::string ProductTaxesSQL() const;
  std::string ProductPricesSQL() const;
  std::string FamilyPricesSQL() const;

 private:
  size_t products_ = 0;
  // The VALUES rows of each statement, comma separated.
  std::string productRows_, priceRows_, familyRows_;
};

}  // namespace conversion
