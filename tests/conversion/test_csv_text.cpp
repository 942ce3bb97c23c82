// The CSV dialect the conversion writes for people and reads back (plans, records).
#include <gtest/gtest.h>

#include "conversion/CsvText.h"

namespace conversion {
namespace {

TEST(CsvText, WrittenFieldsReadBackTheSame) {
  // The fields cover the separator, a quote, a line break, a leading minus, a formula, an
  // apostrophe and an empty cell, each of which must survive writing and reading back.
  const std::vector<std::string> fields = {"plain", "a;b",   "say \"hi\"", "two\r\nlines",
                                           "-12",   "=SUM(A1)", "'quoted", ""};
  std::vector<std::string> written;
  for (const std::string& field : fields) written.push_back(CsvTextCell(field));
  // The text opens with the byte order mark, which reading must drop rather than keep in the first
  // field.
  const std::string text = std::string(kCsvByteOrderMark) + CsvLine(written) + CsvLine({"x"});
  const std::vector<TCsvLine> lines = ReadCsvLines(text);
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_EQ(lines[0].Fields.size(), fields.size());
  for (size_t i = 0; i < fields.size(); ++i)
    EXPECT_EQ(CsvCellText(lines[0].Fields[i]), fields[i]) << i;
  EXPECT_EQ(lines[1].Number, 3);  // the quoted line break counts as a line of the file
}

TEST(CsvText, ReadsWithoutMarkWithBareLineFeedsAndSkipsBlankLines) {
  const std::vector<TCsvLine> lines = ReadCsvLines("a;b\n\nc;\n;d");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].Fields, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(lines[1].Number, 3);
  EXPECT_EQ(lines[1].Fields, (std::vector<std::string>{"c", ""}));
  EXPECT_EQ(lines[2].Fields, (std::vector<std::string>{"", "d"}));
}

TEST(CsvText, AnUnclosedQuoteNamesItsLine) {
  try {
    ReadCsvLines("a\n\"b;c\n");
    FAIL();
  } catch (const ECsvError& error) {
    EXPECT_EQ(error.Line(), 2);
  }
}

TEST(CsvText, NumbersRoundTripExactlyWithADecimalComma) {
  // 0.1 + 0.2 and 1e-7 only read back to the same double when the written text carries every digit
  // needed, hence exact equality.
  for (const double value : {0.0, 1.23, -4.5, 0.1 + 0.2, 1234567.891, 1e-7}) {
    const std::string text = CsvNumber(value);
    EXPECT_EQ(text.find('.'), std::string::npos) << text;
    EXPECT_EQ(CsvReadNumber(text, 1), value) << text;
  }
  EXPECT_EQ(CsvNumber(1.23), "1,23");
  // Reading trims spaces and also takes a decimal point; an empty cell gives no value rather than
  // an error.
  EXPECT_EQ(CsvReadNumber(" 2.5 ", 1), 2.5);
  EXPECT_EQ(CsvReadNumber("", 1), std::nullopt);
  // Several commas, letters, a thousands separator and trailing characters are each refused with
  // an error.
  for (const std::string bad : {"1,2,3", "abc", "1.000,5", "12x"})
    EXPECT_THROW(CsvReadNumber(bad, 7), ECsvError) << bad;
}

}  // namespace
}  // namespace conversion
