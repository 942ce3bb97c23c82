// The dataset over both real drivers: fetching only as navigation needs, the end of the rows,
// Locate and its comparison rules, record numbers, refresh and unidirectional walking.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dac/datasets/ODBCCustomDatasetEx.h"
#include "dac/odbc/ODBCApi.h"
#include "tests/support/DacSupport.h"

using namespace dac;
using dactest::RealDatabaseTest;

namespace {

// Counts the SQLFetch calls that reach the driver manager while it lives.
class FetchCounter {
 public:
  // Swaps the global SQLFetch pointer for Counting and keeps the original. active_ holds a single
  // counter, so counters must not overlap.
  FetchCounter() : original_(odbcapi::SQLFetch) {
    active_ = this;
    odbcapi::SQLFetch = &Counting;
  }
  ~FetchCounter() {
    // Restores the driver manager's function so later fetches go uncounted.
    odbcapi::SQLFetch = original_;
    active_ = nullptr;
  }
  int Calls() const { return calls_; }

 private:
  static SQLRETURN Counting(SQLHSTMT statement) {
    ++active_->calls_;
    // Forwards to the saved function after counting, so rows still arrive as usual.
    return active_->original_(statement);
  }
  static inline FetchCounter* active_ = nullptr;
  decltype(odbcapi::SQLFetch) original_;
  int calls_ = 0;
};

// Fifty rows in blocks of 8 records need at most (50 + 7) / 8 = 7 blocks.
constexpr int kRows = 50;

class DataSetWalk : public RealDatabaseTest {
 protected:
  void SetUp() override {
    Prepare(database);
    database.Open();
    table = testdb::UniqueName("dswalk");
    dactest::ExecDirect(
        database, "CREATE TABLE " + table + " (id INTEGER, name VARCHAR(40), code VARCHAR(10))");
    // All rows go in one multi-row INSERT. Row 7 gets a NULL code, and every other row gets 'Cn'
    // with two trailing spaces.
    std::string insert = "INSERT INTO " + table + " (id, name, code) VALUES ";
    for (int i = 1; i <= kRows; ++i) {
      if (i > 1) insert += ", ";
      insert += "(" + std::to_string(i) + ", 'Row " + std::to_string(i) + "', " +
                (i == 7 ? std::string("NULL") : "'C" + std::to_string(i) + "  '") + ")";
    }
    dactest::ExecDirect(database, insert);
    dataSet.SetConnection(&database);
    // Set before Open, because changing it while open is refused.
    dataSet.SetBufferChunks(8);
  }
  void TearDown() override {
    dataSet.Close();
    // Statements go before their table: psqlODBC loses memory when a table is dropped under
    // a statement that still holds its description.
    dataSet.Statement().Unprepare();
    dactest::ExecDirect(database, "DROP TABLE " + table);
  }
  void OpenAll() {
    dataSet.Statement().SetSQLText("SELECT id, name, code FROM " + table + " ORDER BY id");
    dataSet.Open();
  }
  int Id() { return dataSet.FieldByName("ID").AsInteger(); }

