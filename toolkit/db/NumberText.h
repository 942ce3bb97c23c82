#pragma once
// The text forms of numbers under the module's format settings (FormatSettings()).
#include <cstdint>
#include <string>

namespace db {

// Shortest general form with up to 15 significant digits and the module's decimal separator.
std::string FloatToStr(double value);
// The same with up to significantDigits digits; an exponent is written "E15", "E-5".
std::string FloatToGeneral(double value, int significantDigits);
// A number's text without trailing zeros after the separator, nor the separator left bare.
std::string DropFractionZeros(std::string text, char separator);
// Reads a floating-point number written with the module's decimal separator; surrounding
// blanks are allowed. Raises EConvertError.
double StrToFloat(const std::string& text);
// Decimal integers with an optional sign; surrounding blanks are allowed. Raise
// EConvertError (also on overflow).
int32_t StrToInt(const std::string& text);
int64_t StrToInt64(const std::string& text);
// The same reading, false (value untouched) where those raise; command lines read their
// whole numbers with it too.
bool TryStrToInt(const std::string& text, int32_t& value);
bool TryStrToInt64(const std::string& text, int64_t& value);

}  // namespace db
