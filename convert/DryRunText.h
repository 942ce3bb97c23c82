#pragma once
// What a dry run prints: how many products would be applied, the preview's notes, and per
// product and region (and family price) the price without and with tax before and after, as
// lines of the conversion's CSV dialect, so that the output also opens in a spreadsheet.
#include <string>

#include "conversion/Conversion.h"
#include "conversion/PricePreview.h"

namespace convert {

std::string DryRunText(conversion::TConversion& engine, const conversion::TPricePreview& preview);

}  // namespace convert
