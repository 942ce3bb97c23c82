// Dataset and query settings that need no database: buffer chunks, what makes a dataset
// writable, searches it does not offer, the query's text and parameters, data links.
#include <gtest/gtest.h>

#include "dac/connection/DACDatabase.h"
#include "dac/connection/DACTransaction.h"
#include "dac/datasets/DACQuery.h"
#include "toolkit/db/DataLink.h"

using namespace dac;

namespace {

// An update object whose members do nothing; CanModify only needs one to be set.
class NoSqlUpdateObject : public TODBCDataSetUpdateObject {
 public:
  TODBCCustomDataSet* DataSet() const override { return nullptr; }
  void SetDataSet(TODBCCustomDataSet*) override {}
  void Apply(TUpdateKind) override {}
  TStrings SQL(TUpdateKind) const override { return {}; }
};

// A fresh query reports 32. Zero and negative settings fall back to 32, and positive ones are
// kept.
TEST(DataSetSettings, BufferChunksOfZeroOrLessMean32) {
  TODBCQuery query;
  EXPECT_EQ(query.BufferChunks(), 32);
  query.SetBufferChunks(100);
  EXPECT_EQ(query.BufferChunks(), 100);
  query.SetBufferChunks(0);
  EXPECT_EQ(query.BufferChunks(), 32);
  query.SetBufferChunks(-5);
  EXPECT_EQ(query.BufferChunks(), 32);
}

TEST(DataSetSettings, WritableOnlyWithAWayToWrite) {
  TODBCQuery query;
  NoSqlUpdateObject updates;
  // Cached updates alone give no way to write.
  EXPECT_FALSE(query.CanModify());
  query.SetCachedUpdates(true);
  EXPECT_FALSE(query.CanModify());
  // With cached updates on, an OnUpdateRecord handler is a way to write.
  query.OnUpdateRecord = [](db::TDataSet&, TUpdateKind, TUpdateAction&) {};
  EXPECT_TRUE(query.CanModify());
  query.SetCachedUpdates(false);
  EXPECT_FALSE(query.CanModify()) << "without cached updates only an update object writes";
  // An update object makes the query writable without cached updates.
  query.SetUpdateObject(&updates);
  EXPECT_TRUE(query.CanModify());
  EXPECT_TRUE(query.CacheBlobs());
  EXPECT_FALSE(query.IsSequenced());
  EXPECT_EQ(query.UpdateStatus(), usUnmodified);
}

TEST(DataSetSettings, OtherSearchesAreUnsupported) {
  TODBCQuery query;
  // Each of the four searches throws. std::exception is caught so the check does not depend on the
  // error class.
  for (auto search : {&TODBCQuery::FindFirst, &TODBCQuery::FindNext, &TODBCQuery::FindPrior,
                      &TODBCQuery::FindLast}) {
    try {
      (query.*search)();
      ADD_FAILURE();
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), "Unsupported feature");
    }
  }
}

TEST(DataSetSettings, CancellingUpdatesNeedsCachedUpdates) {
  TODBCQuery query;
  try {
    // Throws while cached updates are off, which is the default.
    query.CancelUpdates();
    FAIL();
  } catch (const db::EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Not in cached update mode");
  }
}

TEST(DataSetSettings, TheOwnedStatementFetchesNothingOnItsOwn) {
  TODBCQuery query;
  // The dataset's own statement leaves fetching to the dataset, so its cursor fetches nothing on
  // open.
  EXPECT_FALSE(query.Statement().Cursor().FetchOnOpen());
  EXPECT_TRUE(query.Statement().OwnedByDataSet());
  EXPECT_TRUE(query.IsDataSet());
}

TEST(QueryText, ParamsFollowTheTextAndSurviveByName) {
  TODBCQuery query;
  query.SetSQLText("SELECT * FROM t WHERE a = :A AND b = :B");
  ASSERT_EQ(query.Params().Count(), 2u);
  // Named parameters become ? markers, and the processed text ends with a newline.
  EXPECT_EQ(query.ProcessedSQL(), "SELECT * FROM t WHERE a = ? AND b = ?\n");
  EXPECT_EQ(query.Statement().ProcessedSQL(), query.ProcessedSQL());
  // The lower-case lookup "b" finds :B here. Its value survives the new text because that text
  // still uses B.
  query.ParamByName("b").SetAsInteger(5);
  query.SetSQLText("SELECT * FROM t WHERE b = :B");
  ASSERT_EQ(query.Params().Count(), 1u);
  EXPECT_EQ(query.Params()[0].AsInteger(), 5);
  try {
    // A is no longer in the text, so looking it up throws.
    query.ParamByName("A");
    FAIL();
  } catch (const db::EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Parameter 'A' not found");
  }
}

