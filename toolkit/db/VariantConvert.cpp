/*
 * Converts dynamic values to plain types along a shared path. Empty gives the target's zero. Text
 * kinds (String, and WideString through UTF-8) are parsed by the module's text parsers. Numeric
 * kinds pass through a double from numericValue before rounding and range checks. A kind a
 * conversion cannot take, or a result out of range, ends in cannotConvert's EConvertError, which
 * names both kinds. VarAsType dispatches on the target kind to the VarTo functions, and the
 * currency helpers keep the fixed scale of 10000.
 */
#include "toolkit/db/VariantConvert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "toolkit/db/Bcd.h"
#include "toolkit/db/DateUtils.h"
#include "toolkit/db/FormatSettings.h"
#include "toolkit/db/NumberText.h"
#include "toolkit/db/TextUtils.h"

namespace db {
namespace {

[[noreturn]] void cannotConvert(const Variant& value, TVarType to) {
  throw EConvertError("Could not convert variant of type (" + VarTypeName(value.VarType()) +
                      ") into type (" + VarTypeName(to) + ")");
}

int64_t roundToInt64(double value, const Variant& source) {
  // nearbyint uses the current rounding mode, ties to even by default: 2.5 gives 2.
  const double rounded = std::nearbyint(value);
  // The bounds are ±2^63; 2^63 itself does not fit int64_t, and the check comes before the cast.
  if (!std::isfinite(rounded) || rounded < -9.2233720368547758e18 ||
      rounded >= 9.2233720368547758e18)
    cannotConvert(source, TVarType::Int64);
  return static_cast<int64_t>(rounded);
}

// Integer value of an integral or floating kind; false for the other kinds.
bool numericValue(const Variant& value, double& out) {
  return std::visit(
      [&out](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, int16_t> || std::is_same_v<T, int32_t> ||
                      std::is_same_v<T, uint16_t> || std::is_same_v<T, uint8_t> ||
                      std::is_same_v<T, int64_t> || std::is_same_v<T, float> ||
                      std::is_same_v<T, double>) {
          out = static_cast<double>(v);
          return true;
        } else if constexpr (std::is_same_v<T, bool>) {
          out = v ? -1 : 0;  // the dynamic value's true is -1
          return true;
        } else if constexpr (std::is_same_v<T, TCurrency>) {
          out = CurrToFloat(v);
          return true;
        } else if constexpr (std::is_same_v<T, TVarDate>) {
          out = v.Value;
          return true;
        } else if constexpr (std::is_same_v<T, TBcdRecord>) {
          out = BcdToDouble(v);
          return true;
        } else {
          return false;
        }
      },
      value.Raw());
}

// Text kinds as UTF-8; false for the other kinds.
bool textValue(const Variant& value, std::string& out) {
  if (value.VarType() == TVarType::String) {
    out = value.Get<std::string>();
    return true;
  }
  if (value.VarType() == TVarType::WideString) {
    out = Utf16ToUtf8(value.Get<std::u16string>());
    return true;
  }
  return false;
}

}  // namespace

std::string VarTypeName(TVarType type) {
  static const char* const names[] = {"Null", "Empty",   "Smallint", "Integer", "Word",
                                      "Byte", "Int64",   "Single",   "Double",  "Currency",
                                      "Date", "Boolean", "String",   "OleStr",  "FMTBcd"};
  // Indexed by the kind's enum value, so the names follow the enum's order.
  return names[static_cast<int>(type)];
}

std::string VarToStr(const Variant& value) {
  std::string text;
  if (textValue(value, text)) return text;
  switch (value.VarType()) {
    case TVarType::Null:
    case TVarType::Empty: return "";
    case TVarType::Single: return FloatToStr(value.Get<float>());
    case TVarType::Double: return FloatToStr(value.Get<double>());
    case TVarType::Currency: return CurrToStr(value.Get<TCurrency>());
    case TVarType::Date: return DateTimeToStr(value.Get<TVarDate>().Value);
    case TVarType::Boolean: return value.Get<bool>() ? "True" : "False";
    case TVarType::Bcd: return BcdToStr(value.Get<TBcdRecord>());
    case TVarType::Int64: return std::to_string(value.Get<int64_t>());
    default: break;
  }
  // Only the narrow integral kinds (SmallInt, Integer, Word, Byte) get this far, and VarToInt64
  // widens them for printing.
  return std::to_string(VarToInt64(value));
}

int64_t VarToInt64(const Variant& value) {
  // Empty gives 0 before any parsing; null falls through to numericValue, which refuses it, so it
  // raises.
  if (value.IsEmpty()) return 0;
  // Int64 returns directly, which keeps values beyond a double's 53 bits exact.
  if (value.VarType() == TVarType::Int64) return value.Get<int64_t>();
  std::string text;
  if (textValue(value, text)) {
    try {
      return StrToInt64(text);
    } catch (const EConvertError&) {
      return roundToInt64(StrToFloat(text), value);  // "12.0" reads as 12
    }
  }
  double number = 0;
  if (!numericValue(value, number)) cannotConvert(value, TVarType::Int64);
  return roundToInt64(number, value);
}

int32_t VarToInt(const Variant& value) {
  const int64_t wide = VarToInt64(value);
  // The range is checked on the 64-bit result, so 3e9 raises and names Integer instead of
  // wrapping.
  if (wide < std::numeric_limits<int32_t>::min() || wide > std::numeric_limits<int32_t>::max())
    cannotConvert(value, TVarType::Integer);
  return static_cast<int32_t>(wide);
}

