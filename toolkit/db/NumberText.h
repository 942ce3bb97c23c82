#pragma once
// The text forms of numbers under the module's format settings (FormatSettings()).
#include <cstdint>
#include <string>

namespace db {

// Shortest general form with up to 15 significant digits and the module's decimal separator.
std::string FloatToStr(double value);
// Reads a floating-point number written with the module's decimal separator; surrounding
// blanks are allowed. Raises EConvertError.
double StrToFloat(const std::string& text);
// Decimal integers; surrounding blanks are allowed. Raise EConvertError (also on overflow).
int32_t StrToInt(const std::string& text);
int64_t StrToInt64(const std::string& text);

}  // namespace db
