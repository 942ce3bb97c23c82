// Number and date texts as the dataset layer and the value holders read them, and the ODBC date
// structures. A valid number text round-trips to the same value (exactly when it has at most 15
// significant digits, the digits the number is written with); integers read back exactly; a date
// text read, written and read again gives the same date and time to the second; a date
// structure that converts comes back with the same fields.
#include <fuzzer/FuzzedDataProvider.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "dac/values/ODBCDateTime.h"
#include "fuzz/FuzzCheck.h"
#include "toolkit/db/DBTypes.h"
#include "toolkit/db/DateUtils.h"
#include "toolkit/db/FormatSettings.h"
#include "toolkit/db/NumberText.h"

namespace {

// Digits from the first non-zero one to the last non-zero one, exponent aside.
size_t SignificantDigits(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c == 'e' || c == 'E') break;
    if (c >= '0' && c <= '9') digits += c;
  }
  size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return 0;
  return digits.find_last_not_of('0') - first + 1;
}

void CheckFloatText(const std::string& text) {
  double value = 0;
  try {
    value = db::StrToFloat(text);
  } catch (const db::EConvertError&) {
    return;
  }
  fuzz::Check(std::isfinite(value), "a number text reads as a finite number", fuzz::Shown(text));
  const std::string written = db::FloatToStr(value);
  double again = db::StrToFloat(written);
  fuzz::CheckSame(written, db::FloatToStr(again), "a number written and read is written the same");
  if (SignificantDigits(text) <= 15 && (value == 0 || std::fabs(value) >= DBL_MIN))
    fuzz::Check(again == value, "a number text of 15 digits round-trips to the same value",
                fuzz::Shown(text) + " -> " + written);
  else
    fuzz::Check(std::fabs(again - value) <= std::fabs(value) * 1e-14 || std::fabs(value) < DBL_MIN,
                "a number text round-trips to 15 digits", fuzz::Shown(text) + " -> " + written);
}

void CheckIntegerText(const std::string& text) {
  try {
    int64_t value = db::StrToInt64(text);
    fuzz::Check(db::StrToInt64(std::to_string(value)) == value, "an integer round-trips");
    try {
      int32_t narrow = db::StrToInt(text);
      fuzz::Check(narrow == value, "StrToInt reads what StrToInt64 reads", fuzz::Shown(text));
    } catch (const db::EConvertError&) {
      fuzz::Check(value < INT32_MIN || value > INT32_MAX, "StrToInt refuses only what does not fit",
                  fuzz::Shown(text));
    }
  } catch (const db::EConvertError&) {
    try {
      db::StrToInt(text);
      fuzz::Fail("StrToInt refuses what StrToInt64 refuses", fuzz::Shown(text));
    } catch (const db::EConvertError&) {
    }
  }
}

void CheckDateText(const std::string& text) {
  db::TDateTime value = 0;
  try {
    value = db::StrToDateTime(text);
  } catch (const db::EConvertError&) {
    return;
  }
  const std::string written = db::DateTimeToStr(value);
  db::TDateTime again = 0;
  try {
    again = db::StrToDateTime(written);
  } catch (const db::EConvertError&) {
    fuzz::Fail("a date written can be read", fuzz::Shown(text) + " -> " + fuzz::Shown(written));
  }
  // Milliseconds alone are written "00:00:00" and read back as the date, which is then written
  // without a time: the same moment, not always the same text; from then on the text is stable.
  const std::string rewritten = db::DateTimeToStr(again);
  fuzz::Check(db::StrToDateTime(rewritten) == again, "a date written and read keeps its moment",
              fuzz::Shown(text) + " -> " + fuzz::Shown(written));
  fuzz::CheckSame(rewritten, db::DateTimeToStr(db::StrToDateTime(rewritten)),
                  "a date written and read back is written the same");
  // The written form has whole seconds: at most one second away.
  fuzz::Check(std::fabs(again - value) <= 1.0 / 86400 + 1e-9,
              "a date keeps its value to the second",
              fuzz::Shown(text) + " -> " + fuzz::Shown(written));
}

void CheckTimestampStruct(FuzzedDataProvider& input) {
  SQL_TIMESTAMP_STRUCT stamp{};
  stamp.year = input.ConsumeIntegral<SQLSMALLINT>();
  stamp.month = input.ConsumeIntegralInRange<SQLUSMALLINT>(0, 13);
  stamp.day = input.ConsumeIntegralInRange<SQLUSMALLINT>(0, 32);
  stamp.hour = input.ConsumeIntegralInRange<SQLUSMALLINT>(0, 24);
  stamp.minute = input.ConsumeIntegralInRange<SQLUSMALLINT>(0, 60);
  stamp.second = input.ConsumeIntegralInRange<SQLUSMALLINT>(0, 60);
  stamp.fraction = input.ConsumeIntegralInRange<SQLUINTEGER>(0, 999999999) / 1000000 * 1000000;
  db::TDateTime value = 0;
  try {
    value = dac::TimestampStructToDateTime(stamp);
  } catch (const db::EConvertError&) {
    return;
  }
  SQL_TIMESTAMP_STRUCT back = dac::DateTimeToTimestampStruct(value);
  fuzz::Check(back.year == stamp.year && back.month == stamp.month && back.day == stamp.day &&
                  back.hour == stamp.hour && back.minute == stamp.minute &&
                  back.second == stamp.second && back.fraction == stamp.fraction,
              "a timestamp structure comes back with the same fields", db::DateTimeToStr(value));
  SQL_DATE_STRUCT date{stamp.year, stamp.month, stamp.day};
  SQL_DATE_STRUCT dateBack = dac::DateTimeToDateStruct(dac::DateStructToDateTime(date));
  fuzz::Check(
      dateBack.year == date.year && dateBack.month == date.month && dateBack.day == date.day,
      "a date structure comes back with the same fields");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The window's number format, or the other way round; dates keep "/" and ":".
  db::TFormatSettings& format = db::FormatSettings();
  const bool other = data[0] & 1;
  format.DecimalSeparator = other ? ',' : '.';
  format.ThousandSeparator = other ? '.' : ',';
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  CheckFloatText(text);
  CheckIntegerText(text);
  CheckDateText(text);
  FuzzedDataProvider input(data + 1, size - 1);
  CheckTimestampStruct(input);
  return 0;
}
