#pragma once
// What an apply did and what the price preview foresees, and the Portuguese texts that tell
// the user: products applied, the product the apply stopped at and why, products with regions
// skipped for a missing rate, family prices converted, and families whose products met
// different rates.
#include <cstdint>
#include <string>
#include <vector>

#include "conversion/PriceRule.h"

namespace conversion {

struct TSkippedProduct {
  std::string Product;  // "user code - name"
  std::vector<int32_t> Regions;
};

struct TMixedFamily {
  int32_t Family = 0, Subfamily = 0, Region = 0;
  std::vector<TRatePair> Rates;  // the pair the family price followed first
};

// A product whose writes were refused, or that another user changed, and why.
struct TRefusedProduct {
  std::string Product, Cause;
};

struct TApplySummary {
  int Applied = 0;
  // Prices without tax were kept: only the codes changed.
  bool NetPricesKept = false;
  // Of those, the products the window's filter hid (the window counts them; 0 without one).
  int AppliedHidden = 0;
  bool StoppedByUser = false;
  std::vector<TRefusedProduct> StoppedAt;  // at most one: the apply ends there
  std::vector<TSkippedProduct> Skipped;
  int FamilyPricesConverted = 0;
  // Families left because another user changed their products since the load.
  std::vector<std::pair<int32_t, int32_t>> FamiliesLeft;
  std::vector<TMixedFamily> MixedFamilies;
  // What an exact revert restored and met (RevertReportText); empty for other applies.
  std::string RevertText;
};

std::string ApplySummaryText(const TApplySummary& summary);

struct TPreviewNotes {
  bool NetPricesKept = false;
  std::vector<TRefusedProduct> Refused;  // rates out of range: the apply will stop there
  std::vector<TSkippedProduct> Skipped;
  std::vector<TMixedFamily> MixedFamilies;
};

// Empty when there is nothing to note.
std::string PreviewNotesText(const TPreviewNotes& notes);

}  // namespace conversion