  TDACDatabase database;
  std::string table;
  TODBCCustomDataSetEx dataSet;
};

// Opening fetches only the first row. Each Next fetches one more, so nine moves give 10 fetches
// and a record count of 10.
TEST_P(DataSetWalk, OpeningFetchesOneRowAndTheCountGrowsWhileWalking) {
  FetchCounter fetches;
  OpenAll();
  EXPECT_EQ(fetches.Calls(), 1);
  EXPECT_EQ(dataSet.RecordCount(), 1);
  EXPECT_EQ(Id(), 1);
  for (int i = 0; i < 9; ++i) dataSet.Next();
  EXPECT_EQ(Id(), 10);
  EXPECT_EQ(dataSet.RecordCount(), 10);
  EXPECT_EQ(fetches.Calls(), 10);
  // Blocks have room for 8 full records; packed, the ten rows fit the first one.
  EXPECT_EQ(dataSet.Cache().BlockBytes(), size_t(8 * dataSet.RecordSize()));
  EXPECT_EQ(dataSet.Cache().BlockCount(), 1u);
  while (!dataSet.Eof()) dataSet.Next();
  EXPECT_EQ(dataSet.RecordCount(), kRows);
}

// Once the end is known, further Next calls stay on row 50 without reaching SQLFetch.
TEST_P(DataSetWalk, NextAfterTheLastRowAsksTheDriverNothing) {
  OpenAll();
  while (!dataSet.Eof()) dataSet.Next();
  FetchCounter fetches;
  dataSet.Next();
  dataSet.Next();
  EXPECT_TRUE(dataSet.Eof());
  EXPECT_EQ(Id(), kRows);
  EXPECT_EQ(fetches.Calls(), 0);
}

// Record 0 keeps its address after Last reads every row, so growth adds blocks instead of moving
// stored records.
TEST_P(DataSetWalk, StoredRecordsNeverMoveWhileTheCacheGrows) {
  OpenAll();
  const uint8_t* first = dataSet.Cache().At(0);
  dataSet.Last();
  EXPECT_EQ(dataSet.Cache().At(0), first);
  EXPECT_GE(dataSet.Cache().BlockCount(), 1u);
  EXPECT_LE(dataSet.Cache().BlockCount(), size_t((kRows + 7) / 8));
}

// A miss reads every remaining row. From row 3, rows 4 to 50 are 47 fetches, plus one that reports
// the end. The cursor returns to row 3, and a full walk afterwards costs no fetches.
TEST_P(DataSetWalk, LocateThatMissesKeepsThePositionAndLaterWalksReadTheCache) {
  OpenAll();
  dataSet.Next();
  dataSet.Next();
  FetchCounter fetches;
  EXPECT_FALSE(dataSet.Locate("ID;NAME", std::vector<db::Variant>{int32_t(23), "Row 2"}));
  EXPECT_EQ(Id(), 3);
  EXPECT_EQ(dataSet.RecordCount(), kRows);
  const int afterLocate = fetches.Calls();
  EXPECT_EQ(afterLocate, kRows - 3 + 1);  // the rest of the rows and the end
  dataSet.First();
  int walked = 0;
  for (; !dataSet.Eof(); dataSet.Next()) ++walked;
  EXPECT_EQ(walked, kRows);
  EXPECT_EQ(fetches.Calls(), afterLocate);
}

TEST_P(DataSetWalk, LocateFindsAndMovesThere) {
  OpenAll();
  int scrolls = 0;
  dataSet.AfterScroll = [&](db::TDataSet&) { ++scrolls; };
  // Field names match in any case. Finding row 23 fires AfterScroll once and fetches nothing
  // beyond it.
  EXPECT_TRUE(dataSet.Locate("id;name", std::vector<db::Variant>{int32_t(23), "Row 23"}));
  EXPECT_EQ(Id(), 23);
  EXPECT_EQ(scrolls, 1);
  EXPECT_EQ(dataSet.RecNo(), 23);
  EXPECT_EQ(dataSet.RecordCount(), 23);  // nothing past the match was read
}

struct LocateCase {
  const char* label;
  const char* field;
  db::Variant key;
  db::TLocateOptions options;
  int foundId;  // 0: no match
};

class DataSetLocateRules : public DataSetWalk {};

// Rows hold name 'Row n' and code 'Cn  ' (two trailing spaces); row 7 has no code.
const LocateCase kLocateCases[] = {
    {"TextKeyOnIntegerField", "ID", "12", 0, 12},
    {"UnconvertibleTextOnIntegerField", "ID", "twelve", 0, 0},
    {"TrailingSpacesIgnored", "CODE", "C5", 0, 5},
    {"TrailingSpacesInKeyIgnored", "CODE", "C5   ", 0, 5},
    {"PartialKey", "NAME", "Row 3", db::loPartialKey, 3},
    {"PartialKeyOffNeedsWholeText", "NAME", "Row 4", 0, 4},
    {"CaseInsensitive", "NAME", "ROW 9", db::loCaseInsensitive, 9},
    {"CaseSensitiveByDefault", "NAME", "ROW 9", 0, 0},
    {"NullKeyNeverMatches", "CODE", db::Variant::Null(), 0, 0},
    {"IntegerKeyOnTextField", "CODE", int32_t(7), 0, 0},
};

// Each case starts at row 1, and a miss must leave the cursor there. The key is converted to the
// field's type, so "12" finds ID 12 while an integer key on a text field finds nothing. Trailing
// spaces are ignored on both sides. A NULL key never matches, not even row 7's NULL. A partial
// "Row 3" stops at row 3, the first name with that prefix.
TEST_P(DataSetLocateRules, Cases) {
  OpenAll();
  for (const LocateCase& c : kLocateCases) {
    SCOPED_TRACE(c.label);
    dataSet.First();
    const bool found = dataSet.Locate(c.field, c.key, c.options);
    EXPECT_EQ(found, c.foundId != 0);
    EXPECT_EQ(Id(), c.foundId != 0 ? c.foundId : 1);
  }
}

// A record number past the end fetches all rows and stops on the last. 0 moves to the first row.
TEST_P(DataSetWalk, RecordNumberBeyondTheFetchedRowsLandsOnTheLast) {
  OpenAll();
  dataSet.SetRecNo(1000);
  EXPECT_EQ(dataSet.RecordCount(), kRows);
  EXPECT_EQ(Id(), kRows);
  EXPECT_EQ(dataSet.RecNo(), kRows);
  dataSet.SetRecNo(5);
  EXPECT_EQ(Id(), 5);
  dataSet.SetRecNo(0);
  EXPECT_EQ(Id(), 1);
}

// Moving back, returning to the first row and going to a bookmark are all served from the cache
// with no fetches. An empty bookmark is never valid.
TEST_P(DataSetWalk, BackwardsAndBookmarksComeFromTheCache) {
  OpenAll();
  dataSet.SetRecNo(20);
  const db::TBookmark mark = dataSet.GetBookmark();
  FetchCounter fetches;
  dataSet.Prior();
  EXPECT_EQ(Id(), 19);
  dataSet.First();
  EXPECT_TRUE(dataSet.BookmarkValid(mark));
  dataSet.GotoBookmark(mark);
  EXPECT_EQ(Id(), 20);
  EXPECT_EQ(fetches.Calls(), 0);
  EXPECT_FALSE(dataSet.BookmarkValid(db::TBookmark{}));
}

// Refresh runs the query again and fetches only up to the saved place, record 4. So the count
// drops back to 4 and the change made outside the dataset now shows.
TEST_P(DataSetWalk, RefreshExecutesAgainAndKeepsThePlace) {
  OpenAll();
  dataSet.SetRecNo(4);
  dactest::ExecDirect(database, "UPDATE " + table + " SET name = 'Changed' WHERE id = 4");
  EXPECT_EQ(dataSet.FieldByName("NAME").AsString(), "Row 4");
  dataSet.Refresh();
  EXPECT_EQ(Id(), 4);
  EXPECT_EQ(dataSet.FieldByName("NAME").AsString(), "Changed");
  EXPECT_EQ(dataSet.RecordCount(), 4);
}

// In one-way mode the cache stays one block of two records however many rows pass. Prior throws,
// and the mode cannot change while the dataset is open.
TEST_P(DataSetWalk, UniDirectionalKeepsTwoSlotsAndRefusesToGoBack) {
  dataSet.SetUniDirectional(true);
  OpenAll();
  int walked = 0;
  for (; !dataSet.Eof(); dataSet.Next()) {
    ++walked;
    EXPECT_EQ(Id(), walked);
  }
  EXPECT_EQ(walked, kRows);
  EXPECT_EQ(dataSet.Cache().BlockCount(), 1u);
  EXPECT_EQ(dataSet.Cache().BlockBytes(), size_t(2 * dataSet.RecordSize()));
  EXPECT_THROW(dataSet.Prior(), db::EDatabaseError);
  EXPECT_THROW(dataSet.SetUniDirectional(false), db::EDatabaseError) << "only while closed";
}

// Row 7's NULL code reads as an empty string, while row 8's code keeps its two trailing spaces.
TEST_P(DataSetWalk, NullFieldsAndFieldsOfAClosedDataSet) {
  OpenAll();
  dataSet.SetRecNo(7);
  EXPECT_TRUE(dataSet.FieldByName("CODE").IsNull());
  EXPECT_EQ(dataSet.FieldByName("CODE").AsString(), "");
  dataSet.SetRecNo(8);
  EXPECT_EQ(dataSet.FieldByName("CODE").AsString(), "C8  ");
}

// FindFirst throws. Changing the chunk size or the connection while open throws too, and the
// dataset stays open.
TEST_P(DataSetWalk, UnsupportedSearchesAndSettingsWhileOpen) {
  OpenAll();
  try {
    dataSet.FindFirst();
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Unsupported feature");
  }
  EXPECT_THROW(dataSet.SetBufferChunks(10), db::EDatabaseError);
  EXPECT_THROW(dataSet.SetConnection(nullptr), db::EDatabaseError);
  EXPECT_TRUE(dataSet.Active());
}

// Closing the connection closes the dataset, and both can be opened again afterwards.
TEST_P(DataSetWalk, ClosingTheConnectionClosesTheDataSet) {
  OpenAll();
  database.Close();
  EXPECT_FALSE(dataSet.Active());
  database.Open();
  OpenAll();
  EXPECT_EQ(Id(), 1);
}

// A statement with no result set still runs on Open, and the dataset stays inactive.
TEST_P(DataSetWalk, TextWithoutResultSetRunsAndLeavesTheDataSetClosed) {
  dataSet.Statement().SetSQLText("UPDATE " + table + " SET name = 'All' WHERE id < 3");
  dataSet.Open();
  EXPECT_FALSE(dataSet.Active());
  EXPECT_EQ(dactest::QueryScalar(database, "SELECT name FROM " + table + " WHERE id = 2"), "All");
}

INSTANTIATE_FOR_BOTH_DATABASES(DataSetWalk);
INSTANTIATE_FOR_BOTH_DATABASES(DataSetLocateRules);

// Without a connection Open throws with this message, and the dataset stays closed.
TEST(DataSetWithoutConnection, RefusesToOpen) {
  TODBCCustomDataSetEx dataSet;
  dataSet.Statement().SetSQLText("SELECT 1");
  try {
    dataSet.Open();
    FAIL();
  } catch (const db::EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Connection property not assigned");
  }
  EXPECT_FALSE(dataSet.Active());
}

}  // namespace

