// A statement fails inside a transaction: whether the database still holds the transaction
// afterwards. SQLite ends the whole transaction by itself on some errors (RAISE(ROLLBACK)
// here; disk full and I/O errors in the conversion's fault tests) while its driver still
// reports one; after the layer's rollback, later work runs in a new transaction again and
// nothing reaches the database without a commit.
#include <gtest/gtest.h>

#include <string>

#include "dac/connection/DACTransaction.h"
#include "tests/dac/connection/txn_support.h"
#include "tests/support/DacSupport.h"

using namespace dac;

namespace {

struct TFailureCase {
  const char* name;
  bool endsTransaction;
};

class EndedTransaction : public dactest::RealDatabaseTest {
 protected:
  void SetUp() override {
    table_ = testdb::UniqueName("t_ended");
    dactest::OpenDatabase(database_, Params());
    dactest::ExecDirect(database_, "CREATE TABLE " + table_ + " (id INTEGER)");
    // Inserting 98 fails and leaves the transaction; inserting 99 ends it (SQLite only).
    if (IsPostgres()) {
      dactest::ExecDirect(database_, "CREATE FUNCTION " + table_ +
                                         "_refuse() RETURNS trigger AS $$ BEGIN "
                                         "IF NEW.id >= 98 THEN RAISE EXCEPTION 'refused'; END IF; "
                                         "RETURN NEW; END $$ LANGUAGE plpgsql");
      dactest::ExecDirect(database_, "CREATE TRIGGER refuse BEFORE INSERT ON " + table_ +
                                         " FOR EACH ROW EXECUTE FUNCTION " + table_ + "_refuse()");
    } else {
      dactest::ExecDirect(database_, "CREATE TRIGGER " + table_ + "_fail BEFORE INSERT ON " +
                                         table_ +
                                         " WHEN new.id = 98 BEGIN "
                                         "SELECT RAISE(ABORT, 'refused'); END");
      dactest::ExecDirect(database_, "CREATE TRIGGER " + table_ + "_end BEFORE INSERT ON " +
                                         table_ +
                                         " WHEN new.id = 99 BEGIN "
                                         "SELECT RAISE(ROLLBACK, 'ended'); END");
    }
    transaction_.SetDefaultDatabase(&database_);
  }
  void TearDown() override {
    transaction_.SetDefaultDatabase(nullptr);
    database_.Close();
    database_.Open();
    dactest::ExecDirect(database_, "DROP TABLE " + table_);
    if (IsPostgres()) dactest::ExecDirect(database_, "DROP FUNCTION " + table_ + "_refuse()");
  }

  void Insert(int id) {
    dactest::ExecIn(transaction_, "INSERT INTO " + table_ + " VALUES (" + std::to_string(id) + ")");
  }
  // What a second connection sees: the committed rows.
  std::string Committed() {
    return dactest::QueryScalar(database_, "SELECT COUNT(*) FROM " + table_);
  }

  std::string table_;
  TDACDatabase database_;
  TDACTransaction transaction_;
};

TEST_P(EndedTransaction, AFailedStatementTellsWhetherTheTransactionIsStillHeld) {
  const TFailureCase cases[] = {{"fails", false}, {"ends", true}};
  for (const TFailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // PostgreSQL keeps the transaction after any failed statement: the layer takes back only
    // the statement.
    if (IsPostgres() && c.endsTransaction) continue;
    transaction_.StartTransaction();
    EXPECT_TRUE(transaction_.StillHeld());
    Insert(1);
    EXPECT_THROW(Insert(c.endsTransaction ? 99 : 98), std::exception);
    EXPECT_TRUE(transaction_.Active()) << "the driver still reports a transaction";
    EXPECT_EQ(transaction_.StillHeld(), !c.endsTransaction);
    EXPECT_EQ(Committed(), "0");
    transaction_.Rollback();
    EXPECT_FALSE(transaction_.Active());
    EXPECT_EQ(Committed(), "0");
  }
}

// The driver refuses to roll back what SQLite has ended; the layer's rollback succeeds all the
// same, and the next transaction holds its writes until its commit: a rollback leaves nothing.
TEST_P(EndedTransaction, AfterTheRollbackWritesWaitForTheCommitAgain) {
  if (!IsPostgres()) {
    transaction_.StartTransaction();
    Insert(1);
    EXPECT_THROW(Insert(99), std::exception);
    ASSERT_FALSE(transaction_.StillHeld());
    transaction_.Rollback();
  }
  for (const bool commit : {false, true}) {
    transaction_.StartTransaction();
    ASSERT_TRUE(transaction_.StillHeld());
    Insert(2);
    Insert(3);
    EXPECT_EQ(Committed(), "0") << "written before the commit";
    if (commit)
      transaction_.Commit();
    else
      transaction_.Rollback();
    EXPECT_EQ(Committed(), commit ? "2" : "0");
  }
}

INSTANTIATE_FOR_BOTH_DATABASES(EndedTransaction);

}  // namespace
