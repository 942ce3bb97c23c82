// Saves a settings file version after version until it is killed, the way the window saves,
// telling on descriptor 3 when each save starts ("saving N") and ends ("saved N"), so that
// the kill trials can end it in the middle of a save. Given a step, it stops itself at that
// step of its first save ("stopped N") and waits there to be killed, so that every moment of
// a save is tried on purpose, not by chance.
//
//   settings_save_child ini|layout PATH FIRST_VERSION COUNT [created|half|synced|renamed|saved]
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "settings/TextFile.h"
#include "tests/settings/SaveLoopDocuments.h"

namespace {

constexpr int kEvents = 3;

void Report(const char* name, long version) {
  const std::string line = std::string(name) + " " + std::to_string(version) + "\n";
  if (write(kEvents, line.data(), line.size()) < 0) std::perror("progress");
}

// Where the first save stops: one of the save's own steps, or just after it ("saved").
struct TStop {
  std::optional<settings::TSaveStep> Step;
  bool AfterSave = false;
  long Version = 0;
  std::string Path;
};
TStop stop;

[[noreturn]] void StopHere(long version) {
  Report("stopped", version);
  for (;;) pause();  // the test's kill ends it here
}

void StopAtStep(settings::TSaveStep step, const std::string& path) {
  if (stop.Step == step && path == stop.Path) StopHere(stop.Version);
}

std::optional<TStop> StopNamed(const char* name, long version) {
  static const std::pair<const char*, settings::TSaveStep> steps[] = {
      {"created", settings::TSaveStep::TemporaryCreated},
      {"half", settings::TSaveStep::HalfWritten},
      {"synced", settings::TSaveStep::TemporarySynced},
      {"renamed", settings::TSaveStep::Renamed}};
  for (const auto& [text, step] : steps)
    if (std::strcmp(name, text) == 0) return TStop{step, false, version, {}};
  if (std::strcmp(name, "saved") == 0) return TStop{std::nullopt, true, version, {}};
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the test
  const std::optional<settingstest::TSavedKind> kind =
      argc == 5 || argc == 6 ? settingstest::KindNamed(argv[1]) : std::nullopt;
  std::optional<TStop> stopAt;
  if (kind && argc == 6) stopAt = StopNamed(argv[5], std::atol(argv[3]));
  if (!kind || (argc == 6 && !stopAt)) {
    std::fprintf(
        stderr,
        "usage: %s ini|layout PATH FIRST_VERSION COUNT [created|half|synced|renamed|saved]\n",
        argv[0]);
    return 2;
  }
  if (stopAt) {
    stop = *stopAt;
    stop.Path = argv[2];
    settings::SetSaveStepObserver(StopAtStep);
  }
  try {
    const long first = std::stol(argv[3]), count = std::stol(argv[4]);
    for (long version = first; version < first + count; ++version) {
      Report("saving", version);
      settingstest::SaveVersion(*kind, argv[2], version);
      Report("saved", version);
      if (stopAt && stop.AfterSave) StopHere(version);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "save failed: %s\n", error.what());
    return 1;
  }
  return 0;
}
