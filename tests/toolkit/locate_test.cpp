/*
 * Checks Locate and Lookup on the default products along two paths: the table's own search, and
 * the dataset's generic walk over First and Next when a filter event is set. Every LocateCase runs
 * on both paths starting from record 2, so a miss shows as the cursor staying on code 2. Further
 * tests cover null fields, a miss at Eof, the integer key index after changes, and lookups that
 * neither move nor notify.
 */
#include <gtest/gtest.h>

#include "TestTables.h"

using namespace db;
using dbtest::DefaultProducts;
using dbtest::MakeProducts;

namespace {

struct LocateCase {
  const char* label;
  const char* keyFields;
  std::vector<Variant> keys;
  TLocateOptions options;
  int expectedCode;  // 0: no match
};

// The search runs either on the table's own rows or, with a filter event in place, through
// the dataset's generic walk over First and Next: both must give the same answers.
enum class Path { Direct, Walk };

class LocateRules : public testing::TestWithParam<std::tuple<Path, LocateCase>> {
 protected:
  void SetUp() override {
    MakeProducts(table_, DefaultProducts());
    if (std::get<0>(GetParam()) == Path::Walk) {
      // A filter that accepts every row changes no result, but it sends the search through the
      // generic walk.
      table_.OnFilterRecord = [](TDataSet&, bool& accept) { accept = true; };
      table_.SetFiltered(true);
    }
    // Starting on record 2 rather than record 1 makes a miss visible, since several cases match
    // row 1.
    table_.SetRecNo(2);
  }
  TMemTable table_;
};

TEST_P(LocateRules, FindsTheFirstMatchOrKeepsThePosition) {
  const LocateCase& c = std::get<1>(GetParam());
  int afterScroll = 0;
  table_.AfterScroll = [&](TDataSet&) { ++afterScroll; };
  const bool found = table_.Locate(c.keyFields, c.keys, c.options);
  EXPECT_EQ(found, c.expectedCode != 0);
  EXPECT_EQ(table_.FieldByName("CODE").AsInteger(), found ? c.expectedCode : 2);
  // A hit moves the cursor once and fires AfterScroll once; a miss fires nothing.
  EXPECT_EQ(afterScroll, found ? 1 : 0);
  EXPECT_FALSE(table_.Eof());
}

// Text comparison ignores trailing spaces on both sides, and with loCaseInsensitive it also folds
// accented capitals. A key is converted to the field's type, and a key that cannot convert misses
// instead of raising. An empty key list matches the first row.
const LocateCase kCases[] = {
    {"ExactText", "NAME", {Variant("ABD")}, 0, 2},
    {"CaseCounts", "NAME", {Variant("abc")}, 0, 0},
    {"CaseInsensitive", "NAME", {Variant("abc")}, loCaseInsensitive, 1},
    {"CaseInsensitiveAccents", "NAME", {Variant("pão de ló")}, loCaseInsensitive, 3},
    {"PartialKey", "NAME", {Variant("AB")}, loPartialKey, 1},
    {"PartialWithoutOptionMisses", "NAME", {Variant("AB")}, 0, 0},
    {"PartialAndCase", "NAME", {Variant("xy")}, loPartialKey | loCaseInsensitive, 4},
    {"TrailingSpacesOfTheField", "NAME", {Variant("XYZ")}, 0, 4},
    {"TrailingSpacesOfTheKey", "NAME", {Variant("ABC  ")}, 0, 1},
    {"TextKeyForIntegerField", "CODE", {Variant("3")}, 0, 3},
    {"UnconvertibleKeyMisses", "CODE", {Variant("abc")}, 0, 0},
    {"FieldNotConvertibleToKeyMisses", "NAME", {Variant(int32_t{1})}, 0, 0},
    {"IntegerKey", "code", {Variant(int32_t{4})}, 0, 4},
    {"SmallIntKey", "CODE", {Variant(int16_t{5})}, 0, 5},
    {"FloatKey", "PRICE", {Variant(3.5)}, 0, 3},
    {"NullKeyNeverMatches", "NAME", {Variant::Null()}, 0, 0},
    {"TwoKeys", "CODE;NAME", {Variant(int32_t{2}), Variant("ABD")}, 0, 2},
    {"TwoKeysOneWrong", "CODE; NAME", {Variant(int32_t{2}), Variant("ABC")}, 0, 0},
    {"NoKeyFieldsMatchTheFirst", "", {}, 0, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, LocateRules,
                         testing::Combine(testing::Values(Path::Direct, Path::Walk),
                                          testing::ValuesIn(kCases)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) == Path::Direct ? "Direct_"
                                                                                      : "Walk_") +
                                  std::get<1>(info.param).label;
                         });

