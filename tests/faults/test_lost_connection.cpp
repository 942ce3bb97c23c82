// The PostgreSQL server ends the engine's session: the engine reports it and keeps answering,
// and nothing of the run reaches the database.
#include <gtest/gtest.h>

#include <iostream>
#include <thread>

#include "dac/statements/SQLMonitor.h"
#include "tests/faults/ThreeProducts.h"
#include "tests/faults/TimedRun.h"
#include "tests/faults/UpdateStatements.h"
#include "tests/support/DacSupport.h"
#include "toolkit/db/TextUtils.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Where a lost connection must show: no call may wait for a server that is gone. A call that
// waits would wait for good; the bound is loose so that a slow, loaded machine never hits it.
constexpr milliseconds kAnswer{120000};

class LostConnection : public faults::ThreeProductsTest {
 protected:
  void SetUp() override {
    ThreeProductsTest::SetUp();
    session_ =
        dactest::QueryScalar(*engine->TheTransaction.GetConnection(), "SELECT pg_backend_pid()");
  }
  void TearDown() override {
    if (hook_) dac::SQLMonitor().RemoveHook(hook_);
    ThreeProductsTest::TearDown();
  }

  // The server ends the engine's transaction session just before the engine's update
  // statement number `before` (counting from 1) goes out.
  void EndSessionBeforeStatement(int before) {
    hook_ = dac::SQLMonitor().AddHook(
        [this, before](const void* sender, int, const std::string&, const std::string&) {
          if (faults::IsApplyUpdate(*engine, sender) && ++executed_ == before) EndSession();
        },
        1u << 1);
  }

  void EndSession() {
    host->Scalar("SELECT pg_terminate_backend(" + session_ + ")");
    // Only bounds a session that stays: its end is slower on a loaded machine.
    const auto deadline = std::chrono::steady_clock::now() + seconds(60);
    while (host->Scalar("SELECT count(*) FROM pg_stat_activity WHERE pid = " + session_) != "0") {
      if (std::chrono::steady_clock::now() > deadline)
        throw std::runtime_error("the session lives on");
      std::this_thread::sleep_for(milliseconds(10));
    }
    ended_ = true;
  }

  // Runs an engine command that must answer (return or throw) without waiting on the dead
  // session; answers the error text, "" when it succeeded.
  std::string Answer(const std::string& what, const std::function<void()>& command) {
    std::string error;
    faults::TimedRun(
        [&] {
          try {
            command();
          } catch (const std::exception& failure) {
            error = failure.what();
            if (error.empty()) error = "(an error without a message)";
          }
        },
        kAnswer, faults::EndProcess(what + " did not return after the server ended the session"));
    return error;
  }

  std::string session_;
  int hook_ = 0, executed_ = 0;
  bool ended_ = false;
};

// Row by row the session ends at A3's second statement, after its product row is written,
// and the error names A3; in chunks it ends at the chunk's second statement (the prices of the
// whole chunk), the chunk cannot be taken back to its savepoint, and the error names the chunk's
// first product, A1. Either way nothing is committed.
struct TLostCase {
  const char* name;  // for the reader of a failure
  int chunk;
  int before;                // the update execution before which the session ends
  std::vector<int> applied;  // rows unmarked in the transaction that the server then ended
  const char* product;
};

class LostConnectionDuringApply : public LostConnection {
 protected:
  void ExpectLostAndNothingCommitted(const TLostCase& c);
};

TEST_P(LostConnectionDuringApply, RowByRowTheErrorNamesTheProductAndNothingIsCommitted) {
  ExpectLostAndNothingCommitted(
      {"RowByRow", 1, 10, {1}, "A03 - Pão de Ló de Ovar com Cobertura de Choco"});
}

TEST_P(LostConnectionDuringApply, InChunksTheErrorNamesTheChunkAndNothingIsCommitted) {
  ExpectLostAndNothingCommitted({"Chunks", 200, 2, {}, "A01 - Água Mineral"});
}

void LostConnectionDuringApply::ExpectLostAndNothingCommitted(const TLostCase& c) {
  SCOPED_TRACE(c.name);
  engine->SetApplyChunkSize(c.chunk);
  EndSessionBeforeStatement(c.before);
  std::string product, cause;
  const std::string error = Answer("the apply", [&] {
    try {
      engine->ApplyConversion();
    } catch (const conversion::EConversionError& failure) {
      product = failure.Product();
      cause = failure.Cause();
      throw;
    }
  });
  ASSERT_TRUE(ended_);
  EXPECT_EQ(product, c.product) << error;
  std::cout << "driver's message: " << cause << std::endl;
  EXPECT_NE(db::Utf8UpperCase(cause).find("CONNECTION"), std::string::npos) << cause;
  // The server took the rows applied so far with the session: the log loses them, and the
  // list, which can no longer be read again, is emptied rather than shown as applied.
  const conversion::TUndoneWork undone = engine->TakeUndone();
  EXPECT_TRUE(undone.Happened);
  EXPECT_TRUE(undone.ConnectionLost);
  EXPECT_FALSE(undone.ListReloaded);
  EXPECT_EQ(undone.Products, int(c.applied.size()));
  EXPECT_EQ(engine->MDModified.RecordCount(), 0);
  EXPECT_FALSE(engine->MDProducts.Active());
  // The engine answers: OK cannot commit a transaction the server has ended; a new load
  // either reads the database again or fails; closing ends cleanly.
  const std::string ok = Answer("OK", [&] { engine->CommitChanges(); });
  std::cout << "OK answered: " << ok << std::endl;
  EXPECT_NE(ok, "") << "OK reported success for a run whose session the server had ended";
  const std::string load = Answer("a new load", [&] { engine->LoadProducts(); });
  std::cout << "a new load answered: " << (load.empty() ? "success" : load) << std::endl;
  if (load.empty()) {
    EXPECT_EQ(CellInt(1, "ACT_TABLE_TAX"), 2) << "the load did not read the database";
  }
  EXPECT_EQ(Answer("closing", [&] { engine->CloseAll(); }), "");
  EXPECT_FALSE(engine->Database.Connected());
  ExpectNothingCommitted();
}

TEST_P(LostConnection, BetweenTheApplyAndOKTheCommitFailsAndNothingIsCommitted) {
  engine->ApplyConversion();
  EndSession();
  EXPECT_NE(Answer("OK", [&] { engine->CommitChanges(); }), "")
      << "OK reported success for a run whose session the server had ended";
  const conversion::TUndoneWork undone = engine->TakeUndone();
  EXPECT_TRUE(undone.ConnectionLost);
  EXPECT_EQ(undone.Products, 3);
  EXPECT_EQ(engine->MDModified.RecordCount(), 0);
  EXPECT_EQ(Answer("closing", [&] { engine->CloseAll(); }), "");
  ExpectNothingCommitted();
}

INSTANTIATE_TEST_SUITE_P(RealDrivers, LostConnection, testing::Values(testdb::Kind::PostgreSQL),
                         convtest::DatabaseName);
INSTANTIATE_TEST_SUITE_P(RealDrivers, LostConnectionDuringApply,
                         testing::Values(testdb::Kind::PostgreSQL), convtest::DatabaseName);

}  // namespace
