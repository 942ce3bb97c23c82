// The record file's text: written and read back the same, refused when it is not a record.
#include <gtest/gtest.h>

#include "conversion/ConversionRecord.h"

namespace conversion {
namespace {

// Chosen to test the text format: a name with quotes and a semicolon, a user code with a leading
// minus, a null middle tax, prices with many digits, and a second product without prices.
TConversionRecord Sample() {
  TConversionRecord record;
  record.Time = "2026-12-13 10:00:00";
  record.User = "ana";
  record.Database = "DRIVER=PostgreSQL Unicode; DATABASE=loja";
  record.NetPricesKept = true;
  TRecordedProduct product;
  product.Code = 7;
  product.UserCode = "-12";
  product.Name = "Vinho \"Tinto\"; 0,75 l";
  product.TaxesBefore = {2, std::nullopt, 1};
  product.TaxesAfter = {3, std::nullopt, 1};
  // 0.1 + 0.2 is not the double 0.3, so it reads back equal only if the text keeps every digit.
  product.Prices = {{1, 12.3457, 11.2345}, {3, 0.1 + 0.2, 1e-4}};
  record.Products = {product, product};
  record.Products[1].Code = 8;
  record.Products[1].Prices.clear();
  record.Families = {{10, 1, {2, 50, 46.0177}}};
  return record;
}

TEST(RecordText, ReadsBackWhatWasWritten) {
  const TConversionRecord written = Sample();
  const TConversionRecord read = ReadRecordText(RecordText(written), "r.csv");
  EXPECT_EQ(read.Time, written.Time);
  EXPECT_EQ(read.User, written.User);
  EXPECT_EQ(read.Database, written.Database);
  EXPECT_TRUE(read.NetPricesKept);
  ASSERT_EQ(read.Products.size(), 2u);
  const TRecordedProduct& product = read.Products[0];
  EXPECT_EQ(product.UserCode, "-12");
  EXPECT_EQ(product.Name, written.Products[0].Name);
  EXPECT_EQ(product.TaxesBefore, written.Products[0].TaxesBefore);
  EXPECT_EQ(product.TaxesAfter, written.Products[0].TaxesAfter);
  ASSERT_EQ(product.Prices.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(product.Prices[i].Region, written.Products[0].Prices[i].Region);
    // Plain equality on doubles: writing and reading back must give the same value, not a near
    // one.
    EXPECT_EQ(product.Prices[i].Before, written.Products[0].Prices[i].Before);  // exactly
    EXPECT_EQ(product.Prices[i].After, written.Products[0].Prices[i].After);
  }
  EXPECT_TRUE(read.Products[1].Prices.empty());
  ASSERT_EQ(read.Families.size(), 1u);
  EXPECT_EQ(read.Families[0].Price.After, 46.0177);
}

TEST(RecordText, RefusesWhatIsNotARecordNamingTheLine) {
  const std::string good = RecordText(Sample());
  EXPECT_FALSE(IsRecordText("Cód. Artigo;Novo IVA Mesa\r\n"));
  EXPECT_TRUE(IsRecordText(good));
  std::string priceAlone = good;
  // Changes the first product line's tag, so the price lines after it belong to no product line.
  priceAlone.replace(priceAlone.find("Artigo;7;"), 8, "Outro;7;");
  std::string badNumber = good;
  // Prices are written with a comma as decimal separator; a letter inside makes the number
  // unreadable.
  badNumber.replace(badNumber.find("12,3457"), 7, "12,3x57");
  // A header alone, an orphan price line and a bad number: each must throw ERecordError naming the
  // file and the line.
  for (const std::string& text : {std::string("Registo de conversão;1\r\n"), priceAlone, badNumber})
    try {
      ReadRecordText(text, "r.csv");
      ADD_FAILURE() << text;
    } catch (const ERecordError& error) {
      EXPECT_NE(std::string(error.what()).find("r.csv"), std::string::npos);
      EXPECT_NE(std::string(error.what()).find("linha"), std::string::npos) << error.what();
    }
}

TEST(RecordText, TheDatabaseIsNamedWithoutItsPassword) {
  // Password entries go whatever their case; the rest are joined with "; ", and a single string
  // holding several ';'-separated entries is split first.
  EXPECT_EQ(DatabaseText({"DRIVER=SQLite3", "Database=/srv/loja.db", "PWD=segredo"}),
            "DRIVER=SQLite3; Database=/srv/loja.db");
  EXPECT_EQ(DatabaseText({"DSN=loja;UID=ana;pwd=segredo;Password=x"}), "DSN=loja; UID=ana");
}

}  // namespace
}  // namespace conversion