TEST(Locate, NullFieldIsNeverMatchedEvenByANullKey) {
  TMemTable table;
  MakeProducts(table, DefaultProducts());  // code 5 has a null name
  // Neither a null key nor an empty string matches the null NAME of code 5.
  EXPECT_FALSE(table.Locate("NAME", Variant::Null()));
  EXPECT_FALSE(table.Locate("NAME", Variant("")));
  EXPECT_TRUE(table.Locate("CODE", Variant(int32_t{5})));
  EXPECT_TRUE(table.FieldByName("NAME").IsNull());
}

TEST(Locate, MissKeepsBofAndEofAndUnknownFieldRaises) {
  TMemTable table;
  MakeProducts(table, DefaultProducts());
  table.OnFilterRecord = [](TDataSet&, bool& accept) { accept = true; };
  table.SetFiltered(true);
  // Last followed by Next leaves the cursor past the end, still on code 5.
  table.Last();
  table.Next();
  ASSERT_TRUE(table.Eof());
  EXPECT_FALSE(table.Locate("CODE", Variant(int32_t{99})));
  EXPECT_TRUE(table.Eof());
  EXPECT_EQ(table.FieldByName("CODE").AsInteger(), 5);
  // An unknown key field raises instead of missing.
  EXPECT_THROW(table.Locate("NOPE", Variant(int32_t{1})), EDatabaseError);
}

TEST(Locate, IntegerKeysStayRightAfterChanges) {
  TMemTable table;
  MakeProducts(table, DefaultProducts());
  ASSERT_TRUE(table.Locate("CODE", Variant(int32_t{3})));  // builds the key index
  table.Edit();
  table.FieldByName("CODE").SetAsInteger(30);
  table.Post();
  EXPECT_FALSE(table.Locate("CODE", Variant(int32_t{3})));
  EXPECT_TRUE(table.Locate("CODE", Variant(int32_t{30})));
  table.Append();
  table.FieldByName("CODE").SetAsInteger(2);  // a second row with code 2: the first still wins
  table.Post();
  ASSERT_TRUE(table.Locate("CODE", Variant(int32_t{2})));
  EXPECT_EQ(table.RecNo(), 2);
  // SetCellValue takes a 0-based row and column. Row 1, column 0 is CODE of record 2, which
  // becomes 20, so the only code 2 left is the appended row, record 6.
  table.SetCellValue(1, 0, Variant(int32_t{20}));
  ASSERT_TRUE(table.Locate("CODE", Variant(int32_t{2})));
  EXPECT_EQ(table.RecNo(), 6);
}

class LookupPaths : public testing::TestWithParam<Path> {};

TEST_P(LookupPaths, GivesValuesWithoutMovingOrNotifying) {
  TMemTable table;
  MakeProducts(table, DefaultProducts());
  if (GetParam() == Path::Walk) {
    table.OnFilterRecord = [](TDataSet&, bool& accept) { accept = true; };
    table.SetFiltered(true);
  }
  TDataSource source(&table);
  dbtest::CountingLink link;
  // The link counts every notification, so a lookup that moved the cursor or refreshed the record
  // would show up in Total.
  link.SetDataSource(&source);
  table.SetRecNo(2);
  link.Reset();
  int scrolls = 0;
  table.BeforeScroll = [&](TDataSet&) { ++scrolls; };

  EXPECT_EQ(table.Lookup("CODE", Variant(int32_t{3}), "NAME"), Variant("PÃO DE LÓ"));
  EXPECT_TRUE(table.Lookup("CODE", Variant(int32_t{99}), "NAME").IsNull());
  // "XYZ" matches the stored "XYZ   " because trailing spaces are ignored. The result fields come
  // back in the order listed.
  const auto values = table.LookupValues("NAME", {Variant("XYZ")}, "CODE;PRICE");
  EXPECT_EQ(values, (std::vector<Variant>{Variant(int32_t{4}), Variant(4.5)}));

  EXPECT_EQ(table.FieldByName("CODE").AsInteger(), 2);
  EXPECT_EQ(link.Total(), 0);
  EXPECT_EQ(scrolls, 0);
  table.Next();  // the position is still sound after the search
  EXPECT_EQ(table.FieldByName("CODE").AsInteger(), 3);
}

INSTANTIATE_TEST_SUITE_P(Paths, LookupPaths, testing::Values(Path::Direct, Path::Walk));

}  // namespace
