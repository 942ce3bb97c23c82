/*
 * Measures a run to the end, picks a random moment at which a kill trial ends the child, carries
 * that kill out and names the phase the child had reached when it died. ShapeOf turns a finished
 * child's events into a TRunShape. ChoosePlan draws a trigger event and a delay that fall within
 * that shape for the requested moment. KillByPlan waits for the trigger, then the delay, while
 * reading the child's events, and then kills the child. PhaseAtEnd reads the killed child's
 * events.
 */
#include "tests/faults/KillPlan.h"

#include <algorithm>
#include <thread>

namespace faults {

namespace {

using std::chrono::microseconds;

microseconds Micro(TClock::duration duration) {
  return std::chrono::duration_cast<microseconds>(duration);
}

// Draws from 0 to most inclusive, and a most of zero or less is raised to 1 so the range stays
// valid: a most of 0 gives 0 or 1 us.
microseconds UniformDelay(microseconds most, std::mt19937_64& random) {
  return microseconds(
      std::uniform_int_distribution<long>(0, std::max<long>(most.count(), 1))(random));
}

// Answers the first match; the default value of -1 matches any number. The pointer points into
// events, so it lives only as long as that vector stays unchanged.
const TEvent* Find(const std::vector<TEvent>& events, const std::string& name, long value = -1) {
  for (const TEvent& event : events)
    if (event.Name == name && (value < 0 || event.Value == value)) return &event;
  return nullptr;
}

}  // namespace

const char* MomentName(TMoment moment) {
  switch (moment) {
    case TMoment::Anytime: return "any time";
    case TMoment::DuringApply: return "during an apply";
    case TMoment::BetweenApplies: return "between applies";
    case TMoment::DuringCommit: return "during the commit";
  }
  return "?";
}

TRunShape ShapeOf(const TChildProcess& run, int batches) {
  const std::vector<TEvent>& events = run.Events();
  TRunShape shape;
  shape.Batches = batches;
  for (const TEvent& event : events)
    if (event.Name == "statement") shape.Statements = std::max(shape.Statements, event.Value);
  // Measured from the child's start to its last event; with no events Total stays zero.
  if (!events.empty()) shape.Total = events.back().At - run.Started();
  // Pairs each batch with the next: with 3 batches it measures applied 0 to chosen 1 and applied 1
  // to chosen 2. With one batch the loop does not run and BetweenApplies stays zero.
  for (int batch = 0; batch + 1 < batches; ++batch) {
    const TEvent* applied = Find(events, "applied", batch);
    const TEvent* next = Find(events, "chosen", batch + 1);
    if (applied && next)
      shape.BetweenApplies = std::max(shape.BetweenApplies, next->At - applied->At);
  }
  const TEvent* committing = Find(events, "committing");
  const TEvent* committed = Find(events, "committed");
  if (committing && committed) shape.Commit = committed->At - committing->At;
  return shape;
}

std::string TKillPlan::Text() const {
  std::string text = MomentName(Moment);
  text += Trigger.empty() ? ": from the start"
                          : ": at \"" + Trigger + " " + std::to_string(Value) + "\"";
  return text + " + " + std::to_string(Delay.count()) + " us";
}

TKillPlan ChoosePlan(TMoment moment, const TRunShape& shape, std::mt19937_64& random) {
  TKillPlan plan;
  plan.Moment = moment;
  switch (moment) {
    // Up to 110% of the whole run: a run of 2 s gives a delay of up to 2,200,000 us, which can
    // fall past the run's own end.
    case TMoment::Anytime: plan.Delay = UniformDelay(Micro(shape.Total) * 11 / 10, random); break;
    case TMoment::DuringApply:
      plan.Trigger = "statement";
      // Statement numbers start at 1, so at least 1 is drawn, even when no statements were seen.
      plan.Value = std::uniform_int_distribution<long>(1, std::max(shape.Statements, 1L))(random);
      plan.Delay = UniformDelay(microseconds(300), random);
      break;
    case TMoment::BetweenApplies:
      plan.Trigger = "applied";
      // Only batches that have a next one can be triggers, so 0 to Batches-2; with a single batch
      // the value is 0.
      plan.Value = std::uniform_int_distribution<long>(0, std::max(shape.Batches - 2, 0))(random);
      plan.Delay = UniformDelay(Micro(shape.BetweenApplies), random);
      break;
    case TMoment::DuringCommit:
      // Up to twice the commit's length: some kills land after it.
      plan.Trigger = "committing";
      plan.Delay = UniformDelay(std::max(Micro(shape.Commit) * 2, microseconds(1000)), random);
      break;
  }
  return plan;
}

int KillByPlan(TChildProcess& child, const TKillPlan& plan, TClock::duration limit) {
  const TClock::time_point deadline = TClock::now() + limit;
  // With no trigger the delay counts from this call. The one limit is used twice: as a deadline
  // for the trigger and as the time to wait after the kill.
  if (!plan.Trigger.empty())
    child.ReadUntil(
        [&](const TEvent& event) {
          return event.Name == plan.Trigger && event.Value == plan.Value;
        },
        deadline);
  child.ReadFor(plan.Delay);
  child.Kill();
  return child.Wait(limit);
}

TPhase PhaseAtEnd(const std::vector<TEvent>& events) {
  // Commit events are searched anywhere in the list, so they take precedence over whatever the
  // last event was.
  if (Find(events, "committed")) return TPhase::Committed;
  if (Find(events, "committing")) return TPhase::Committing;
  if (events.empty()) return TPhase::Starting;
  const std::string& last = events.back().Name;
  if (last == "applied") return TPhase::BetweenApplies;
  if (last == "statement" || last == "chosen") return TPhase::Applying;
  // Any other last event, such as connected or loaded, counts as still starting.
  return TPhase::Starting;
}

const char* PhaseName(TPhase phase) {
  switch (phase) {
    case TPhase::Starting: return "connecting or loading";
    case TPhase::Applying: return "applying";
    case TPhase::BetweenApplies: return "between applies";
    case TPhase::Committing: return "committing";
    case TPhase::Committed: return "after the commit";
  }
  return "?";
}

}  // namespace faults
