/*
 * Converts doubles and integers to and from text, using the decimal separator from
 * FormatSettings() in both directions. Writing goes through std::to_chars and reshapes its
 * exponent. Reading checks the grammar by hand, rewrites the text with '.' as the point and hands
 * it to std::from_chars, which ignores the locale.
 */
#include "toolkit/db/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <system_error>

#include "toolkit/db/DBTypes.h"
#include "toolkit/db/FormatSettings.h"
#include "toolkit/db/TextUtils.h"

namespace db {

std::string FloatToStr(double value) { return FloatToGeneral(value, 15); }

std::string FloatToGeneral(double value, int significantDigits) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";  // also -0
  char buffer[64];
  // The general format with a precision behaves like printf's %g and drops trailing zeros: with 15
  // digits, 1e20 gives "1e+20" and 0.00001 gives "1e-05", which are written below as "1E20" and
  // "1E-5".
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                                 significantDigits);
  std::string raw(buffer, ec == std::errc() ? end : buffer);
  std::string result;
  size_t e = raw.find('e');
  std::string mantissa = raw.substr(0, e);
  // With a comma as separator, "1.5" becomes "1,5".
  for (char c : mantissa) result += c == '.' ? FormatSettings().DecimalSeparator : c;
  if (e != std::string::npos) {
    // "1e+15" is written "1E15", "1e-05" is written "1E-5".
    int exponent = std::atoi(raw.c_str() + e + 1);
    result += "E" + std::to_string(exponent);
  }
  return result;
}

// "1.500" becomes "1.5" and "2.000" becomes "2"; a text without the separator, such as "100",
// keeps its zeros.
std::string DropFractionZeros(std::string text, char separator) {
  const auto point = text.find(separator);
  if (point == std::string::npos) return text;
  while (text.back() == '0') text.pop_back();
  if (text.back() == separator) text.pop_back();
  return text;
}

double StrToFloat(const std::string& text) {
  std::string_view s = TrimWhiteSpace(text);
  const char sep = FormatSettings().DecimalSeparator;
  std::string plain;  // the text with '.' as the point, checked character by character
  size_t pos = 0;
  // A '+' is dropped because from_chars accepts only '-'.
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    if (s[pos] == '-') plain += '-';
    ++pos;
  }
  size_t digits = 0;
  for (; pos < s.size() && s[pos] >= '0' && s[pos] <= '9'; ++pos, ++digits) plain += s[pos];
  if (pos < s.size() && s[pos] == sep) {
    plain += '.';
    for (++pos; pos < s.size() && s[pos] >= '0' && s[pos] <= '9'; ++pos, ++digits) plain += s[pos];
  }
  // One digit on either side of the separator is enough, so with ',' both "5," and ",5" pass, but
  // "," alone fails.
  if (digits == 0) RaiseNotValid(text, "floating point value");
  if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
    plain += 'e';
    ++pos;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) plain += s[pos++];
    size_t start = pos;
    for (; pos < s.size() && s[pos] >= '0' && s[pos] <= '9'; ++pos) plain += s[pos];
    // An exponent mark needs digits after it, so "1e" and "1e+" are rejected.
    if (pos == start) RaiseNotValid(text, "floating point value");
  }
  if (pos != s.size()) RaiseNotValid(text, "floating point value");
  double value = 0;
  auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  // A value beyond the double range, such as 1e999, is rejected here.
  if (ec != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value))
    RaiseNotValid(text, "floating point value");
  return value;
}

bool TryStrToInt64(const std::string& text, int64_t& value) {
  std::string_view s = TrimWhiteSpace(text);
  // One leading '+' is stripped because from_chars does not take it; "++5", "+-5" and a lone "-"
  // are rejected, while "-5" reaches from_chars with its sign. Overflow or trailing characters
  // return false and leave value untouched.
  bool plus = !s.empty() && s.front() == '+';
  if (plus) s.remove_prefix(1);
  if (s.empty() || s.front() == '+' || (s.front() == '-' && (plus || s.size() == 1))) return false;
  int64_t read = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), read);
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  value = read;
  return true;
}

bool TryStrToInt(const std::string& text, int32_t& value) {
  int64_t wide = 0;
  if (!TryStrToInt64(text, wide) || wide < std::numeric_limits<int32_t>::min() ||
      wide > std::numeric_limits<int32_t>::max())
    return false;
  value = int32_t(wide);
  return true;
}

int64_t StrToInt64(const std::string& text) {
  int64_t value = 0;
  if (!TryStrToInt64(text, value)) RaiseNotValid(text, "integer value");
  return value;
}

int32_t StrToInt(const std::string& text) {
  int32_t value = 0;
  if (!TryStrToInt(text, value)) RaiseNotValid(text, "integer value");
  return value;
}

}  // namespace db
