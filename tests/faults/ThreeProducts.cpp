/*
 * SetUp builds the base conversion fixture, loads the products and makes the three kChosen
 * choices, in that order, since choices need the loaded list. ExpectNothingCommitted checks the
 * fixture's original taxes and prices in regions 1 to 3.
 */
#include "tests/faults/ThreeProducts.h"

namespace faults {

void ThreeProductsTest::SetUp() {
  ConversionTest::SetUp();
  engine->LoadProducts();
  for (const TChoice& choice : kChosen) Choose(choice.Product, choice.TableTax);
}

void ThreeProductsTest::ExpectNothingCommitted() {
  EXPECT_EQ(ProductTaxes(1), "2/1/1");
  EXPECT_EQ(ProductTaxes(3), "2/1/1");
  EXPECT_EQ(ProductTaxes(8), "3/3/3");
  for (int region = 1; region <= 3; ++region) {
    for (const TChoice& choice : kChosen)
      EXPECT_DOUBLE_EQ(ProductPrice(choice.Product, region), 100) << "product " << choice.Product;
    EXPECT_DOUBLE_EQ(FamilyPrice(10, 1, region), 50);
    EXPECT_DOUBLE_EQ(FamilyPrice(20, 1, region), 50);
    EXPECT_DOUBLE_EQ(FamilyPrice(10, 2, region), 50);
  }
}

}  // namespace faults