TEST(QueryText, WithoutParamCheckTheTextGoesUnchanged) {
  TODBCQuery query;
  // Turning the parameter check off is passed on to the statement.
  query.SetParamCheck(false);
  EXPECT_FALSE(query.Statement().ParamCheck());
  query.SetSQLText("SELECT :A");
  EXPECT_EQ(query.Params().Count(), 0u);
  // The text is kept with its colon, and only the newline is added.
  EXPECT_EQ(query.ProcessedSQL(), "SELECT :A\n");
}

TEST(QueryText, AddingLinesParsesTheWholeTextEachTime) {
  TDACQuery query;
  query.AddSQL("SELECT a FROM t");
  query.AddSQL("WHERE a = :A");
  // ParamCount parses the text without creating the Params list; calling Params() creates it.
  EXPECT_FALSE(query.ParamsCreated());
  EXPECT_EQ(query.ParamCount(), 1u);
  EXPECT_EQ(query.ProcessedSQL(), "SELECT a FROM t\nWHERE a = ?\n");
  EXPECT_EQ(query.Params().Count(), 1u);
  EXPECT_TRUE(query.ParamsCreated());
  EXPECT_EQ(query.Params()[0].ParamType(), db::ptInput);
  query.AddSQL("OR a = :B");
  // Each new line discards the created parameters, and the whole text is parsed again.
  EXPECT_FALSE(query.ParamsCreated());
  EXPECT_EQ(query.Params().Count(), 2u);
}

TEST(QueryText, ParamsCreatedAgainHoldNoValues) {
  TDACQuery query;
  query.SetSQLText("SELECT :X");
  query.Params()[0].SetAsInteger(3);
  // Any changed text, even one differing only by a trailing space, recreates TDACQuery's
  // parameters without their values. This is unlike TODBCQuery in
  // ParamsFollowTheTextAndSurviveByName.
  query.SetSQLText("SELECT :X ");
  EXPECT_TRUE(query.Params()[0].IsNull());
}

TEST(DACQuerySettings, DatabaseOtherThanTheTransactionsClearsIt) {
  TDACDatabase first, second;
  TDACTransaction transaction;
  transaction.SetDefaultDatabase(&first);
  TDACQuery query;
  query.SetDatabase(&first);
  query.SetTransaction(&transaction);
  // Setting the transaction's own database again keeps the transaction.
  query.SetDatabase(&first);
  EXPECT_EQ(query.Transaction(), &transaction);
  // A database other than the transaction's clears the transaction, but the database itself is
  // still stored.
  query.SetDatabase(&second);
  EXPECT_EQ(query.Transaction(), nullptr);
  EXPECT_EQ(query.Database(), &second);
}

TEST(DACQuerySettings, ConnectionComesOnlyFromTheTransaction) {
  TDACDatabase database;
  TDACQuery query;
  // SetConnection on TDACQuery leaves Connection null because the connection comes only from a
  // transaction.
  query.SetConnection(&database);
  EXPECT_EQ(query.Connection(), nullptr);
  query.SetForcedRefresh(true);
  EXPECT_TRUE(query.ForcedRefresh());
}

TEST(QueryLinks, SourceOverItselfIsCircular) {
  TODBCQuery query;
  db::TDataSource own(&query);
  // A source over the query itself is refused as circular.
  EXPECT_THROW(query.SetDataSource(&own), db::EDatabaseError);
  db::TDataSource none;
  // A source with no dataset is accepted, and nullptr clears the link.
  query.SetDataSource(&none);
  EXPECT_EQ(query.DataSource(), &none);
  query.SetDataSource(nullptr);
  EXPECT_EQ(query.DataSource(), nullptr);
}

}  // namespace
