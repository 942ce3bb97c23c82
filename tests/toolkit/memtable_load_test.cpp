// Loading the in-memory table from another dataset writes exactly what reading each source
// field as a Variant and writing it to its target would write, texts and integers included,
// and the target hears every change as the field writers make it heard.
#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "toolkit/db/MemTable.h"

using namespace db;

namespace {

// Texts at the edges of the width in characters, malformed UTF-8 among them.
const std::vector<std::optional<std::string>>& Texts() {
  static const std::vector<std::optional<std::string>> texts = {
      std::nullopt,
      "",
      "Pão",
      "Pão de Ló com açúcar e canela à moda avó",         // 40 characters, more bytes
      "Pão de Ló com açúcar e canela à moda avó e mais",  // 47 characters
      std::string(40, 'x'),
      std::string(41, 'y'),
      "😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀",
      "\x80\x80 stray continuation bytes \xBF",
      "a cut sequence at the end \xE2\x82",
      std::string(39, 'z') + "\xC3",
      "\xF0\x9F\x98 lead without its tail" + std::string(30, 'w'),
  };
  return texts;
}

const std::vector<std::optional<int32_t>>& Integers() {
  // Null and both ends of the 32-bit range, each paired with every text.
  static const std::vector<std::optional<int32_t>> integers = {std::nullopt, 0, -7, INT32_MIN,
                                                               INT32_MAX};
  return integers;
}

void DefineSource(TMemTable& source) {
  source.AddField("CODE", ftInteger);
  source.AddField("NAME", ftString, 100);
  source.AddField("SHORT", ftString, 100);
  source.AddField("COUNTED", ftInteger);
}

// The target narrows NAME to 40 and SHORT to 5 and makes COUNTED auto-increment. The load must
// meet these exactly as the field writers do.
void DefineTarget(TMemTable& target) {
  target.AddField("CODE", ftInteger);
  target.AddField("NAME", ftString, 40);
  target.AddField("SHORT", ftString, 5);
  target.AddField("COUNTED", ftAutoInc);
}

void FillSource(TMemTable& source) {
  source.Open();
  int row = 0;
  for (const auto& text : Texts())
    for (const auto& number : Integers()) {
      source.Append();
      if (number) source.FieldByName("CODE").SetAsInteger(*number);
      if (text) source.FieldByName("NAME").SetAsString(*text);
      if (text) source.FieldByName("SHORT").SetAsString(*text);
      // row++ tests the old count and writes the new one. Index 0 is skipped, indexes 1 and 2 get
      // 2 and 3, and index 3 is skipped, so COUNTED is null on every third row.
      if (row++ % 3 != 0) source.FieldByName("COUNTED").SetAsInteger(row);
      source.Post();
    }
}

// What the load must equal: each field read as a Variant and written, one row at a time.
void LoadThroughVariants(TMemTable& source, TMemTable& target) {
  for (source.First(); !source.Eof(); source.Next()) {
    target.Append();
    for (int i = 0; i < source.FieldCount(); ++i)
      target.FieldByName(source.Fields()[i].FieldName())
          .SetAsVariant(source.Fields()[i].AsVariant());
    target.Post();
  }
}

TEST(LoadingFromADataSet, WritesWhatTheFieldWritersWrite) {
  TMemTable source, loaded, expected;
  DefineSource(source);
  FillSource(source);
  DefineTarget(loaded);
  DefineTarget(expected);
  loaded.Open();
  expected.Open();
  loaded.LoadFromDataSet(source);
  LoadThroughVariants(source, expected);
  // Texts times integers gives 12 × 5 = 60 rows, one for each pairing.
  ASSERT_EQ(loaded.RowCount(), expected.RowCount());
  ASSERT_EQ(loaded.RowCount(), int(Texts().size() * Integers().size()));
  // Every cell is compared, nulls included, and a failure names its row and field.
  for (int row = 0; row < loaded.RowCount(); ++row)
    for (int column = 0; column < loaded.FieldCount(); ++column)
      EXPECT_EQ(loaded.CellValue(row, column), expected.CellValue(row, column))
          << "row " << row << ", " << loaded.Fields()[column].FieldName();
}

TEST(LoadingFromADataSet, EachRowIsModifiedAndCalculatedBeforeItsPost) {
  TMemTable source, target;
  DefineSource(source);
  FillSource(source);
  target.AddField("CODE", ftInteger);
  target.AddField("NAME", ftString, 40);
  // NAME_BYTES is not in the source; only OnCalcFields fills it.
  target.AddField("NAME_BYTES", ftInteger, 0, fkCalculated);
  int calculations = 0;
  target.OnCalcFields = [&calculations](TDataSet& table) {
    ++calculations;
    table.FieldByName("NAME_BYTES")
        .SetAsInteger(int32_t(table.FieldByName("NAME").AsString().size()));
  };
  std::vector<int> seenBytes;
  // Records each row as it stands at its post: already modified, with NAME_BYTES computed from the
  // text written to NAME.
  target.BeforePost = [&seenBytes](TDataSet& table) {
    EXPECT_TRUE(table.Modified());
    seenBytes.push_back(table.FieldByName("NAME_BYTES").AsInteger());
  };
  target.Open();
  target.LoadFromDataSet(source);
  ASSERT_EQ(seenBytes.size(), Texts().size() * Integers().size());
  // Index 15 is the fourth text with the first integer. That accented 40-character text fits the
  // width, and its UTF-8 takes 46 bytes.
  EXPECT_EQ(seenBytes[Integers().size() * 3], 46);  // the accented 40 characters, in bytes
  // The first row has a null NAME, which reads as an empty text of 0 bytes.
  EXPECT_EQ(seenBytes[0], 0);
  // More calculations than rows means at least one row was calculated more than once.
  EXPECT_GT(calculations, int(seenBytes.size()));
}

TEST(LoadingFromADataSet, AReadOnlyTargetIsRefusedAsItsWriterRefusesIt) {
  TMemTable source, target;
  DefineSource(source);
  FillSource(source);
  // AddField returns the field, so it can be made read-only right here.
  target.AddField("CODE", ftInteger).SetReadOnly(true);
  target.AddField("NAME", ftString, 40);
  target.Open();
  EXPECT_THROW(target.LoadFromDataSet(source), EDatabaseError);
  // The failed load keeps no rows and leaves the table in browse, not insert.
  EXPECT_EQ(target.RowCount(), 0);
  EXPECT_EQ(target.State(), dsBrowse);
}

}  // namespace