namespace {

class DataSetFieldKinds : public DataSetWalk {};

// With persistent fields defined, only those three exist. TWICE is computed per record. The filter
// keeps a record when 2·id is a multiple of 4: id 2 gives 4 and is kept, id 3 gives 6 and is
// dropped. Lookup returns the value without moving the cursor, and returns NULL when no row
// matches.
TEST_P(DataSetFieldKinds, PersistentCalculatedFieldsFilterAndLookup) {
  dataSet.AddField("ID", db::ftInteger);
  dataSet.AddField("NAME", db::ftString, 40);
  dataSet.AddField("TWICE", db::ftInteger, 0, db::fkCalculated);
  dataSet.OnCalcFields = [](db::TDataSet& d) {
    d.FieldByName("TWICE").SetAsInteger(2 * d.FieldByName("ID").AsInteger());
  };
  dataSet.OnFilterRecord = [](db::TDataSet& d, bool& accept) {
    accept = d.FieldByName("TWICE").AsInteger() % 4 == 0;
  };
  OpenAll();
  EXPECT_EQ(dataSet.FieldCount(), 3) << "no default fields beside the persistent ones";
  EXPECT_EQ(dataSet.FieldByName("TWICE").AsInteger(), 2);
  dataSet.SetRecNo(5);
  const db::Variant name = dataSet.Lookup("ID", int32_t(30), "NAME");
  EXPECT_EQ(name, db::Variant("Row 30"));
  EXPECT_EQ(Id(), 5) << "a lookup does not move";
  EXPECT_TRUE(dataSet.Lookup("ID", int32_t(99), "NAME").IsNull());
  dataSet.SetFiltered(true);
  std::vector<int> ids;
  // The loop stops after four ids, so only the first matches are walked.
  for (dataSet.First(); !dataSet.Eof() && ids.size() < 4; dataSet.Next()) ids.push_back(Id());
  EXPECT_EQ(ids, (std::vector<int>{2, 4, 6, 8}));
}

INSTANTIATE_FOR_BOTH_DATABASES(DataSetFieldKinds);

}  // namespace

namespace {

// Destroying the connection first makes the dataset inactive and clears its connection pointer, so
// the dataset can be destroyed later on its own.
TEST_P(DataSetWalk, DataSetOutlivesItsConnection) {
  auto own = std::make_unique<TDACDatabase>();
  own->SetLoginPrompt(false);
  own->SetParams(Params());
  TODBCCustomDataSetEx other;
  other.SetConnection(own.get());
  other.Statement().SetSQLText("SELECT 1 AS one");
  other.Open();
  EXPECT_EQ(own->DataSetCount(), 1u);
  EXPECT_EQ(own->StatementCount(), 0u) << "the dataset's statement is not listed on its own";
  own.reset();
  EXPECT_FALSE(other.Active());
  EXPECT_EQ(other.Connection(), nullptr);
}

}  // namespace
