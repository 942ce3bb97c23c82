#pragma once
// The moments at which a kill trial ends the conversion's process, chosen from the shape of
// a run to the end, and where the process turned out to be when it died.
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace faults {

enum class TMoment { Anytime, DuringApply, BetweenApplies, DuringCommit };
const char* MomentName(TMoment moment);

// A run to the end as the child reported it: how many update statements, how long it took,
// how long from the end of one apply to the start of the next, how long the commit.
struct TRunShape {
  long Statements = 0;
  int Batches = 0;
  TClock::duration Total{}, BetweenApplies{}, Commit{};
};
TRunShape ShapeOf(const TChildProcess& run, int batches);

struct TKillPlan {
  TMoment Moment = TMoment::Anytime;
  // The event to wait for ("" = the start) and its number (a statement's count, a batch).
  std::string Trigger;
  long Value = 0;
  std::chrono::microseconds Delay{};
  std::string Text() const;
};
TKillPlan ChoosePlan(TMoment moment, const TRunShape& shape, std::mt19937_64& random);

// Waits for the plan's trigger, then its delay, reading the child's events all along, and
// kills the child; answers its wait status once it is gone.
int KillByPlan(TChildProcess& child, const TKillPlan& plan, TClock::duration limit);

// The last thing the child reported before it died.
enum class TPhase { Starting, Applying, BetweenApplies, Committing, Committed };
TPhase PhaseAtEnd(const std::vector<TEvent>& events);
const char* PhaseName(TPhase phase);

}  // namespace faults
