// Applying the conversion: every marked row of MDProducts is written into the transaction
// (tax codes, then prices per fiscal region), unmarked and logged.
#include <tuple>

#include "conversion/ApplyRun.h"
#include "conversion/ViewSuspension.h"

namespace conversion {

void TConversion::ApplyConversion() {
  // A failure on the way must not leave the figures of an earlier apply to be read.
  lastApplied_ = 0;
  lastStopped_ = false;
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
  const int marked = OnProgress ? CountMarked() : 0;
  try {
    std::tie(lastApplied_, lastStopped_) = TApplyRun(*this, newSide, oldSide).Run(marked);
  } catch (...) {
    UndoWhenTransactionEnded();
    throw;
  }
}

}  // namespace conversion
