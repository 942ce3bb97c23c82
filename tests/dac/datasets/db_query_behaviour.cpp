// The query components on both drivers: Open against Active, parameters by exact name,
// texts without rows, the connection taken from the transaction, master-detail parameters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dac/connection/DACTransaction.h"
#include "dac/datasets/DACQuery.h"
#include "dac/statements/SQLMonitor.h"
#include "tests/support/DacSupport.h"
#include "toolkit/db/DataLink.h"

using namespace dac;
using dactest::RealDatabaseTest;

namespace {

// Counts the executions of one statement through the SQL monitor.
class ExecutionCounter {
 public:
  // Registers a monitor hook whose callback counts only events sent by the given statement
  // pointer. The mask passed as the last argument limits which monitor events reach it, and the
  // returned id is kept so the hook can be removed.
  explicit ExecutionCounter(const void* statement) {
    id_ = SQLMonitor().AddHook(
        [this, statement](const void* sender, int, const std::string&, const std::string&) {
          if (sender == statement) ++count_;
        },
        uint8_t(1u << 1));
  }
  // Removing the hook here keeps the callback, which captures this, from running after the counter
  // is destroyed.
  ~ExecutionCounter() { SQLMonitor().RemoveHook(id_); }
  int Count() const { return count_; }

 private:
  int id_ = 0;
  int count_ = 0;
};

// Each test gets an open database, a transaction defaulting to it, and two fresh tables. The
// master holds rows 1 'um', 2 'dois' and 3 'tres'; the detail holds a1 and b1 for master 1, a2 for
// 2 and a3 for 3. Every TEST_P runs once on each driver.
class QueryBehaviour : public RealDatabaseTest {
 protected:
  void SetUp() override {
    Prepare(database);
    database.Open();
    transaction.SetDefaultDatabase(&database);
    master = testdb::UniqueName("qm");
    detail = testdb::UniqueName("qd");
    Exec("CREATE TABLE " + master + " (id INTEGER, name VARCHAR(20))");
    Exec("INSERT INTO " + master + " VALUES (1, 'um'), (2, 'dois'), (3, 'tres')");
    Exec("CREATE TABLE " + detail + " (m_id INTEGER, name VARCHAR(20))");
    Exec("INSERT INTO " + detail + " VALUES (1, 'a1'), (1, 'b1'), (2, 'a2'), (3, 'a3')");
  }
  void TearDown() override {
    // Only the fixture's transaction is ended here, so tests that start another transaction end it
    // themselves.
    transaction.SetActive(false);
    Exec("DROP TABLE " + master);
    Exec("DROP TABLE " + detail);
  }
  void Exec(const std::string& sql) { dactest::ExecDirect(database, sql); }
  // The database is set before the transaction because SetDatabase with a database other than the
  // transaction's clears the transaction, as AnotherDatabaseClearsTheTransaction shows.
  void Bind(TDACQuery& query) {
    query.SetDatabase(&database);
    query.SetTransaction(&transaction);
  }
  // Walks the whole dataset from First and leaves it at Eof, so the current record must be moved
  // again before another read; an empty result gives an empty vector.
  static std::vector<int> Ids(db::TDataSet& query, const char* field = "ID") {
    std::vector<int> ids;
    for (query.First(); !query.Eof(); query.Next())
      ids.push_back(query.FieldByName(field).AsInteger());
    return ids;
  }
  static std::vector<std::string> Names(db::TDataSet& query) {
    std::vector<std::string> names;
    for (query.First(); !query.Eof(); query.Next())
      names.push_back(query.FieldByName("NAME").AsString());
    return names;
  }

