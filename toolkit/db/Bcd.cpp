#include "toolkit/db/Bcd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "toolkit/db/DBTypes.h"
#include "toolkit/db/FormatSettings.h"
#include "toolkit/db/NumberText.h"

namespace db {
namespace {

TBcdRecord parseBcd(const std::string& text, char separator) {
  TBcdRecord bcd;
  std::string digits;
  size_t places = 0;
  bool negative = false, seenPoint = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '-' && i == 0) {
      negative = true;
    } else if (c == separator && !seenPoint) {
      seenPoint = true;
    } else if (c >= '0' && c <= '9') {
      digits += c;
      if (seenPoint) ++places;
    } else {
      RaiseNotValid(text, "BCD value");
    }
  }
  while (digits.size() > 1 && digits[0] == '0' && digits.size() > places + 1) digits.erase(0, 1);
  if (digits.empty()) digits = "0";
  if (digits.size() > 64 || places > 63) RaiseNotValid(text, "BCD value");
  bcd.Precision = static_cast<uint8_t>(digits.size());
  bcd.SignAndPlaces = static_cast<uint8_t>(places | (negative ? 0x80 : 0));
  for (size_t i = 0; i < digits.size(); ++i) {
    const auto d = static_cast<uint8_t>(digits[i] - '0');
    bcd.Digits[i / 2] |= (i % 2 == 0) ? static_cast<uint8_t>(d << 4) : d;
  }
  return bcd;
}

}  // namespace

std::string BcdToStr(const TBcdRecord& value) {
  const int precision = value.Precision;
  const int places = std::min(value.SignAndPlaces & 0x3F, precision);
  std::string digits;
  for (int i = 0; i < precision && i < 64; ++i) {
    const uint8_t byte = value.Digits[i / 2];
    digits += static_cast<char>('0' + ((i % 2 == 0) ? (byte >> 4) : (byte & 0x0F)) % 10);
  }
  std::string whole = digits.substr(0, digits.size() - places);
  std::string fraction = digits.substr(digits.size() - places);
  while (whole.size() > 1 && whole[0] == '0') whole.erase(0, 1);
  if (whole.empty()) whole = "0";
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  const bool zero = whole == "0" && fraction.empty();
  std::string text = (value.SignAndPlaces & 0x80) && !zero ? "-" : "";
  text += whole;
  if (!fraction.empty()) text += FormatSettings().DecimalSeparator + fraction;
  return text;
}

TBcdRecord StrToBcd(const std::string& text) {
  return parseBcd(text, FormatSettings().DecimalSeparator);
}

double BcdToDouble(const TBcdRecord& value) {
  // Read through the text form with "." so the result does not depend on the settings.
  std::string text = BcdToStr(value);
  const char separator = FormatSettings().DecimalSeparator;
  for (char& c : text)
    if (c == separator) c = '.';
  return std::strtod(text.c_str(), nullptr);
}

TBcdRecord DoubleToBcd(double value) {
  if (!std::isfinite(value)) throw EConvertError("Invalid floating point value for BCD");
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  std::string text = buffer;
  if (text.find('e') != std::string::npos) {
    std::snprintf(buffer, sizeof buffer, "%.20f", value);
    text = DropFractionZeros(buffer, '.');
  }
  return parseBcd(text, '.');
}
}  // namespace db
