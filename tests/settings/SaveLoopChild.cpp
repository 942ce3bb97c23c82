// Saves a settings file version after version until it is killed, the way the window saves,
// telling on descriptor 3 when each save starts ("saving N") and ends ("saved N"), so that
// the kill trials can end it in the middle of a save.
//
//   settings_save_child ini|layout PATH FIRST_VERSION COUNT
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

#include "tests/settings/SaveLoopDocuments.h"

namespace {

constexpr int kEvents = 3;

void Report(const char* name, long version) {
  const std::string line = std::string(name) + " " + std::to_string(version) + "\n";
  if (write(kEvents, line.data(), line.size()) < 0) std::perror("progress");
}

}  // namespace

int main(int argc, char** argv) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the test
  const std::optional<settingstest::TSavedKind> kind = argc == 5 ? settingstest::KindNamed(argv[1]) : std::nullopt;
  if (!kind) {
    std::fprintf(stderr, "usage: %s ini|layout PATH FIRST_VERSION COUNT\n", argv[0]);
    return 2;
  }
  try {
    const long first = std::stol(argv[3]), count = std::stol(argv[4]);
    for (long version = first; version < first + count; ++version) {
      Report("saving", version);
      settingstest::SaveVersion(*kind, argv[2], version);
      Report("saved", version);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "save failed: %s\n", error.what());
    return 1;
  }
  return 0;
}
