// Decimal texts to packed decimals and back. A text that TryTextToBcd accepts holds the value
// that the text says (fraction digits past the record's 64 characters dropped) and can be
// written back as text unless it has more integer digits than a record holds; the text written
// back reads as the same value and is written the same way again. Any 34 bytes given to
// BcdToText are a value or are refused. Floats go to text through 14 significant digits.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "dac/values/Bcd.h"
#include "fuzz/FuzzCheck.h"
#include "toolkit/db/DBTypes.h"
#include "toolkit/db/FormatSettings.h"
#include "toolkit/db/NumberText.h"

namespace {

// A decimal value as sign, integer digits without leading zeros ("0" for none) and fraction
// digits without trailing zeros; zero is never negative.
struct TDecimal {
  bool Negative = false;
  std::string Integer = "0";
  std::string Fraction;
  bool operator==(const TDecimal&) const = default;
  std::string Text() const {
    return (Negative ? "-" : "") + Integer + (Fraction.empty() ? "" : "." + Fraction);
  }
};

TDecimal Normalised(bool negative, std::string integer, std::string fraction) {
  integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size()));
  fraction.erase(fraction.find_last_not_of('0') + 1);
  TDecimal value{negative, integer.empty() ? "0" : integer, fraction};
  if (value.Integer == "0" && value.Fraction.empty()) value.Negative = false;
  return value;
}

// What a record keeps of a text that TryTextToBcd accepted: leading zeros, then an optional
// "-" and one more zero are skipped; the rest is digits with at most one separator.
std::string Rest(const std::string& text, bool& negative) {
  size_t at = std::min(text.find_first_not_of('0'), text.size());
  negative = at < text.size() && text[at] == '-';
  std::string rest = text.substr(at + (negative ? 1 : 0));
  if (!rest.empty() && rest[0] == '0') rest.erase(0, 1);
  return rest;
}

// A record holds 64 characters of the rest, dropping fraction digits only; a rest whose
// integer part is longer gives a record that is refused.
bool TooLong(const std::string& text, char separator) {
  bool negative = false;
  std::string rest = Rest(text, negative);
  return rest.size() > 64 && rest.find(separator) >= 64;
}

TDecimal ValueOf(const std::string& text, char separator) {
  bool negative = false;
  std::string rest = Rest(text, negative);
  if (rest.size() > 64) rest.resize(64);
  size_t point = rest.find(separator);
  if (point == std::string::npos) return Normalised(negative, rest, "");
  return Normalised(negative, rest.substr(0, point), rest.substr(point + 1));
}

db::TBcdRecord Reread(const std::string& text) {
  db::TBcdRecord bcd;
  fuzz::Check(dac::TryTextToBcd(text, bcd), "the text of a record is a decimal text",
              fuzz::Shown(text));
  return bcd;
}

// The text of a record reads back as the value it says (a record of 64 digits with a fraction
// loses its last digit: a text keeps 64 characters, the separator included) and that value is
// written the same way again.
std::string CheckedText(const db::TBcdRecord& bcd, char separator) {
  std::string text = dac::BcdToText(bcd);
  std::string second = dac::BcdToText(Reread(text));
  fuzz::CheckSame(ValueOf(text, separator).Text(), ValueOf(second, separator).Text(),
                  "the text of a record reads back as its value");
  fuzz::CheckSame(second, dac::BcdToText(Reread(second)),
                  "the text of a record writes back the same");
  return text;
}

void CheckAcceptedText(const std::string& text, char separator) {
  db::TBcdRecord bcd;
  if (!dac::TryTextToBcd(text, bcd)) return;
  TDecimal expected = ValueOf(text, separator);
  if (TooLong(text, separator)) {
    try {
      dac::BcdToText(bcd);
      fuzz::Fail("a record of more than 64 integer characters is refused", fuzz::Shown(text));
    } catch (const dac::EBcdOverflowException&) {
    }
    return;
  }
  std::string back;
  try {
    back = CheckedText(bcd, separator);
  } catch (const dac::EBcdException& e) {
    fuzz::Fail("an accepted decimal text can be written back", fuzz::Shown(text) + ": " + e.what());
  }
  fuzz::CheckSame(expected.Text(), ValueOf(back, separator).Text(),
                  "the record holds the value of the text");
  fuzz::CheckSame(back, dac::BcdToText(Reread(back)), "a record read from text keeps every digit");
}

void CheckTextToBcd(const std::string& text, char separator) {
  db::TBcdRecord bcd;
  try {
    dac::TextToBcd(text, bcd);
  } catch (const dac::EBcdException&) {
    return;
  } catch (const db::EConvertError&) {
    fuzz::Check(text.find_first_of("eE") != std::string::npos,
                "only exponent forms give a conversion error", fuzz::Shown(text));
    return;
  }
  try {
    CheckedText(bcd, separator);
  } catch (const dac::EBcdOverflowException&) {
    fuzz::Check(bcd.Precision > 64, "only too many digits are refused", fuzz::Shown(text));
  }
}

void CheckRecord(const uint8_t* data, size_t size, char separator) {
  if (size < sizeof(db::TBcdRecord)) return;
  db::TBcdRecord bcd;
  std::memcpy(&bcd, data, sizeof bcd);
  try {
    CheckedText(bcd, separator);
  } catch (const dac::EBcdOverflowException&) {
  }
}

void CheckFloat(double value) {
  db::TBcdRecord bcd;
  try {
    dac::FloatToBcd(value, bcd);
  } catch (const dac::EBcdException&) {
    fuzz::Check(!std::isfinite(value) || std::fabs(value) >= 1e14,
                "FloatToBcd takes every float below 1E14", db::FloatToStr(value));
    return;
  }
  double back = dac::BcdToFloat(bcd);
  // 14 significant digits, then 11 decimals at most.
  double tolerance = std::max(std::fabs(value) * 1e-13, 1e-11);
  fuzz::Check(std::fabs(back - value) <= tolerance, "FloatToBcd keeps the value",
              db::FloatToStr(value) + " became " + db::FloatToStr(back));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The window sets "." and ","; the layer must work with the other way round too.
  const bool comma = data[0] & 1;
  db::FormatSettings().DecimalSeparator = comma ? ',' : '.';
  db::FormatSettings().ThousandSeparator = comma ? '.' : ',';
  const char separator = db::FormatSettings().DecimalSeparator;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  CheckAcceptedText(text, separator);
  CheckTextToBcd(text, separator);
  CheckRecord(data + 1, size - 1, separator);
  FuzzedDataProvider input(data + 1, size - 1);
  CheckFloat(input.ConsumeFloatingPoint<double>());
  return 0;
}
