#include "dac/values/Bcd.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "dac/odbc/DACConsts.h"
#include "toolkit/db/Bcd.h"
#include "toolkit/db/FormatSettings.h"
#include "toolkit/db/NumberText.h"

namespace dac {

namespace {

constexpr int kMaxPrecision = db::kBcdMaxDigits;
constexpr int kMaxTextDecimals = 11;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void SetZero(db::TBcdRecord& bcd, uint8_t precision) {
  bcd = db::TBcdRecord{};
  bcd.Precision = precision;
  bcd.SignAndPlaces = 2;
}

// A "-" is only a sign where it follows the leading zeros, and a second separator would be
// dropped silently while packing: both would give a value the text does not say.
bool IsWellFormedRest(const std::string& text, size_t from, char ds) {
  return text.find('-', from) == std::string::npos &&
         std::count(text.begin() + from, text.end(), ds) <= 1;
}

// Integer and fraction digits of value with 18 significant digits and 11 decimals; false
// when the integer part needs more than 18 digits.
bool NumberDigits(double value, std::string& integerPart, std::string& fraction) {
  char buffer[64];
  double magnitude = std::fabs(value);
  auto sci =
      std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 17);
  std::string raw(buffer, sci.ptr);
  int exponent = std::atoi(raw.c_str() + raw.find('e') + 1);
  if (exponent >= 18) return false;
  if (exponent < 7) {  // the 11 decimals limit the digits: one rounding at the last decimal
    auto fixed = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed,
                               kMaxTextDecimals);
    std::string text(buffer, fixed.ptr);
    size_t point = text.find('.');
    integerPart = text.substr(0, point);
    fraction = text.substr(point + 1);
    return true;
  }
  std::string digits = raw.substr(0, 1) + raw.substr(2, raw.find('e') - 2);  // 18 digits
  integerPart = digits.substr(0, exponent + 1);
  fraction = digits.substr(exponent + 1);
  fraction.resize(kMaxTextDecimals, '0');
  return true;
}

// Fixed notation with thousands separators, 18 significant digits and 11 decimals.
std::string NumberText(double value) {
  const db::TFormatSettings& fs = db::FormatSettings();
  std::string integerPart, fraction;
  if (!NumberDigits(value, integerPart, fraction)) return db::FloatToGeneral(value, 18);
  std::string grouped;
  for (size_t i = 0; i < integerPart.size(); ++i) {
    if (i > 0 && (integerPart.size() - i) % 3 == 0 && fs.ThousandSeparator != '\0')
      grouped += fs.ThousandSeparator;
    grouped += integerPart[i];
  }
  bool isZero = (integerPart + fraction).find_first_not_of('0') == std::string::npos;
  return (value < 0 && !isZero ? "-" : "") + grouped + fs.DecimalSeparator + fraction;
}

db::TBcdDigits ValidDigits(const db::TBcdRecord& bcd) {
  db::TBcdDigits value;
  if (!db::UnpackBcd(bcd, value)) throw EBcdOverflowException(LoadResString(&SBcdOverflow));
  return value;
}

}  // namespace

bool TryTextToBcd(const std::string& text, db::TBcdRecord& bcd) {
  const char ds = db::FormatSettings().DecimalSeparator;
  for (char c : text)
    if (c != '-' && c != ds && !IsDigit(c)) return false;
  if (text.empty() || text == "0") {
    SetZero(bcd, 8);
    return true;
  }
  size_t dsPos = text.find(ds);
  int p = dsPos == std::string::npos ? 0 : int(dsPos) + 1;  // 1-based, relative to cursor
  size_t cursor = 0;
  auto skip = [&] {
    ++cursor;
    if (p > 0) --p;
  };
  while (cursor < text.size() && text[cursor] == '0') skip();
  bool negative = cursor < text.size() && text[cursor] == '-';
  if (negative) skip();
  if (cursor < text.size() && text[cursor] == '0') skip();
  if (!IsWellFormedRest(text, cursor, ds)) return false;

  bcd = db::TBcdRecord{};
  size_t n = text.size() - cursor;
  if (n > size_t(kMaxPrecision)) {
    if (p < 1 || p > kMaxPrecision) {
      // Too many integer digits: a precision no reader accepts (never one that wraps).
      bcd.Precision = uint8_t(std::min<size_t>(n, 255));
      return true;
    }
    n = kMaxPrecision;  // drops fraction digits only
  }
  // Nothing left, or only the separator ("0.", "-0.", "."): zero, as "", "-" and "5." (five)
  // already read. Packing the separator alone would give a record of no digits.
  if (n == 0 || (n == 1 && text[cursor] == ds)) {
    SetZero(bcd, 10);
    return true;
  }
  db::TBcdDigits value;
  value.Negative = negative;
  for (size_t i = cursor; i < cursor + n; ++i)
    if (text[i] != ds) value.Digits += text[i];
  if (p > 0) value.Places = int(n) - p;
  bcd = db::PackBcd(value);
  return true;
}

void TextToBcd(const std::string& text, db::TBcdRecord& bcd) {
  const db::TFormatSettings& fs = db::FormatSettings();
  std::string work = text;
  size_t dsPos = text.find(fs.DecimalSeparator);
  if (text.find_first_of("eE") != std::string::npos)
    work = NumberText(db::StrToFloat(text));
  else if (dsPos != std::string::npos && text.size() - dsPos - 1 > size_t(kMaxTextDecimals))
    work = text.substr(0, dsPos + 1 + kMaxTextDecimals);
  if (fs.ThousandSeparator != '\0' && fs.ThousandSeparator != fs.DecimalSeparator)
    work.erase(std::remove(work.begin(), work.end(), fs.ThousandSeparator), work.end());
  if (!TryTextToBcd(work, bcd)) throw EBcdException(FormatRes(SInvalidBcdValue, text.c_str()));
}

std::string BcdToText(const db::TBcdRecord& bcd) {
  const db::TBcdDigits value = ValidDigits(bcd);
  const char ds = db::FormatSettings().DecimalSeparator;
  // A value of fraction digits only keeps its trailing zeros ("0.5000").
  if (value.Places == int(value.Digits.size()) && value.Digits != "0")
    return (value.Negative ? "-0" : "0") + (ds + value.Digits);
  return db::DecimalText(value, ds);
}

double BcdToFloat(const db::TBcdRecord& bcd) {
  ValidDigits(bcd);
  return db::BcdToDouble(bcd);
}

void FloatToBcd(double value, db::TBcdRecord& bcd) {
  TextToBcd(db::FloatToGeneral(value, 14), bcd);
}

void IntToBcd(int32_t value, db::TBcdRecord& bcd) { TextToBcd(std::to_string(value), bcd); }

}  // namespace dac