  TDACDatabase database;
  TDACTransaction transaction;
  std::string master, detail;
};

TEST_P(QueryBehaviour, OpenOfAnOpenQueryExecutesNothing) {
  TDACQuery query;
  Bind(query);
  query.SetSQLText("SELECT id, name FROM " + master + " ORDER BY id");
  // Created after the text is set and before Open, so the count covers only executions from Open
  // on.
  ExecutionCounter executions(&query.Statement());
  query.Open();
  EXPECT_EQ(query.FieldByName("NAME").AsString(), "um");
  // Changes row 1 through the transaction's own connection while the query is open.
  dactest::ExecDirect(*transaction.GetConnection(),
                      "UPDATE " + master + " SET name = 'mudou' WHERE id = 1");
  // A second Open while active is a no-op, with no new execution and no refetch.
  query.Open();
  EXPECT_EQ(executions.Count(), 1);
  EXPECT_EQ(query.FieldByName("NAME").AsString(), "um") << "rows fetched stay in the cache";
  query.Close();
  // Close then Open executes again, so the count reaches 2 and the update is seen.
  query.Open();
  EXPECT_EQ(executions.Count(), 2);
  EXPECT_EQ(query.FieldByName("NAME").AsString(), "mudou");
}

TEST_P(QueryBehaviour, NamesThatDifferInCaseAreDifferentParameters) {
  TDACQuery query;
  Bind(query);
  // :A and :a are two parameters; row 1 comes from one and row 2 from the other.
  query.SetSQLText("SELECT id FROM " + master + " WHERE id = :A OR id = :a ORDER BY id");
  ASSERT_EQ(query.Params().Count(), 2u);
  EXPECT_EQ(&query.ParamByName("a"), &query.Params()[0]);
  query.ParamByName("a").SetAsInteger(1);
  query.Params()[1].SetAsInteger(2);
  query.Open();
  EXPECT_EQ(Ids(query), (std::vector<int>{1, 2}));
  // Open did not copy one value over the other, because the names differ in case.
  EXPECT_EQ(query.Params()[1].AsInteger(), 2);
}

TEST_P(QueryBehaviour, OpenHandsValuesOnBetweenEqualNamesButActiveDoesNot) {
  // :X appears twice, which gives two parameters with the same name, each with its own value.
  const std::string sql = "SELECT id FROM " + master + " WHERE id = :X OR id = :X ORDER BY id";
  TDACQuery viaActive;
  Bind(viaActive);
  viaActive.SetSQLText(sql);
  viaActive.Params()[0].SetAsInteger(1);
  viaActive.Params()[1].SetAsInteger(3);
  // Opening through SetActive sends each parameter's own value, so 1 and 3 select rows 1 and 3.
  viaActive.SetActive(true);
  EXPECT_EQ(Ids(viaActive), (std::vector<int>{1, 3}));

  TDACQuery viaOpen;
  Bind(viaOpen);
  viaOpen.SetSQLText(sql);
  viaOpen.Params()[0].SetAsInteger(1);
  viaOpen.Params()[1].SetAsInteger(3);
  // Open hands the first :X's value to the second one with the same name, so both compare with 1
  // and only row 1 comes back.
  viaOpen.Open();
  EXPECT_EQ(Ids(viaOpen), (std::vector<int>{1}));
}

TEST_P(QueryBehaviour, UpdateOpenedAsAQueryRunsAndStaysClosed) {
  TDACQuery query;
  Bind(query);
  query.SetSQLText("UPDATE " + master + " SET name = 'feito' WHERE id = 2");
  // A text without a result set is executed by Open, and the query then stays inactive.
  EXPECT_NO_THROW(query.Open());
  EXPECT_FALSE(query.Active());
  EXPECT_EQ(dactest::QueryScalar(*transaction.GetConnection(),
                                 "SELECT name FROM " + master + " WHERE id = 2"),
            "feito");
}

TEST_P(QueryBehaviour, AnotherDatabaseClearsTheTransaction) {
  TDACDatabase other;
  TDACQuery query;
  query.SetTransaction(&transaction);
  query.SetDatabase(&database);
  EXPECT_EQ(query.Transaction(), &transaction);
  // other is not the transaction's default database, so the transaction link is dropped.
  query.SetDatabase(&other);
  EXPECT_EQ(query.Transaction(), nullptr);
  query.SetSQLText("SELECT id FROM " + master);
  try {
    // Without a transaction there is no connection, so Open fails and the query stays closed.
    query.Open();
    FAIL();
  } catch (const db::EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Connection property not assigned");
  }
  EXPECT_FALSE(query.Active());
}

TEST_P(QueryBehaviour, DetailExecutesAgainWhenTheMasterMoves) {
  TDACQuery masterQuery, detailQuery;
  Bind(masterQuery);
  Bind(detailQuery);
  masterQuery.SetSQLText("SELECT id FROM " + master + " ORDER BY id");
  // The source wraps the master; set on the detail, it binds :ID from the master's current ID
  // field.
  db::TDataSource source(&masterQuery);
  detailQuery.SetSQLText("SELECT name FROM " + detail + " WHERE m_id = :ID ORDER BY name");
  detailQuery.SetDataSource(&source);
  // The master is opened first so the first detail execution sees ID 1.
  masterQuery.Open();
  ExecutionCounter executions(&detailQuery.Statement());
  detailQuery.Open();
  EXPECT_EQ(Names(detailQuery), (std::vector<std::string>{"a1", "b1"}));
  // Moving the master to ID 2 runs the detail again at once, keeping it active with the rows of
  // master 2.
  masterQuery.Next();
  EXPECT_EQ(executions.Count(), 2);
  EXPECT_TRUE(detailQuery.Active());
  EXPECT_EQ(Names(detailQuery), (std::vector<std::string>{"a2"}));
  // Closing the master closes the detail as well.
  masterQuery.Close();
  EXPECT_FALSE(detailQuery.Active());

  std::vector<db::TField*> masterFields, detailFields;
  detailQuery.GetDetailLinkFields(masterFields, detailFields);
  EXPECT_TRUE(masterFields.empty()) << "the master is closed and has no fields";
}

TEST_P(QueryBehaviour, DataSourcesThatLeadBackAreRefused) {
  TDACQuery first, second;
  db::TDataSource ofFirst(&first), ofSecond(&second);
  // second already reads from first, so first may take neither its own source nor second's, which
  // leads back to it.
  second.SetDataSource(&ofFirst);
  for (db::TDataSource* source : {&ofFirst, &ofSecond}) {
    try {
      first.SetDataSource(source);
      ADD_FAILURE();
    } catch (const db::EDatabaseError& e) {
      EXPECT_STREQ(e.what(), "Circular datalinks are not allowed");
    }
  }
  // A refused source leaves the earlier value in place, here none.
  EXPECT_EQ(first.DataSource(), nullptr);
}

TEST_P(QueryBehaviour, SourceWithoutDataSetNeedsEveryParameterBound) {
  TDACQuery query;
  Bind(query);
  // A source with no dataset supplies no parameter values.
  db::TDataSource empty;
  query.SetSQLText("SELECT id FROM " + master + " WHERE id = :ID");
  query.SetDataSource(&empty);
  try {
    query.Open();
    FAIL();
  } catch (const db::EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Required Param value not set");
  }
  EXPECT_FALSE(query.Active());
  // A value together with SetBound(true) lets Open run with 3.
  query.Params()[0].SetAsInteger(3);
  query.Params()[0].SetBound(true);
  query.Open();
  EXPECT_EQ(Ids(query), std::vector<int>{3});
}

TEST_P(QueryBehaviour, ExecSQLReportsTheRowsAffected) {
  // TODBCQuery takes its connection directly, unlike TDACQuery, whose connection comes only from
  // the transaction.
  TODBCQuery query;
  query.SetConnection(&database);
  query.SetSQLText("UPDATE " + master + " SET name = :NAME WHERE id >= :LOW");
  query.ParamByName("NAME").SetAsString("x");
  query.ParamByName("low").SetAsInteger(2);
  query.ExecSQL();
  // Rows 2 and 3 match id >= 2.
  EXPECT_EQ(query.RowsAffected(), 2);
  EXPECT_TRUE(query.Prepared());
  // A new text keeps the values of the names it shares with the old one and unprepares.
  query.SetSQLText("DELETE FROM " + master + " WHERE id >= :LOW");
  EXPECT_FALSE(query.Prepared());
  ASSERT_EQ(query.Params().Count(), 1u);
  // LOW kept the value 2 it had under the previous text.
  EXPECT_EQ(query.Params()[0].AsInteger(), 2);
  query.ExecSQL();
  // The delete removes rows 2 and 3, leaving only row 1.
  EXPECT_EQ(query.RowsAffected(), 2);
  EXPECT_EQ(dactest::QueryScalar(database, "SELECT COUNT(*) FROM " + master), "1");
}

TEST_P(QueryBehaviour, PrepareOnlyWhileClosed) {
  TDACQuery query;
  Bind(query);
  query.SetSQLText("SELECT id FROM " + master);
  query.Open();
  EXPECT_TRUE(query.Prepared());
  // Unprepare and buffer chunk changes are refused while the query is open.
  EXPECT_THROW(query.Unprepare(), db::EDatabaseError);
  EXPECT_THROW(query.SetBufferChunks(5), db::EDatabaseError);
  // A new text closes the query and unprepares it.
  query.SetSQLText("SELECT name FROM " + master);
  EXPECT_FALSE(query.Active());
  EXPECT_FALSE(query.Prepared());
}

TEST_P(QueryBehaviour, OpenOnAnotherTransactionsConnectionIsRefusedWhileOpen) {
  TDACTransaction other;
  other.SetDefaultDatabase(&database);
  TDACQuery query;
  Bind(query);
  query.SetSQLText("SELECT id FROM " + master + " ORDER BY id");
  query.Open();
  // Changing the transaction while open is accepted, but the next Open is refused because the
  // query is still active.
  query.SetTransaction(&other);
  try {
    query.Open();
    FAIL();
  } catch (const db::EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Cannot perform this operation on an open dataset");
  }
  // The refused Open leaves the query open on the first transaction's connection.
  EXPECT_TRUE(query.Active());
  EXPECT_EQ(query.Connection(), transaction.GetConnection());
  query.Close();
  // Only a reopen after Close picks up the other transaction's connection.
  query.Open();
  EXPECT_EQ(query.Connection(), other.GetConnection());
  EXPECT_EQ(Ids(query), (std::vector<int>{1, 2, 3}));
  // TearDown ends only the fixture's transaction, so this one is ended here.
  other.SetActive(false);
}

TEST_P(QueryBehaviour, ProviderSupportRunsOnTheSameConnection) {
  TDACQuery query;
  Bind(query);
  query.SetSQLText("SELECT id, name\nFROM " + master + " ORDER BY id");
  query.Open();
  // The table name is taken from the text even with FROM on a new line.
  EXPECT_EQ(query.PSGetTableName(), master);
  EXPECT_EQ(query.PSGetQuoteChar(), "\"");
  // Runs on the query's connection and returns the rows affected, ids 2 and 3.
  EXPECT_EQ(query.PSExecuteStatement("UPDATE " + master + " SET name = 'p' WHERE id >= 2"), 2);
  EXPECT_EQ(dactest::QueryScalar(*transaction.GetConnection(),
                                 "SELECT name FROM " + master + " WHERE id = 3"),
            "p");
}

// Runs every TEST_P of the fixture once for each database driver.
INSTANTIATE_FOR_BOTH_DATABASES(QueryBehaviour);

}  // namespace
