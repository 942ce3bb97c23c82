// The conversion's process killed at random moments: the host tables are afterwards exactly
// as before the run or, once the commit went through, exactly as after it; never a mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <thread>

#include "tests/faults/KillPlan.h"
#include "tests/faults/TableChecksums.h"
#include "tests/support/HostDatabase.h"

namespace {

using namespace faults;
using std::chrono::seconds;

// Used when MORVEL_FAULTS_SEED is unset. The seed in use is printed first, so a run can be
// repeated with it.
constexpr unsigned long long kDefaultSeed = 20240611;
// With four moments, 20 trials give each moment five trials at least.
constexpr int kMinimumTrials = 20;
constexpr int kBatches = 4;
const char* const kScript = "tests/faults/many_products.sql";
// Trials take the moments in turn: trial 1 DuringApply, 2 BetweenApplies, 3 DuringCommit, 4
// Anytime, 5 DuringApply again.
const TMoment kMoments[] = {TMoment::DuringApply, TMoment::BetweenApplies, TMoment::DuringCommit,
                            TMoment::Anytime};

// Unset or empty gives the fallback. Text that strtoull cannot read gives 0, which the trial count
// then raises to kMinimumTrials.
unsigned long long EnvNumber(const char* name, unsigned long long fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

// The batch count goes first, then each line of the host's connection parameters in their order.
std::vector<std::string> ChildArguments(const convtest::THostDatabase& host) {
  std::vector<std::string> arguments{std::to_string(kBatches)};
  for (const std::string& line : host.Params()) arguments.push_back(line);
  return arguments;
}

// A killed client's server session may still be ending its transaction: wait until nothing
// holds a lock on the host's tables, so that what is read is what stays.
void WaitForServerSessions(convtest::THostDatabase& host) {
  if (host.Kind() != testdb::Kind::PostgreSQL) return;
  const std::string held =
      "SELECT count(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation "
      "JOIN pg_namespace n ON n.oid = c.relnamespace "
      "WHERE n.nspname = current_schema() AND l.pid <> pg_backend_pid()";
  // Polls every 20 ms and throws once 60 s have passed with a lock still held.
  const TClock::time_point deadline = TClock::now() + seconds(60);
  while (host.Scalar(held) != "0") {
    if (TClock::now() > deadline) throw std::runtime_error("a killed client's session lives on");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Mixed trials are counted only in Mixed, never through Count, so Trials equals Before plus After
// and leaves them out.
struct TFigures {
  int Trials = 0, Before = 0, After = 0, Mixed = 0;
  std::map<std::string, std::pair<int, int>> ByPhase;  // before, after
  void Count(TPhase phase, bool after) {
    ++Trials;
    ++(after ? After : Before);
    auto& counts = ByPhase[PhaseName(phase)];
    ++(after ? counts.second : counts.first);
  }
};

// RunReference must run before any trial: it fills before_, after_ and shape_, which RunTrial,
// StateText and Judge compare against.
class KillTrials : public testing::TestWithParam<testdb::Kind> {
 protected:
  std::string Child() const { return MORVEL_KILL_CHILD; }

  // Runs the conversion to the end on a fresh host database: the states before and after,
  // and the shape of the run for choosing moments.
  void RunReference() {
    convtest::THostDatabase host(GetParam(), kScript);
    before_ = ReadChecksums(host.Params());
    TChildProcess child(Child(), ChildArguments(host));
    const int status = child.Wait(seconds(300));
    // The reference run must exit with 0 and report "committed", or there is no after state to
    // judge trials by.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << StatusText(status);
    ASSERT_TRUE(child.Reported("committed"));
    after_ = ReadChecksums(host.Params());
    shape_ = ShapeOf(child, kBatches);
  }

  void RunTrial(int number, const TKillPlan& plan, TFigures& figures) {
    convtest::THostDatabase host(GetParam(), kScript);
    // Every trial starts from a fresh host, which must match the reference's before state for the
    // comparison to mean anything.
    ASSERT_EQ(ReadChecksums(host.Params()), before_) << "the host data is not the same each time";
    TChildProcess child(Child(), ChildArguments(host));
    const int status = KillByPlan(child, plan, seconds(120));
    // A kill by signal or a normal exit with 0 passes, since the run may finish before the chosen
    // moment. Only a nonzero exit fails.
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0)
        << "the conversion failed by itself: " << StatusText(status);
    // The checksums are read only after the killed client's server session has let go of its
    // locks.
    WaitForServerSessions(host);
    const TTableChecksums now = ReadChecksums(host.Params());
    const TPhase phase = PhaseAtEnd(child.Events());
    std::cout << "  trial " << number << " (" << plan.Text() << "): " << StatusText(status) << " "
              << PhaseName(phase) << " -> " << StateText(now) << std::endl;
    Judge(number, phase, now, figures);
  }

  // Whole states are compared first. Otherwise each table is labelled alone, e.g. "MIXED: product
  // after, productprice before, familyprice neither".
  std::string StateText(const TTableChecksums& now) const {
    if (now == before_) return "before";
    if (now == after_) return "after";
    const auto side = [](uint64_t value, uint64_t before, uint64_t after) {
      return value == before ? "before" : value == after ? "after" : "neither";
    };
    return std::string("MIXED: product ") + side(now.Product, before_.Product, after_.Product) +
           ", productprice " + side(now.ProductPrice, before_.ProductPrice, after_.ProductPrice) +
           ", familyprice " + side(now.FamilyPrice, before_.FamilyPrice, after_.FamilyPrice);
  }

  // A mixed state fails the trial and skips the phase checks. Committed must show after, and any
  // phase before Committing must show before. Committing, and any later phase other than
  // Committed, may show either.
  void Judge(int number, TPhase phase, const TTableChecksums& now, TFigures& figures) {
    const bool isBefore = now == before_, isAfter = now == after_;
    if (!isBefore && !isAfter) {
      ++figures.Mixed;
      ADD_FAILURE() << "trial " << number << ": the host tables are neither as before nor as after";
      return;
    }
    figures.Count(phase, isAfter);
    if (phase == TPhase::Committed) {
      EXPECT_TRUE(isAfter) << "trial " << number << ": a commit was lost";
    }
    if (phase < TPhase::Committing) {
      EXPECT_TRUE(isBefore) << "trial " << number << ": work committed without OK";
    }
  }

  TTableChecksums before_, after_;
  TRunShape shape_;
};

void PrintFigures(const char* database, const TFigures& figures) {
  std::cout << database << ": " << figures.Trials << " trials, " << figures.Before << " as before, "
            << figures.After << " as after, " << figures.Mixed << " mixed\n";
  for (const auto& [phase, counts] : figures.ByPhase)
    std::cout << "  killed " << phase << ": " << counts.first << " before, " << counts.second
              << " after\n";
}

TEST_P(KillTrials, TheHostTablesAreAsBeforeOrAsAfterNeverAMix) {
  const unsigned long long seed = EnvNumber("MORVEL_FAULTS_SEED", kDefaultSeed);
  // A longer run may ask for more trials, never for fewer.
  const int trials =
      std::max(int(EnvNumber("MORVEL_FAULTS_TRIALS", kMinimumTrials)), kMinimumTrials);
  std::cout << testdb::KindName(GetParam()) << ": seed " << seed << " (MORVEL_FAULTS_SEED), "
            << trials << " trials (MORVEL_FAULTS_TRIALS)" << std::endl;
  ASSERT_NO_FATAL_FAILURE(RunReference());
  // If any table were the same before and after, a trial could not tell the two states apart for
  // it.
  for (const auto& [name, before, after] :
       {std::tuple{"product", before_.Product, after_.Product},
        std::tuple{"productprice", before_.ProductPrice, after_.ProductPrice},
        std::tuple{"familyprice", before_.FamilyPrice, after_.FamilyPrice}})
    ASSERT_NE(before, after) << "the run to the end left " << name << " unchanged";
  std::cout << "  run to the end: " << shape_.Statements << " update statements in "
            << std::chrono::duration_cast<std::chrono::milliseconds>(shape_.Total).count()
            << " ms, commit "
            << std::chrono::duration_cast<std::chrono::microseconds>(shape_.Commit).count() << " us"
            << std::endl;
  // One generator, seeded once, feeds every ChoosePlan call in trial order.
  std::mt19937_64 random(seed);
  TFigures figures;
  for (int trial = 1; trial <= trials; ++trial) {
    const TKillPlan plan = ChoosePlan(kMoments[(trial - 1) % std::size(kMoments)], shape_, random);
    ASSERT_NO_FATAL_FAILURE(RunTrial(trial, plan, figures));
  }
  PrintFigures(testdb::KindName(GetParam()), figures);
  // Judge has already failed each mixed trial; this repeats the verdict after the summary is
  // printed.
  EXPECT_EQ(figures.Mixed, 0);
}

// The suite runs once per database kind, and each instance is named by KindName.
INSTANTIATE_TEST_SUITE_P(RealDrivers, KillTrials,
                         testing::Values(testdb::Kind::SQLite, testdb::Kind::PostgreSQL),
                         [](const auto& info) {
                           return std::string(testdb::KindName(info.param));
                         });

}  // namespace
