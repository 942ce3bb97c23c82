#pragma once
// Date-time values (days since 30 December 1899, time of day as the fraction) and their text
// forms under the module's format settings (FormatSettings()).
#include <cstdint>
#include <string>

#include "toolkit/db/DBTypes.h"

namespace db {

// Raise EConvertError on an invalid date or time.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond);
// The current local date and time, to the millisecond.
TDateTime Now();

// Short date (dd/mm/yyyy with the date separator), then a blank and the long time
// (hh:nn:ss) when the time of day is not 0.
std::string DateTimeToStr(TDateTime value);
// Reads a date, optionally followed by a time, in the form DateTimeToStr writes; also accepts
// ISO yyyy-mm-dd[ hh:nn[:ss[.fff]]]. Raises EConvertError.
TDateTime StrToDateTime(const std::string& text);

}  // namespace db
