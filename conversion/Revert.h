#pragma once
// Undoing a recorded conversion, itself a conversion: every recorded product still listed gets
// its codes before, and is applied as any choice is; then a price still at the record's "after"
// gets its "before" back exactly, while a price changed since (by anyone) keeps what the apply
// gave it (converted by the rates, so its price with tax stays) and is listed. Family prices
// the same way.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "conversion/ConversionRecord.h"
#include "conversion/PricePreview.h"

namespace conversion {

class TConversion;

struct TRevertReport {
  std::vector<std::string> Missing;       // recorded products the list no longer has
  std::vector<std::string> ChangedSince;  // prices that moved since the record
  int ExactPrices = 0;                    // prices given their "before" back
};

class TRevert {
 public:
  TRevert(TConversion& engine, const TConversionRecord& record);
  // On the loaded list: the recorded products get their codes before, marked.
  void Choose();
  // After an apply, in the same transaction: the exact prices of the applied products, and of
  // the families when asked. Again after a later apply of the rest: the report then covers
  // every product applied in the transaction.
  void RestorePrices(const std::set<int32_t>& applied, bool families);
  // For a dry run: the preview's rows with the prices the revert would restore.
  void AdjustPreview(TPricePreview& preview) const;
  const TRevertReport& Report() const { return report_; }

 private:
  // The exact price to write back: the record's before when now is still its after.
  bool Restores(double now, const TRecordedPrice& recorded) const { return now == recorded.After; }
  void RestoreProductPrices(const std::set<int32_t>& applied);
  void RestoreFamilyPrices();
  std::string ProductText(const TRecordedProduct& product) const;

  TConversion& engine_;
  const TConversionRecord& record_;
  TRevertReport report_;
};

// Portuguese lines for the summary: products missing, prices changed since.
std::string RevertReportText(const TRevertReport& report);

}  // namespace conversion
