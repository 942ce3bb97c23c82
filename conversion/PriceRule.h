#pragma once
// The rule that turns a product's tax change into price conversions, written once for the
// apply and the price preview: the regions where its prices convert and from which rates,
// the regions it skips, the rates it refuses, and which product converts a family's price.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "conversion/RegionTaxes.h"

namespace conversion {

struct TRatePair {
  double Old = 0, New = 0;
  bool operator==(const TRatePair&) const = default;
  // The factor a price without tax is multiplied by, in the price statements' own order.
  double Converted(double price) const { return (price * (1 + (Old / 100))) / (1 + (New / 100)); }
};

struct TRegionConversion {
  int32_t Region = 0;
  TRatePair Rates;
  // A product moving between equal rates keeps its price and converts no family price.
  bool Changes() const { return Rates.Old != Rates.New; }
};

// A rate outside 0 to 100 %, or not a number, on the way of a product's conversion.
class ERateOutOfRange : public std::runtime_error {
 public:
  ERateOutOfRange(int32_t tax, int32_t region, double value);
  int32_t Tax() const { return tax_; }
  int32_t Region() const { return region_; }
  double Value() const { return value_; }

 private:
  int32_t tax_, region_;
  double value_;
};

// What the user reads of it, with the tax's name.
std::string RateRefusalText(const ERateOutOfRange& error, const std::string& taxName);

bool RateInRange(double percent);

struct TProductConversion {
  // Regions where the product's prices convert, in the order of the new tax's rates.
  std::vector<TRegionConversion> Regions;
  // Regions where the new tax has a rate and the current one has none: the product gets its
  // new code and keeps its prices there.
  std::vector<int32_t> SkippedRegions;
};

class TPriceRule {
 public:
  TPriceRule(const TRegionTaxes& newSide, const TRegionTaxes& oldSide)
      : newSide_(newSide), oldSide_(oldSide) {}
  // chosenTax 0 keeps the current tax, as does choosing the current one: nothing converts.
  // Raises ERateOutOfRange before anything is answered when a rate it would use is refused.
  TProductConversion For(int32_t currentTax, int32_t chosenTax) const;

 private:
  const TRegionTaxes& newSide_;
  const TRegionTaxes& oldSide_;
};

// A family's price in a region is converted once per transaction, by the first applied
// product whose rates change there; the rate pairs its other products meet are kept so that
// the user can check the family. Claims are pending until kept (the product or chunk
// landed) or dropped (it was taken back).
using TFamilyRegion = std::tuple<int32_t, int32_t, int32_t>;  // family, sub-family, region

class TFamilyLedger {
 public:
  // Claimed in this transaction, kept or pending.
  bool Known(const TFamilyRegion& key) const { return kept_.count(key) || pending_.count(key); }
  // Answers whether this product converts the family price now.
  bool Claim(const TFamilyRegion& key, const TRatePair& rates);
  // The family (every region) is left alone for the rest of the transaction.
  void Block(int32_t family, int32_t subfamily);
  bool Blocked(int32_t family, int32_t subfamily) const;
  // Answers how many family prices the pending claims converted.
  int Keep();
  void Drop();
  void Clear();
  // The family prices the kept claims converted.
  std::vector<TFamilyRegion> Converted() const;
  // Families whose products met more than one rate pair in a region, the converted pair first.
  std::map<TFamilyRegion, std::vector<TRatePair>> Mixed() const;

 private:
  struct TEntry {
    bool Claimed = false;        // pending: this claim converts the price
    std::vector<TRatePair> Met;  // the converting pair first
  };
  static void Meet(TEntry& entry, const TRatePair& rates);

  std::map<TFamilyRegion, TEntry> kept_, pending_;
  std::set<std::pair<int32_t, int32_t>> blocked_;
};

}  // namespace conversion
