/*
 * Flags a previewed price change when both with-tax prices, rounded to the cent, differ.
 */
#include "conversion/PricePreview.h"

#include <cmath>

namespace conversion {

bool TPriceChange::Flagged() const {
  const double before = std::round(WithTaxBefore() * 100) / 100;
  const double after = std::round(WithTaxAfter() * 100) / 100;
  return std::fabs(after - before) >= 0.005;
}

}  // namespace conversion