double VarToFloat(const Variant& value) {
  if (value.IsEmpty()) return 0;
  std::string text;
  if (textValue(value, text)) return StrToFloat(text);
  double number = 0;
  if (!numericValue(value, number)) cannotConvert(value, TVarType::Double);
  return number;
}

TDateTime VarToDateTime(const Variant& value) {
  if (value.IsEmpty()) return 0;
  std::string text;
  if (textValue(value, text)) return StrToDateTime(text);
  double number = 0;
  // Boolean converts to numbers but is refused as a date.
  if (!numericValue(value, number) || value.VarType() == TVarType::Boolean)
    cannotConvert(value, TVarType::Date);
  return number;
}

bool VarToBool(const Variant& value) {
  if (value.IsEmpty()) return false;
  std::string text;
  if (textValue(value, text)) {
    const std::string trimmed = TrimRightSpaces(text);
    // "true" in any ASCII case, with trailing spaces ignored, reads as true; other text is parsed
    // as a number, and nonzero means true.
    if (SameName(trimmed, "True")) return true;
    if (SameName(trimmed, "False")) return false;
    return StrToFloat(text) != 0;
  }
  if (value.VarType() == TVarType::Boolean) return value.Get<bool>();
  double number = 0;
  // Dates are numeric but are refused as booleans.
  if (!numericValue(value, number) || value.VarType() == TVarType::Date)
    cannotConvert(value, TVarType::Boolean);
  return number != 0;
}

TCurrency VarToCurrency(const Variant& value) {
  if (value.VarType() == TVarType::Currency) return value.Get<TCurrency>();
  // Bcd goes through a double, so digits beyond double precision are rounded.
  if (value.VarType() == TVarType::Bcd) return FloatToCurr(BcdToDouble(value.Get<TBcdRecord>()));
  return FloatToCurr(VarToFloat(value));
}

TBcdRecord VarToBcd(const Variant& value) {
  if (value.VarType() == TVarType::Bcd) return value.Get<TBcdRecord>();
  std::string text;
  if (textValue(value, text)) return StrToBcd(text);
  // Currency goes through its text form, which keeps all four decimals without a double in
  // between.
  if (value.VarType() == TVarType::Currency) return StrToBcd(CurrToStr(value.Get<TCurrency>()));
  return DoubleToBcd(VarToFloat(value));
}

Variant VarAsType(const Variant& value, TVarType type) {
  // Null and empty come back unchanged for every target, so the Null and Empty cases below only
  // turn other kinds into null or empty.
  if (value.IsNullOrEmpty() || value.VarType() == type) return value;
  switch (type) {
    case TVarType::Null: return Variant::Null();
    case TVarType::Empty: return Variant::Empty();
    case TVarType::SmallInt: {
      const int32_t v = VarToInt(value);
      // Narrow kinds convert through int32 and check their own range: 40000 raises for SmallInt
      // but passes for Word.
      if (v < INT16_MIN || v > INT16_MAX) cannotConvert(value, type);
      return Variant(static_cast<int16_t>(v));
    }
    case TVarType::Integer: return Variant(VarToInt(value));
    case TVarType::Word: {
      const int32_t v = VarToInt(value);
      if (v < 0 || v > UINT16_MAX) cannotConvert(value, type);
      return Variant(static_cast<uint16_t>(v));
    }
    case TVarType::Byte: {
      const int32_t v = VarToInt(value);
      if (v < 0 || v > UINT8_MAX) cannotConvert(value, type);
      return Variant(static_cast<uint8_t>(v));
    }
    case TVarType::Int64: return Variant(VarToInt64(value));
    case TVarType::Single: return Variant(static_cast<float>(VarToFloat(value)));
    case TVarType::Double: return Variant(VarToFloat(value));
    case TVarType::Currency: return Variant(VarToCurrency(value));
    case TVarType::Date: return Variant::FromDateTime(VarToDateTime(value));
    case TVarType::Boolean: return Variant(VarToBool(value));
    case TVarType::String: return Variant(VarToStr(value));
    case TVarType::WideString: return Variant(Utf8ToUtf16(VarToStr(value)));
    case TVarType::Bcd: return Variant(VarToBcd(value));
  }
  // Reached only for a type value outside the enum's cases.
  cannotConvert(value, type);
}

std::string CurrToStr(TCurrency value) {
  const bool negative = value.Scaled < 0;
  // Subtracting in unsigned gives the magnitude without overflow, even for INT64_MIN.
  const uint64_t magnitude =
      negative ? 0 - static_cast<uint64_t>(value.Scaled) : static_cast<uint64_t>(value.Scaled);
  char fraction[8];
  // Example: Scaled -12345 gives magnitude 12345, fraction "2345" and, with a '.' separator,
  // "-1.2345".
  std::snprintf(fraction, sizeof fraction, "%04u", static_cast<unsigned>(magnitude % 10000));
  const char separator = FormatSettings().DecimalSeparator;
  std::string text =
      (negative ? "-" : "") + std::to_string(magnitude / 10000) + separator + fraction;
  return DropFractionZeros(text, separator);
}

TCurrency FloatToCurr(double value) {
  // The value is scaled before rounding: 1.23456 becomes 12346, that is 1.2346.
  const double scaled = std::nearbyint(value * 10000.0);
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2233720368547758e18)
    throw EConvertError(FloatToStr(value) + " is not a valid currency value");
  return TCurrency{static_cast<int64_t>(scaled)};
}

double CurrToFloat(TCurrency value) { return static_cast<double>(value.Scaled) / 10000.0; }
}  // namespace db
