#pragma once
// The prices a transaction's conversion started from, captured before its first write of each
// product and family, and the record of what it changed, built before the commit from the log
// rows of the transaction and the prices as the transaction holds them.
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "conversion/ConversionRecord.h"
#include "conversion/PriceRule.h"

namespace conversion {

class TConversion;

class TRecordBook {
 public:
  // Before an apply: the prices of the marked products, and of their families, that this
  // transaction has not captured yet.
  void CaptureBefore(TConversion& owner);
  // A family price written outside the family rule (an exact revert) belongs in the record.
  void TouchFamily(const TFamilyRegion& key) { touched_.insert(key); }
  std::optional<double> ProductPriceBefore(int32_t product, int32_t region) const;
  std::optional<double> FamilyPriceBefore(const TFamilyRegion& key) const;
  // What the transaction changed: products of the log rows from fromLogRow on, and the family
  // prices converted or touched, with their prices now.
  TConversionRecord Build(TConversion& owner, int fromLogRow,
                          const std::vector<TFamilyRegion>& converted) const;
  void Clear();

 private:
  struct TPriceRow {
    int32_t Code, Subcode, Region;
    double Price;
    auto Key() const { return std::tie(Code, Subcode, Region); }
    bool operator<(const TPriceRow& other) const { return Key() < other.Key(); }
  };
  using TPriceRows = std::vector<TPriceRow>;  // sorted

  // The prices before and now of the products, and of the family prices converted or touched.
  void AddProductPrices(TConversion& owner, std::vector<TRecordedProduct>& products) const;
  void AddFamilyPrices(TConversion& owner, const std::vector<TFamilyRegion>& converted,
                       std::vector<TRecordedFamily>& recorded) const;
  static std::optional<double> Find(const TPriceRows& rows, int32_t code, int32_t subcode,
                                    int32_t region);
  static void Merge(TPriceRows& into, TPriceRows&& rows);

  TPriceRows productsBefore_, familiesBefore_;
  std::vector<int32_t> productsCaptured_;                      // sorted
  std::set<std::pair<int32_t, int32_t>> familiesCaptured_;     // family, sub-family
  std::set<TFamilyRegion> touched_;
};

}  // namespace conversion
