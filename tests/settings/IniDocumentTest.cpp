/*
 * Exercises TIniDocument through its public calls: text from FromText is queried by section and
 * key, changed with Write calls, and compared byte for byte with what ToText gives. A
 * parameterised case also saves to disk and loads the file back, which must give an equal document
 * and the same text.
 */
#include <gtest/gtest.h>

#include "settings/IniDocument.h"
#include "settings/SettingsError.h"
#include "tests/settings/SettingsTestSupport.h"

namespace {

using settings::ESettingsError;
using settings::TIniDocument;

// The default comes back both when the section exists but the key does not (Height gives -7) and
// when the section is absent (NONE gives 3).
TEST(IniDocumentTest, NamesIgnoreCaseAndValuesLoseSurroundingBlanks) {
  TIniDocument document = TIniDocument::FromText("[Form_W]\n  width =  42 \n");
  EXPECT_TRUE(document.SectionExists("FORM_W"));
  EXPECT_EQ(document.ReadString("form_w", "WIDTH"), "42");
  EXPECT_EQ(document.ReadInteger("FORM_W", "Width", 0), 42);
  EXPECT_EQ(document.ReadInteger("FORM_W", "Height", -7), -7);
  EXPECT_EQ(document.ReadInteger("NONE", "Width", 3), 3);
}

// The expected text shows three rules: width keeps its own spelling with the new value, New goes
// after S's last key but before its blank line, and the missing U is appended at the end after a
// blank line.
TEST(IniDocumentTest, WritingUpdatesInPlaceAndKeepsTheKeysSpelling) {
  TIniDocument document = TIniDocument::FromText("[S]\nwidth=1\n; note\nother=x\n\n[T]\n");
  document.WriteInteger("s", "WIDTH", 5);
  document.WriteString("S", "New", "v");
  document.WriteString("U", "k", "1");
  EXPECT_EQ(document.ToText(), "[S]\nwidth=5\n; note\nother=x\nNew=v\n\n[T]\n\n[U]\nk=1\n");
}

TEST(IniDocumentTest, KeepsWindowsLineBreaksAndDropsTheByteOrderMark) {
  // The appended b=2 ends in CRLF like the file's other lines, and the byte-order mark is not
  // written back.
  TIniDocument document = TIniDocument::FromText("\xEF\xBB\xBF[S]\r\na=1\r\n");
  document.WriteInteger("S", "b", 2);
  EXPECT_EQ(document.ToText(), "[S]\r\na=1\r\nb=2\r\n");
}

TEST(IniDocumentTest, AcceptsUtf8TextAndRefusesBinary) {
  EXPECT_EQ(TIniDocument::FromText("[S]\nname=Pão de Ló\n").ReadString("S", "name"), "Pão de Ló");
  // The length constructor keeps the embedded NUL, which a plain literal would cut short; each of
  // these inputs must throw, and the failing input is printed.
  for (std::string bad :
       {std::string("a\0b", 3), std::string("\xc0\xaf"), std::string("\xed\xa0\x80"),
        std::string("\xf4\x90\x80\x80"), std::string("\xe2\x82"), std::string("\x1b[0m")})
    EXPECT_THROW(TIniDocument::FromText(bad), ESettingsError) << bad;
}

// Files whose lines a save would have changed: a CR inside a line was written back as a line
// break, a second byte-order mark was kept on the first line and dropped by the next read.
struct LineBreakCase {
  const char* label;
  std::string text;
  std::string saved;  // what a save writes
};

class IniLineBreakTest : public testing::TestWithParam<LineBreakCase> {};

TEST_P(IniLineBreakTest, SurvivesASaveAndARead) {
  TIniDocument document = TIniDocument::FromText(GetParam().text);
  EXPECT_TRUE(document.SectionExists("FORM_W"));
  EXPECT_EQ(document.ReadInteger("FORM_W", "Width", 0), 1);
  EXPECT_EQ(document.ReadInteger("FORM_W", "Height", 0), 2);
  EXPECT_EQ(document.ToText(), GetParam().saved);

  std::string path = settingstest::NewFolder("ini") + "/morvel.ini";
  document.SaveToFile(path);
  TIniDocument read = TIniDocument::LoadFromFile(path);
  EXPECT_EQ(read, document);
  EXPECT_EQ(read.ToText(), GetParam().saved);
}

// In each case the saved text ends every line with the first line's break; the last case also
// loses both marks and gains a final break.
INSTANTIATE_TEST_SUITE_P(
    Files, IniLineBreakTest,
    testing::Values(LineBreakCase{"BareCarriageReturns", "[FORM_W]\rWidth=1\rHeight=2\r",
                                  "[FORM_W]\rWidth=1\rHeight=2\r"},
                    LineBreakCase{"CarriageReturnsBeforeCrLf",
                                  "[FORM_W]\nWidth=1\r\r\nHeight=2\r\r\n",
                                  "[FORM_W]\nWidth=1\n\nHeight=2\n\n"},
                    LineBreakCase{"MixedBreaks", "[FORM_W]\r\nWidth=1\rHeight=2\n",
                                  "[FORM_W]\r\nWidth=1\r\nHeight=2\r\n"},
                    LineBreakCase{"TwoByteOrderMarks",
                                  "\xEF\xBB\xBF\xEF\xBB\xBF[FORM_W]\nWidth=1\nHeight=2",
                                  "[FORM_W]\nWidth=1\nHeight=2\n"}),
    [](const testing::TestParamInfo<LineBreakCase>& info) { return info.param.label; });

}  // namespace
