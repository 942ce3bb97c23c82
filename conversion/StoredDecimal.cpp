#include "conversion/StoredDecimal.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace conversion {

namespace {

// The decimal digits of |value| with 15 significant digits, and the power of ten of the last.
struct TDecimal {
  bool negative = false;
  std::string digits;  // no leading zeros
  int lastPower = 0;
};

TDecimal Decompose(double value) {
  TDecimal decimal;
  char text[64];
  std::snprintf(text, sizeof text, "%.14e", value);  // d.dddddddddddddde±x: 15 digits
  const char* p = text;
  if (*p == '-') decimal.negative = true, ++p;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') decimal.digits += *p;
  const int exponent = std::atoi(p + 1);
  decimal.lastPower = exponent - int(decimal.digits.size()) + 1;
  return decimal;
}

}  // namespace

double StoredDecimal(double value, int scale) {
  if (!std::isfinite(value) || value == 0) return value;
  TDecimal decimal = Decompose(value);
  const int drop = -scale - decimal.lastPower;  // digits below the scale
  if (drop > 0) {
    if (drop > int(decimal.digits.size())) return 0;
    const bool up = decimal.digits[decimal.digits.size() - size_t(drop)] >= '5';
    decimal.digits.resize(decimal.digits.size() - size_t(drop));
    decimal.lastPower += drop;
    // Carry the rounding up through the kept digits.
    if (up) {
      int i = int(decimal.digits.size()) - 1;
      for (; i >= 0 && decimal.digits[size_t(i)] == '9'; --i) decimal.digits[size_t(i)] = '0';
      if (i >= 0)
        ++decimal.digits[size_t(i)];
      else
        decimal.digits.insert(decimal.digits.begin(), '1');
    }
    if (decimal.digits.empty()) return 0;
  }
  const std::string text =
      (decimal.negative ? "-" : "") + decimal.digits + "e" + std::to_string(decimal.lastPower);
  return std::strtod(text.c_str(), nullptr);
}

}  // namespace conversion
