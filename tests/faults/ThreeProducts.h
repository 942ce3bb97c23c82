#pragma once
// The conversion on the small host database with three products chosen, ready to apply:
// A1 (family 10.1) to tax 3, A3 (20.1) to 3, A8 (10.2) to 2, applied in that order, each
// writing its product row, then a price and a family price in each of the three regions
// (statements 1-7, 8-14 and 15-21).
#include "tests/support/ConversionFixture.h"

namespace faults {

struct TChoice {
  int Product, TableTax;
};
inline constexpr TChoice kChosen[] = {{1, 3}, {3, 3}, {8, 2}};

class ThreeProductsTest : public convtest::ConversionTest {
 protected:
  void SetUp() override;
  // Seen from a second connection: the three products, their prices and their families'
  // prices are as the fixture made them.
  void ExpectNothingCommitted();
};

}  // namespace faults
