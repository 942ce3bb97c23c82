#pragma once
// What a decimal column keeps of a double-precision result: the 15 significant digits a
// server takes from a double, rounded half away from zero to the column's scale.
namespace conversion {

double StoredDecimal(double value, int scale);

}  // namespace conversion
