/*
 * Tests the in-memory table TMemTable through its dataset interface: text fields cut to a width
 * counted in UTF-8 characters, auto-numbering that restarts on each Open, display labels and
 * nulls, loading rows from another table, cell access by index with observer notices, calculated
 * fields, a 100000-row run and taking rows from another table. Each test declares fields with
 * AddField before Open, since Open is where an unsupported type is refused. Rows are added by
 * Append, field setters and Post, which is where auto-numbers are given and BeforePost runs.
 * CellValue and SetCellValue take a zero-based row and column and leave the cursor where it is,
 * while RecNo counts from 1.
 */
#include <gtest/gtest.h>

#include "TestTables.h"
#include "toolkit/db/TextUtils.h"

using namespace db;
using dbtest::CountingLink;
using dbtest::DefaultProducts;
using dbtest::MakeProducts;

namespace {

// One case of the width table: the field width in characters, the text written, and the text the
// field must give back; label becomes the test's name.
struct TextCase {
  const char* label;
  int width;
  std::string input;
  std::string stored;
};

class TextWidth : public testing::TestWithParam<TextCase> {};

// Both write paths are checked: the field setter followed by Post, then SetCellValue on row 0,
// column 0. A cut made in only one of them fails here.
TEST_P(TextWidth, CutsToTheWidthInCharacters) {
  const TextCase& c = GetParam();
  TMemTable table;
  table.AddField("TEXT", ftString, c.width);
  table.Open();
  table.Append();
  table.FieldByName("TEXT").SetAsString(c.input);
  table.Post();
  EXPECT_EQ(table.FieldByName("TEXT").AsString(), c.stored);
  table.SetCellValue(0, 0, Variant(c.input));
  EXPECT_EQ(table.CellValue(0, 0), Variant(c.stored));
}

// Its accented letters take more than one byte each, so a cut at 40 bytes would drop characters
// that a cut at 40 characters keeps.
const std::string kAccented40 = "Pão de Ló com açúcar e canela à moda avó";  // 40 characters

// FourByteCharacters keeps two whole emoji, 8 bytes, in a width of 2, so the width never splits a
// character. FortyFiveToForty drops exactly the 5 added digits, and Empty stays empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextWidth,
    testing::Values(TextCase{"Short", 40, "Pão de Ló", "Pão de Ló"},
                    TextCase{"Cut", 5, "Pão de Ló", "Pão d"},
                    TextCase{"AccentedFitsWhole", 40, kAccented40, kAccented40},
                    TextCase{"FortyFiveToForty", 40, kAccented40 + "12345", kAccented40},
                    TextCase{"FourByteCharacters", 2, "😀😀😀", "😀😀"}, TextCase{"Empty", 10, "", ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(MemTable, AccentedFortyCharactersAreMoreThanFortyBytes) {
  EXPECT_EQ(Utf8Length(kAccented40), 40u);
  EXPECT_GT(kAccented40.size(), 40u);
}

// Open resets the ID counter to 1. Three appends give 1, 2 and 3, and after Close and Open the
// first append gives 1 again. A hand-set ID of 10 moves the counter past it, so the next automatic
// ID is 11, not 2.
TEST(MemTable, AutoNumberRestartsAtOneOnEachOpen) {
  TMemTable log;
  log.AddField("ID", ftAutoInc);
  log.AddField("PRODUCT_CODE", ftInteger);
  auto append = [&](int code) {
    log.Append();
    log.FieldByName("PRODUCT_CODE").SetAsInteger(code);
    log.Post();
    return log.FieldByName("ID").AsInteger();
  };
  log.Open();
  EXPECT_EQ(append(10), 1);
  EXPECT_EQ(append(11), 2);
  EXPECT_EQ(append(12), 3);
  log.Close();
  log.Open();
  EXPECT_EQ(log.RecordCount(), 0);  // closing discarded the rows
  EXPECT_EQ(append(13), 1);
  log.Append();
  log.FieldByName("ID").SetAsInteger(10);  // an explicit number is kept and counted past
  log.Post();
  EXPECT_EQ(append(14), 11);
}

// A label set on AddField is found through a name in another case, and a field with no label shows
// its name. Posting Variant::Empty into a smallint stores null, which reads the same through the
// field and through CellValue.
TEST(MemTable, DisplayLabelsAndTypes) {
  TMemTable table;
  table.AddField("PRODUCT_CODE", ftInteger).SetDisplayLabel("Cód. Artigo");
  table.AddField("MODIFY", ftSmallint).SetDisplayLabel("Modificar");
  table.AddField("TIME_MODIFIED", ftDateTime);
  table.Open();
  EXPECT_EQ(table.FieldByName("product_code").DisplayLabel(), "Cód. Artigo");
  EXPECT_EQ(table.FieldByName("TIME_MODIFIED").DisplayLabel(), "TIME_MODIFIED");
  table.Append();
  table.FieldByName("MODIFY").SetAsVariant(Variant::Empty());
  table.FieldByName("TIME_MODIFIED").SetAsDateTime(45000.5);
  table.Post();
  EXPECT_TRUE(table.FieldByName("MODIFY").AsVariant().IsNull());
  EXPECT_EQ(table.FieldByName("MODIFY").AsVariant(), Variant::Null());
  EXPECT_EQ(table.CellValue(0, 1), Variant::Null());
  EXPECT_EQ(table.CellValue(0, 2), Variant::FromDateTime(45000.5));
}

// ftBlob is not accepted, and the failed Open leaves the table closed, not half open.
TEST(MemTable, UnsupportedFieldTypeRefusesToOpen) {
  TMemTable table;
  table.AddField("DATA", ftBlob);
  EXPECT_THROW(table.Open(), EDatabaseError);
  EXPECT_FALSE(table.IsOpen());
}

// The product query's columns as another dataset gives them.
class Loading : public testing::Test {
 protected:
  // The source uses lower-case names and has a comp_modify column the target lacks. Row 2's name
  // is 45 characters, so loading must cut it to the target's 40. new_table_tax is never set, so it
  // arrives as null.
  void SetUp() override {
    source_.AddField("product_code", ftInteger);
    source_.AddField("product_name", ftString, 100);
    source_.AddField("new_table_tax", ftInteger);
    source_.AddField("comp_modify", ftInteger);
    source_.Open();
    for (int i = 1; i <= 3; ++i) {
      source_.Append();
      source_.FieldByName("product_code").SetAsInteger(i);
      source_.FieldByName("product_name")
          .SetAsString(i == 2 ? kAccented40 + "12345" : "Pão " + std::to_string(i));
      source_.FieldByName("comp_modify").SetAsInteger(0);
      source_.Post();
    }
    target_.AddField("PRODUCT_CODE", ftInteger);
    target_.AddField("PRODUCT_NAME", ftString, 40);
    target_.AddField("NEW_TABLE_TAX", ftInteger);
    target_.AddField("MODIFY", ftSmallint);
    // Counts every post, so the tests can tell whether LoadFromDataSet runs BeforePost once per
    // row.
    target_.BeforePost = [this](TDataSet&) { ++beforePosts_; };
    target_.Open();
  }
  TMemTable source_, target_;
  int beforePosts_ = 0;
};

// Fields are matched by name without regard to case. A link on the target sees one dataset-changed
// notice and nothing else for all 3 rows, so the load is one batched update that still calls
// BeforePost for each row.
TEST_F(Loading, CopiesEveryRowByFieldName) {
  TDataSource source(&target_);
  CountingLink link;
  link.SetDataSource(&source);
  link.Reset();
  target_.LoadFromDataSet(source_);
  EXPECT_EQ(target_.RecordCount(), 3);
  EXPECT_EQ(beforePosts_, 3);
  EXPECT_EQ(link.dataSetChanged, 1);
  EXPECT_EQ(link.Total(), 1);
  target_.First();
  EXPECT_EQ(target_.CellValue(1, 1), Variant(kAccented40));  // cut to 40, accents intact
  EXPECT_EQ(target_.CellValue(0, 1), Variant("Pão 1"));
  EXPECT_TRUE(target_.FieldByName("MODIFY").IsNull());  // comp_modify has no field: dropped
  EXPECT_TRUE(target_.FieldByName("NEW_TABLE_TAX").IsNull());
  // A null integer field reads as 0 through AsInteger.
  EXPECT_EQ(target_.FieldByName("NEW_TABLE_TAX").AsInteger(), 0);
}

// With a mapping, only the listed pairs are copied, so PRODUCT_NAME stays null and comp_modify
// reaches MODIFY as a 16-bit value. The false argument skips BeforePost.
TEST_F(Loading, ExplicitMappingAndNoBeforePost) {
  target_.LoadFromDataSet(source_, {{"product_code", "PRODUCT_CODE"}, {"comp_modify", "MODIFY"}},
                          false);
  EXPECT_EQ(beforePosts_, 0);
  EXPECT_EQ(target_.CellValue(2, 0), Variant(int32_t{3}));
  EXPECT_EQ(target_.CellValue(2, 3), Variant(int16_t{0}));
  EXPECT_TRUE(target_.CellValue(2, 1).IsNull());
}

// BeforePost throws on the third row. The load passes the error on, the two rows already posted
// stay, and the table is back in browse state with no update left open.
TEST_F(Loading, AnErrorKeepsTheRowsPostedSoFar) {
  target_.BeforePost = [](TDataSet& ds) {
    if (ds.FieldByName("PRODUCT_CODE").AsInteger() == 3) throw EDatabaseError("stop");
  };
  EXPECT_THROW(target_.LoadFromDataSet(source_), EDatabaseError);
  EXPECT_EQ(target_.RecordCount(), 2);
  EXPECT_EQ(target_.State(), dsBrowse);
  EXPECT_FALSE(target_.Updating());
}

// SetRecNo(2) makes zero-based ActiveRow 1. The text "9.25" written into the float column is
// converted to 9.25, and cell writes leave RecNo at 2.
TEST(RandomAccess, ReadsAndWritesCellsWithoutMoving) {
  TMemTable table;
  MakeProducts(table, DefaultProducts());
  struct Observer : TMemTableObserver {
    std::vector<std::string> notes;
    void RowChanged(int row) override { notes.push_back("changed " + std::to_string(row)); }
    void RowsInserted(int first, int count) override {
      notes.push_back("inserted " + std::to_string(first) + "+" + std::to_string(count));
    }
    void RowsRemoved(int first, int count) override {
      notes.push_back("removed " + std::to_string(first) + "+" + std::to_string(count));
    }
  } observer;
  table.AddObserver(&observer);
  table.SetRecNo(2);
  EXPECT_EQ(table.ActiveRow(), 1);
  EXPECT_EQ(table.RowCount(), 5);
  EXPECT_EQ(table.CellValue(3, 1), Variant("XYZ   "));
  EXPECT_TRUE(table.CellValue(4, 1).IsNull());
  table.SetCellValue(3, 2, Variant("9.25"));
  EXPECT_EQ(table.CellValue(3, 2), Variant(9.25));
  EXPECT_EQ(table.RecNo(), 2);

  // While the table is in edit state, no cell may be written by index. The throw leaves the edit
  // open, so the field write and Post below still work.
  table.Edit();
  EXPECT_THROW(table.SetCellValue(1, 0, Variant(int32_t{1})), EDatabaseError);
  table.FieldByName("PRICE").SetAsFloat(0.5);
  table.Post();
  table.Append();
  table.Post();
  table.Delete();
  // One note per change: the cell write to row 3, the Post of edited row 1, the appended row at
  // index 5, then its removal by Delete. An Append with no values set still posts a row.
  EXPECT_EQ(observer.notes,
            (std::vector<std::string>{"changed 3", "changed 1", "inserted 5+1", "removed 5+1"}));
  // After Delete there are 5 rows again, so index 5 is out of range. Text "x" cannot become the
  // integer in column 0.
  EXPECT_THROW(table.CellValue(5, 0), EDatabaseError);
  EXPECT_THROW(table.SetCellValue(0, 0, Variant("x")), EConvertError);
  table.RemoveObserver(&observer);
}

// OnCalcFields fills DOUBLE whenever a record becomes current and after a field changes in edit
// state. Cancel restores the stored price and so the old result. A calculated field has no cell:
// CellValue reads null and writing it throws.
TEST(CalculatedFields, ComputedPerRecordAndWhileEditing) {
  TMemTable table;
  table.AddField("PRICE", ftFloat);
  table.AddField("DOUBLE", ftFloat, 0, fkCalculated);
  table.OnCalcFields = [](TDataSet& ds) {
    ds.FieldByName("DOUBLE").SetAsFloat(ds.FieldByName("PRICE").AsFloat() * 2);
  };
  table.Open();
  for (double price : {1.5, 2.0}) {
    table.Append();
    table.FieldByName("PRICE").SetAsFloat(price);
    table.Post();
  }
  table.First();
  EXPECT_DOUBLE_EQ(table.FieldByName("DOUBLE").AsFloat(), 3.0);
  table.Next();
  EXPECT_DOUBLE_EQ(table.FieldByName("DOUBLE").AsFloat(), 4.0);
  table.Edit();
  table.FieldByName("PRICE").SetAsFloat(10);
  EXPECT_DOUBLE_EQ(table.FieldByName("DOUBLE").AsFloat(), 20.0);
  table.Cancel();
  EXPECT_DOUBLE_EQ(table.FieldByName("DOUBLE").AsFloat(), 4.0);
  EXPECT_TRUE(table.CellValue(0, 1).IsNull());
  EXPECT_THROW(table.SetCellValue(0, 1, Variant(1.0)), EDatabaseError);
}

// The 100000 appends sit inside BeginUpdate and EndUpdate. Every name is then rewritten twice by
// cell index, and the checks after the single Post show that the newest texts survive in both the
// first and the last row.
TEST(Capacity, HundredThousandProductsWithManyTextChanges) {
  constexpr int kRows = 100000;
  TMemTable table;
  table.AddField("PRODUCT_CODE", ftInteger);
  table.AddField("PRODUCT_NAME", ftString, 40);
  table.AddField("MODIFY", ftSmallint);
  table.Open();
  table.BeginUpdate();
  for (int i = 0; i < kRows; ++i) {
    table.Append();
    table.FieldByName("PRODUCT_CODE").SetAsInteger(i + 1);
    table.FieldByName("PRODUCT_NAME").SetAsString("Produto número " + std::to_string(i + 1));
    table.Post();
  }
  table.EndUpdate();
  ASSERT_EQ(table.RecordCount(), kRows);
  // Rewriting every name twice leaves most of the text storage unused until it is compacted.
  for (int round = 0; round < 2; ++round)
    for (int row = 0; row < kRows; ++row)
      table.SetCellValue(row, 1,
                         Variant("Nome " + std::to_string(round) + "/" + std::to_string(row)));
  table.Edit();
  table.FieldByName("MODIFY").SetAsInteger(1);
  table.Post();  // posting lets the store compact its texts
  EXPECT_EQ(table.CellValue(kRows - 1, 1), Variant("Nome 1/" + std::to_string(kRows - 1)));
  EXPECT_EQ(table.CellValue(0, 1), Variant("Nome 1/0"));
  // Locate moves the cursor to the match, so finding the last code leaves RecNo at 100000.
  ASSERT_TRUE(table.Locate("PRODUCT_CODE", Variant(int32_t{kRows})));
  EXPECT_EQ(table.RecNo(), kRows);
  // Row index 5000 holds code 5001 because codes start at 1, and the lower-case search still
  // matches.
  ASSERT_TRUE(table.Locate("PRODUCT_NAME", Variant("nome 1/5000"), loCaseInsensitive));
  EXPECT_EQ(table.FieldByName("PRODUCT_CODE").AsInteger(), 5001);
  int walked = 0;
  // A full walk from First until Eof must visit every row exactly once.
  for (table.First(); !table.Eof(); table.Next()) ++walked;
  EXPECT_EQ(walked, kRows);
}

}  // namespace

namespace {

// Rows taken from another table: only from one of the same stored fields, in the same order
// and of the same sizes, and a table taking its own rows keeps them.
struct TTakeCase {
  const char* name;
  std::vector<std::pair<const char*, int>> sourceFields;  // name and text width (0: integer)
  // Whether TakeRows is expected to accept this source.
  bool taken;
};

class TakingRows : public testing::TestWithParam<TTakeCase> {};

// Width 0 makes an integer field and any other width a string of that many characters. The table
// is opened, ready for rows.
void Define(db::TMemTable& table, const std::vector<std::pair<const char*, int>>& fields) {
  for (const auto& [name, width] : fields)
    table.AddField(name, width ? db::ftString : db::ftInteger, width);
  table.Open();
}

// The source holds one row with code 7. A refused take throws and leaves that row in the source.
// An accepted take moves it, leaving the source empty. SameFields differs only in case, so field
// names match without regard to case, and taking from itself keeps the single row.
TEST_P(TakingRows, OnlyFromATableOfTheSameFields) {
  db::TMemTable target, source;
  Define(target, {{"CODE", 0}, {"NAME", 40}});
  Define(source, GetParam().sourceFields);
  source.Append();
  source.Fields()[0].SetAsInteger(7);
  source.Post();
  if (!GetParam().taken) {
    EXPECT_THROW(target.TakeRows(source), db::EDatabaseError);
    EXPECT_EQ(source.RecordCount(), 1);
    return;
  }
  target.TakeRows(source);
  EXPECT_EQ(target.RecordCount(), 1);
  EXPECT_EQ(source.RecordCount(), 0);
  target.TakeRows(target);
  EXPECT_EQ(target.RecordCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TakingRows,
    testing::Values(TTakeCase{"SameFields", {{"code", 0}, {"name", 40}}, true},
                    TTakeCase{"OtherOrder", {{"NAME", 40}, {"CODE", 0}}, false},
                    TTakeCase{"OtherWidth", {{"CODE", 0}, {"NAME", 20}}, false},
                    TTakeCase{"OtherName", {{"CODE", 0}, {"LABEL", 40}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
