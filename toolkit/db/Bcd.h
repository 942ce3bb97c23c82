#pragma once
// Packed decimals: the record's layout is read and written here only. Two text forms sit on
// it: the dynamic value's below, and the database layer's (dac/values/Bcd.h), which reads
// the texts drivers write and has rules of its own for records and errors.
#include <string>

#include "toolkit/db/BcdRecord.h"

namespace db {

constexpr int kBcdMaxDigits = 64;

// A packed decimal taken apart: its digits ('0' to '9'), most significant first, and how
// many of them follow the point.
struct TBcdDigits {
  bool Negative = false;
  std::string Digits;
  int Places = 0;
};

// The record of at most kBcdMaxDigits digits; its precision is their number.
TBcdRecord PackBcd(const TBcdDigits& value);
// The digits of any record: at most kBcdMaxDigits, each nibble taken modulo 10, places at
// most the precision. False when the record holds no valid value (no digits or more than
// kBcdMaxDigits, more places than digits, a nibble above 9).
bool UnpackBcd(const TBcdRecord& bcd, TBcdDigits& value);
// Sign, integer digits without leading zeros ("0" for none), then the separator and the
// fraction without trailing zeros when any is left; zero is never negative.
std::string DecimalText(const TBcdDigits& value, char separator);

// The dynamic value's form: [-]digits[separator digits] with the module's decimal separator,
// at most 64 digits and 63 places. Every record is written (as UnpackBcd reads it); a text
// that is no such decimal raises EConvertError.
std::string BcdToStr(const TBcdRecord& value);
TBcdRecord StrToBcd(const std::string& text);
double BcdToDouble(const TBcdRecord& value);
// Through 15 significant digits; raises EConvertError for infinities and NaN.
TBcdRecord DoubleToBcd(double value);

}  // namespace db
