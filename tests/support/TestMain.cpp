// Shared main: tests run with Qt's offscreen platform, never on a display, and with a home of
// their own, so that nothing a test saves (settings folders, Qt's caches) reaches the real one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace {

void UseTestHome(const char* program) {
  const char* tmp = std::getenv("MORVEL_TEST_TMP");
  std::string home = std::string(tmp && *tmp ? tmp : "/tmp") + "/home";
  mkdir(tmp && *tmp ? tmp : "/tmp", 0755);
  mkdir(home.c_str(), 0755);
  const std::string name = program;
  home += "/" + name.substr(name.rfind('/') + 1);
  mkdir(home.c_str(), 0700);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  UseTestHome(argv[0]);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
