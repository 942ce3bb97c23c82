// Applying the conversion: every marked row of MDProducts is written into the transaction
// (tax codes, then prices per fiscal region), unmarked and logged.
#include <tuple>

#include "conversion/ApplyRun.h"
#include "conversion/ViewSuspension.h"

namespace conversion {

namespace {

std::vector<TMixedFamily> MixedFamilies(const TFamilyLedger& families) {
  std::vector<TMixedFamily> mixed;
  for (const auto& [key, rates] : families.Mixed())
    mixed.push_back({std::get<0>(key), std::get<1>(key), std::get<2>(key), rates});
  return mixed;
}

}  // namespace

void TConversion::ApplyConversion() {
  // A failure on the way must not leave the figures of an earlier apply to be read.
  lastApplied_ = 0;
  lastStopped_ = false;
  lastSummary_ = {};
  lastRevert_ = {};
  if (!MDProducts.Active()) return;
  MDProducts.CheckBrowseMode();
  TViewSuspension suspended(MDProducts);
  // After a failed commit nothing else starts the transaction again before a load.
  if (!TheTransaction.Active()) TheTransaction.StartTransaction();
  RequireHeldTransaction();
  if (!QLkIvas.Active()) QLkIvas.Open();
  QNewAuxIvas.Open();
  QOldAuxIvas.Open();
  const TRegionTaxes newSide(QNewAuxIvas), oldSide(QOldAuxIvas);
  const TPriceRule rule(newSide, oldSide);
  const int marked = OnProgress ? CountMarked() : 0;
  TApplyRun run(*this, rule);
  try {
    // The record of the commit and an exact revert start from the prices before this
    // transaction's writes.
    book_.CaptureBefore(*this);
    std::tie(lastApplied_, lastStopped_) = run.Run(marked);
  } catch (const EConversionError& error) {
    lastApplied_ = run.Applied();
    lastSummary_.StoppedAt.push_back({error.Product(), error.Cause()});
    lastSummary_.Applied = lastApplied_;
    lastSummary_.MixedFamilies = MixedFamilies(families_);
    UndoWhenTransactionEnded();
    throw;
  } catch (...) {
    UndoWhenTransactionEnded();
    throw;
  }
  lastSummary_.Applied = lastApplied_;
  if (revert_) RestoreRevertedPrices();
  lastSummary_.NetPricesKept = keepPrices_ == TKeepPrices::Net;
  lastSummary_.StoppedByUser = lastStopped_;
  lastSummary_.MixedFamilies = MixedFamilies(families_);
}

std::vector<std::string> TConversion::PrepareRevert(const TConversionRecord& record) {
  revert_.reset();
  revertRecord_ = std::make_unique<TConversionRecord>(record);
  revert_ = std::make_unique<TRevert>(*this, *revertRecord_);
  revert_->Choose();
  return revert_->Report().Missing;
}

// The products this transaction applied get their exact prices; the families once the last
// marked product applied, as the family rule would have converted them by then.
void TConversion::RestoreRevertedPrices() {
  const bool done = CountMarked() == 0;
  try {
    revert_->RestorePrices(UndoneLogProducts(), done);
  } catch (...) {
    UndoWhenTransactionEnded();
    throw;
  }
  lastRevert_ = revert_->Report();
  lastSummary_.RevertText = RevertReportText(lastRevert_);
  if (!done) return;
  revert_.reset();
  revertRecord_.reset();
}

}  // namespace conversion
