#pragma once
// What applying the marked rows would do to prices, read without writing anything: per marked
// product and fiscal region where its prices would change, and once per family, sub-family
// and region as the conversion converts family prices.
#include <cstdint>
#include <string>
#include <vector>

#include "conversion/ApplySummary.h"

namespace conversion {

struct TPriceChange {
  bool IsFamily = false;
  int32_t ProductCode = 0;     // product rows
  std::string UserCode, Name;  // the product's, or the family's and sub-family's codes
  int32_t FamilyCode = 0, SubfamilyCode = 0;
  std::string FamilyName, SubfamilyName;
  int32_t Region = 0;
  double OldPercent = 0, NewPercent = 0;
  double PriceBefore = 0;  // without tax
  double PriceAfter = 0;   // without tax, as the database will keep it

  double WithTaxBefore() const { return PriceBefore * (1 + OldPercent / 100); }
  double WithTaxAfter() const { return PriceAfter * (1 + NewPercent / 100); }
  // The price with tax, rounded to the cent, moves by half a cent or more.
  bool Flagged() const;
};

struct TPricePreview {
  std::vector<TPriceChange> Changes;
  TPreviewNotes Notes;
};

}  // namespace conversion
