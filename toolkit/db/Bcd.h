#pragma once
// Packed decimals of the dynamic value and its fields.
#include <string>

#include "toolkit/db/BcdRecord.h"

namespace db {

// Packed decimal to and from text with the module's decimal separator.
std::string BcdToStr(const TBcdRecord& value);
TBcdRecord StrToBcd(const std::string& text);
double BcdToDouble(const TBcdRecord& value);
TBcdRecord DoubleToBcd(double value);

}  // namespace db
