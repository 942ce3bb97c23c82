/*
 * Turns a product's tax change into per-region rate pairs, refusing rates outside 0 to 100 %, and
 * keeps the ledger that lets one product per transaction convert each family's price. For walks
 * the chosen tax's regions and looks up the current tax's rate in each. The ledger holds pending
 * claims that Keep folds into the kept ones or Drop discards, and a blocked family never claims.
 */
#include "conversion/PriceRule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace conversion {

namespace {

// Serves both the exception's own message, built without a name, and RateRefusalText, which adds
// the name in parentheses; %g prints 23 as 23 and 6.5 as 6.5.
std::string RateText(int32_t tax, const std::string& name, int32_t region, double value) {
  char percent[64];
  std::snprintf(percent, sizeof percent, "%g", value);
  return "Taxa inválida: o IVA " + std::to_string(tax) + (name.empty() ? "" : " (" + name + ")") +
         " tem na região " + std::to_string(region) + " a taxa " + percent +
         " %; as taxas vão de 0 a 100 %.";
}

}  // namespace

ERateOutOfRange::ERateOutOfRange(int32_t tax, int32_t region, double value)
    : std::runtime_error(RateText(tax, "", region, value)),
      tax_(tax),
      region_(region),
      value_(value) {}

std::string RateRefusalText(const ERateOutOfRange& error, const std::string& taxName) {
  return RateText(error.Tax(), taxName, error.Region(), error.Value());
}

bool RateInRange(double percent) {
  return std::isfinite(percent) && percent >= 0 && percent <= 100;
}

TProductConversion TPriceRule::For(int32_t currentTax, int32_t chosenTax) const {
  TProductConversion conversion;
  if (chosenTax == 0 || chosenTax == currentTax) return conversion;
  for (const TRegionTax& target : newSide_.RegionsOf(chosenTax)) {
    const std::optional<double> current = oldSide_.ValueIn(currentTax, target.Region);
    // The current tax has no rate in this region, so the region is only reported and its prices
    // stay.
    if (!current) {
      conversion.SkippedRegions.push_back(target.Region);
      continue;
    }
    // A refused rate throws and the conversion built so far is dropped, so a caller never gets
    // part of it.
    if (!RateInRange(*current)) throw ERateOutOfRange(currentTax, target.Region, *current);
    if (!RateInRange(target.Value)) throw ERateOutOfRange(chosenTax, target.Region, target.Value);
    conversion.Regions.push_back({target.Region, {*current, target.Value}});
  }
  return conversion;
}

void TFamilyLedger::Meet(TEntry& entry, const TRatePair& rates) {
  if (std::find(entry.Met.begin(), entry.Met.end(), rates) == entry.Met.end())
    entry.Met.push_back(rates);
}

// The first claim of a key in the pending batch decides: it converts only if no kept claim exists
// and the family is not blocked. A later claim only adds its pair: A (6,23) converts, then B
// (6,13) answers false and Met becomes [(6,23),(6,13)].
bool TFamilyLedger::Claim(const TFamilyRegion& key, const TRatePair& rates) {
  auto pending = pending_.find(key);
  if (pending != pending_.end()) {
    Meet(pending->second, rates);
    return false;
  }
  TEntry& entry = pending_[key];
  entry.Claimed = !kept_.count(key) && !Blocked(std::get<0>(key), std::get<1>(key));
  Meet(entry, rates);
  return entry.Claimed;
}

void TFamilyLedger::Block(int32_t family, int32_t subfamily) {
  blocked_.insert({family, subfamily});
}

bool TFamilyLedger::Blocked(int32_t family, int32_t subfamily) const {
  return blocked_.count({family, subfamily}) > 0;
}

// Counts the pending claims that converted, then moves new keys into kept_ or adds unseen pairs to
// the kept entry, whose Claimed flag and first pair stay.
int TFamilyLedger::Keep() {
  int converted = 0;
  for (auto& [key, entry] : pending_) {
    if (entry.Claimed) ++converted;
    auto kept = kept_.find(key);
    if (kept == kept_.end()) {
      // A family met only while blocked keeps its pairs for the list, none of them converted.
      kept_.emplace(key, std::move(entry));
      continue;
    }
    for (const TRatePair& rates : entry.Met) Meet(kept->second, rates);
  }
  pending_.clear();
  return converted;
}

void TFamilyLedger::Drop() { pending_.clear(); }

void TFamilyLedger::Clear() {
  kept_.clear();
  pending_.clear();
  blocked_.clear();
}

std::vector<TFamilyRegion> TFamilyLedger::Converted() const {
  std::vector<TFamilyRegion> converted;
  for (const auto& [key, entry] : kept_)
    if (entry.Claimed) converted.push_back(key);
  return converted;
}

std::map<TFamilyRegion, std::vector<TRatePair>> TFamilyLedger::Mixed() const {
  std::map<TFamilyRegion, std::vector<TRatePair>> mixed;
  for (const auto& [key, entry] : kept_)
    if (entry.Met.size() > 1) mixed.emplace(key, entry.Met);
  return mixed;
}

}  // namespace conversion
