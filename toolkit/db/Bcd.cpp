/*
 * Converts packed decimal records to and from digit lists, text and doubles. parseBcd scans a text
 * into TBcdDigits, trims leading zeros, checks the limits and hands the result to PackBcd, which
 * stores two digits per byte (high nibble first) and puts the sign and the place count in one
 * byte. UnpackBcd reverses this and reports validity, yet still produces digits from a bad record.
 * DecimalText formats those digits. The Str functions use the module's decimal separator, and the
 * double functions use '.' through charconv.
 */
#include "toolkit/db/Bcd.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "toolkit/db/DBTypes.h"
#include "toolkit/db/FormatSettings.h"
#include "toolkit/db/NumberText.h"

namespace db {
namespace {

// The sign and the place count share SignAndPlaces: the top bit is the sign and the low six bits
// are the places, which caps places at 63.
constexpr uint8_t kNegativeBit = 0x80;
constexpr uint8_t kPlacesMask = 0x3F;

int Nibble(const TBcdRecord& bcd, int index) {
  // An even index reads the high nibble and an odd one the low nibble. For example, index 3 is the
  // low nibble of byte 1.
  const uint8_t byte = bcd.Digits[index / 2];
  return index % 2 == 0 ? byte >> 4 : byte & 0x0F;
}

// Leading zeros go down to one before the point; the record keeps what the text says beyond.
TBcdRecord parseBcd(const std::string& text, char separator) {
  TBcdDigits value;
  bool seenPoint = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // "-" counts only as the first character. A second separator, a '+', spaces and any other
    // character all raise.
    if (c == '-' && i == 0) {
      value.Negative = true;
    } else if (c == separator && !seenPoint) {
      seenPoint = true;
    } else if (c >= '0' && c <= '9') {
      value.Digits += c;
      if (seenPoint) ++value.Places;
    } else {
      RaiseNotValid(text, "BCD value");
    }
  }
  std::string& digits = value.Digits;
  const size_t places = size_t(value.Places);
  while (digits.size() > 1 && digits[0] == '0' && digits.size() > places + 1) digits.erase(0, 1);
  // An empty text, or a bare "-", becomes the digit "0".
  if (digits.empty()) digits = "0";
  // The limits are checked after trimming, so leading zeros never count toward the 64 digits.
  if (digits.size() > size_t(kBcdMaxDigits) || places > kPlacesMask)
    RaiseNotValid(text, "BCD value");
  return PackBcd(value);
}

}  // namespace

TBcdRecord PackBcd(const TBcdDigits& value) {
  TBcdRecord bcd;
  // Digits beyond kBcdMaxDigits are dropped, and Places is stored as given. For example, "750"
  // with 2 places gives Precision 3, byte 0 = 0x75, the high nibble of byte 1 = 0, and
  // SignAndPlaces 0x02.
  const int count = std::min(int(value.Digits.size()), kBcdMaxDigits);
  bcd.Precision = uint8_t(count);
  bcd.SignAndPlaces = uint8_t(value.Places | (value.Negative ? kNegativeBit : 0));
  for (int i = 0; i < count; ++i) {
    const auto digit = uint8_t(value.Digits[i] - '0');
    bcd.Digits[i / 2] |= i % 2 == 0 ? uint8_t(digit << 4) : digit;
  }
  return bcd;
}

// Even when the record is invalid, the output is filled: each nibble is taken modulo 10 and the
// places are capped at the precision, so the digits are always something DecimalText can format.
bool UnpackBcd(const TBcdRecord& bcd, TBcdDigits& value) {
  const int precision = bcd.Precision;
  const int places = bcd.SignAndPlaces & kPlacesMask;
  bool valid = precision > 0 && precision <= kBcdMaxDigits && places <= precision;
  value.Negative = bcd.SignAndPlaces & kNegativeBit;
  value.Digits.clear();
  for (int i = 0; i < std::min(precision, kBcdMaxDigits); ++i) {
    const int digit = Nibble(bcd, i);
    valid = valid && digit <= 9;
    value.Digits += char('0' + digit % 10);
  }
  value.Places = std::min(places, precision);
  return valid;
}

std::string DecimalText(const TBcdDigits& value, char separator) {
  const std::string& digits = value.Digits;
  // Places must not exceed the digit count. UnpackBcd ensures this; a direct caller must ensure it
  // too. For example, "00750" with 2 places splits into "007" and "50", then trims to "7.5".
  std::string whole = digits.substr(0, digits.size() - size_t(value.Places));
  std::string fraction = digits.substr(digits.size() - size_t(value.Places));
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
  if (whole.empty()) whole = "0";
  // When the fraction is all zeros, find_last_not_of returns npos, and npos + 1 wraps to 0, so the
  // whole fraction is erased.
  fraction.erase(fraction.find_last_not_of('0') + 1);
  const bool zero = whole == "0" && fraction.empty();
  std::string text = value.Negative && !zero ? "-" : "";
  text += whole;
  if (!fraction.empty()) text += separator + fraction;
  return text;
}

std::string BcdToStr(const TBcdRecord& value) {
  TBcdDigits digits;
  // The validity result is ignored, so invalid records still print, as their modulo-10 digits.
  UnpackBcd(value, digits);
  return DecimalText(digits, FormatSettings().DecimalSeparator);
}

TBcdRecord StrToBcd(const std::string& text) {
  return parseBcd(text, FormatSettings().DecimalSeparator);
}

// The number texts here are written and read with "." by to_chars and from_chars, so that
// neither the module's settings nor the process locale (which a Qt host sets) change them.
double BcdToDouble(const TBcdRecord& value) {
  TBcdDigits digits;
  UnpackBcd(value, digits);
  const std::string text = DecimalText(digits, '.');
  // result starts at 0, and it keeps whatever value from_chars leaves in it.
  double result = 0;
  std::from_chars(text.data(), text.data() + text.size(), result);
  return result;
}

TBcdRecord DoubleToBcd(double value) {
  if (!std::isfinite(value)) throw EConvertError("Invalid floating point value for BCD");
  char buffer[400];
  // With 15 significant digits, most values come out plain. Only exponent forms are redone in
  // fixed form with 20 places and then stripped of fraction zeros. For example, 1e-7 prints
  // "1e-07", becomes "0.00000010000000000000", and then "0.0000001". Large values written in fixed
  // form carry every integer digit, so any beyond 64 make parseBcd raise. The 400-byte buffer
  // holds fixed output for any finite double.
  auto written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  std::string text(buffer, written.ptr);
  if (text.find('e') != std::string::npos) {
    written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 20);
    text = DropFractionZeros(std::string(buffer, written.ptr), '.');
  }
  return parseBcd(text, '.');
}

}  // namespace db
