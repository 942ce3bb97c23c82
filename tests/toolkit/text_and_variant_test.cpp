/*
 * Tests the helpers beneath the table: UTF-8 cutting, length and upper-casing; Variant conversion
 * with VarAsType and VarToInt; packed decimal TBcdRecord values with their text and double forms;
 * and date-time conversions to and from native forms. Each parameterized table pairs an input with
 * the output expected.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include "toolkit/db/Bcd.h"
#include "toolkit/db/FieldClasses.h"
#include "toolkit/db/TextUtils.h"
#include "toolkit/db/VariantConvert.h"

using namespace db;

// maxChars counts characters, not bytes.
struct CutCase {
  const char* text;
  size_t maxChars;
  const char* expected;
};

class Utf8Cut : public testing::TestWithParam<CutCase> {};

TEST_P(Utf8Cut, KeepsWholeCharacters) {
  const CutCase& c = GetParam();
  EXPECT_EQ(Utf8CutToChars(c.text, c.maxChars), c.expected);
}

// "a😀b" cut to 2 keeps the whole four-byte emoji, so the result is 5 bytes long.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8Cut,
                         testing::Values(CutCase{"Pão de Ló", 5, "Pão d"},
                                         CutCase{"Pão de Ló", 9, "Pão de Ló"},
                                         CutCase{"Pão de Ló", 40, "Pão de Ló"},
                                         CutCase{"ãé", 1, "ã"}, CutCase{"a😀b", 2, "a😀"},
                                         CutCase{"", 3, ""}));

// Only characters whose bytes all fit are kept, so a limit of 3 on a single four-byte emoji leaves
// nothing.
TEST(Utf8, CutToBytesNeverSplitsACharacter) {
  EXPECT_EQ(Utf8CutToBytes("Pão", 2), "P");  // "ã" takes bytes 2 and 3
  EXPECT_EQ(Utf8CutToBytes("Pão", 3), "Pã");
  EXPECT_EQ(Utf8CutToBytes("😀", 3), "");
  EXPECT_EQ(Utf8Length("Pão de Ló"), 9u);
}

// Upper-casing reaches accented Latin letters beyond ASCII. An invalid byte is passed through, not
// dropped and not an error.
TEST(Utf8, UpperCaseCoversAccentedLetters) {
  EXPECT_EQ(Utf8UpperCase("pão de ló"), "PÃO DE LÓ");
  EXPECT_EQ(Utf8UpperCase("çãõéêíúàÿ"), "ÇÃÕÉÊÍÚÀŸ");
  EXPECT_EQ(Utf8UpperCase("ąłž"), "ĄŁŽ");
  EXPECT_EQ(Utf8UpperCase("abc\xff"), "ABC\xff");  // a stray byte stays as it is
}

struct ConvertCase {
  Variant value;
  TVarType to;
  Variant expected;
};

class VariantConversion : public testing::TestWithParam<ConvertCase> {};

TEST_P(VariantConversion, GivesTheTargetKind) {
  const ConvertCase& c = GetParam();
  EXPECT_EQ(VarAsType(c.value, c.to), c.expected);
}

// 2.5 gives 2 and 3.5 gives 4, so halves go to the even neighbour. Spaces around a number are
// ignored. Null converts to null instead of failing, and a currency of 12345 prints as 1.2345.
INSTANTIATE_TEST_SUITE_P(
    Cases, VariantConversion,
    testing::Values(
        ConvertCase{Variant("23"), TVarType::Integer, Variant(int32_t{23})},
        ConvertCase{Variant(" 23 "), TVarType::Integer, Variant(int32_t{23})},
        ConvertCase{Variant(int32_t{23}), TVarType::String, Variant("23")},
        ConvertCase{Variant(2.5), TVarType::Integer, Variant(int32_t{2})},  // half to even
        ConvertCase{Variant(3.5), TVarType::Integer, Variant(int32_t{4})},
        ConvertCase{Variant(int16_t{7}), TVarType::Double, Variant(7.0)},
        ConvertCase{Variant("1.25"), TVarType::Double, Variant(1.25)},
        ConvertCase{Variant(1.25), TVarType::String, Variant("1.25")},
        ConvertCase{Variant(TCurrency{12345}), TVarType::String, Variant("1.2345")},
        ConvertCase{Variant(true), TVarType::String, Variant("True")},
        ConvertCase{Variant::Null(), TVarType::Integer, Variant::Null()},
        ConvertCase{Variant(int32_t{70000}), TVarType::Integer, Variant(int32_t{70000})}));

// Text that is not a number, 70000 into a smallint, null to int and a double past the 32-bit range
// all raise EConvertError. Empty reads as 0, unlike Null.
TEST(VariantConversion, FailuresRaiseConvertErrors) {
  EXPECT_THROW(VarAsType(Variant("abc"), TVarType::Integer), EConvertError);
  EXPECT_THROW(VarAsType(Variant(int32_t{70000}), TVarType::SmallInt), EConvertError);
  EXPECT_THROW(VarToInt(Variant::Null()), EConvertError);
  EXPECT_THROW(VarToInt(Variant(5e12)), EConvertError);
  EXPECT_EQ(VarToInt(Variant::Empty()), 0);
}

// Each text comes back unchanged, including a 24-digit value and a negative fraction.
// DoubleToBcd(0.1) prints as "0.1", not a long binary expansion.
TEST(PackedDecimal, RoundTripsThroughText) {
  for (const char* text : {"0", "123.45", "-0.5", "1000", "99999999999999999999.0001"}) {
    SCOPED_TRACE(text);
    const TBcdRecord bcd = StrToBcd(text);
    EXPECT_EQ(BcdToStr(bcd), std::string(text));
  }
  EXPECT_DOUBLE_EQ(BcdToDouble(StrToBcd("-12.75")), -12.75);
  EXPECT_EQ(BcdToStr(DoubleToBcd(0.1)), "0.1");
  EXPECT_THROW(StrToBcd("12a"), EConvertError);
}

struct RecordCase {
  TBcdRecord record;
  bool valid;
  std::string text;  // BcdToStr, which writes every record
};

// Copies the given bytes to the start of Digits after setting precision and the sign-and-places
// byte.
TBcdRecord Record(int precision, int signAndPlaces, std::initializer_list<uint8_t> bytes) {
  TBcdRecord bcd;
  bcd.Precision = uint8_t(precision);
  bcd.SignAndPlaces = uint8_t(signAndPlaces);
  std::copy(bytes.begin(), bytes.end(), bcd.Digits);
  return bcd;
}

// UnpackBcd tells whether a record is well formed, yet BcdToStr still prints the records it
// rejects, such as a precision past the limit. Only valid records must pack back into the same
// bytes.
TEST(PackedDecimal, UnpackTellsValidRecordsAndReadsAnyRecord) {
  for (const RecordCase& c :
       {RecordCase{Record(3, 0x81, {0x12, 0x50}), true, "-12.5"},
        RecordCase{Record(4, 4, {0x50, 0x00}), true, "0.5"},
        RecordCase{Record(0, 0, {}), false, "0"},
        RecordCase{Record(2, 5, {0x12}), false, "0.12"},  // places cut
        RecordCase{Record(2, 0, {0x1A}), false, "10"},    // nibble mod 10
        RecordCase{Record(70, 0, {0x90}), false, "9" + std::string(63, '0')}}) {
    TBcdDigits digits;
    EXPECT_EQ(UnpackBcd(c.record, digits), c.valid) << c.text;
    EXPECT_EQ(BcdToStr(c.record), c.text);
    if (c.valid) {
      EXPECT_EQ(PackBcd(digits), c.record) << c.text;
    }
  }
}

TEST(NativeDates, RoundTripThroughTheRecordForms) {
  const TDateTime noon = 45000.5;  // 15 March 2023, 12:00
  EXPECT_EQ(DateToDayNumber(0), 693594);
  EXPECT_EQ(TimeToMilliseconds(noon), 43200000);
  EXPECT_DOUBLE_EQ(NativeToDateTime(DateTimeToNative(noon)), noon);
  EXPECT_DOUBLE_EQ(NativeToDateTime(DateTimeToNative(-1.25)), -1.25);
  EXPECT_DOUBLE_EQ(DayNumberToDate(DateToDayNumber(noon)), 45000);
}
