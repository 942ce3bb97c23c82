/*
 * Gives the settings tests a sandbox: a global gtest environment points HOME and XDG_CONFIG_HOME
 * at a fresh folder and holds one QApplication for the whole run. The helpers make folders, read
 * and write whole files, and change an environment variable or the file size limit for a scope,
 * putting the old value back on destruction.
 */
#include "tests/settings/SettingsTestSupport.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QApplication>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "tests/support/TestDatabases.h"

namespace settingstest {
namespace {

// The whole binary runs inside a sandbox home and with one QApplication.
class TSettingsEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    std::string home = NewFolder("home");
    // Set before the QApplication is made, so that code reading them from here on, the
    // QApplication included, sees the sandbox.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    application_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override { application_.reset(); }

 private:
  // argc and argv are members because a QApplication needs them to stay valid for as long as it
  // lives.
  int argc_ = 1;
  char name_[16] = "settings_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> application_;
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new TSettingsEnvironment);

}  // namespace

std::string NewFolder(const std::string& prefix) {
  std::string folder = testdb::TempDir() + "/" + testdb::UniqueName("settings_" + prefix);
  // remove_all clears anything a name clash left there, so the folder starts empty.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
  // Checked after writing, so a failed open and a failed write both throw.
  if (!file) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

TEnvOverride::TEnvOverride(const char* name, const std::optional<std::string>& value)
    : name_(name) {
  // Records whether the variable was set at all, so the destructor can unset it rather than leave
  // it set to an empty value.
  if (const char* old = std::getenv(name)) previous_ = old;
  if (value)
    setenv(name, value->c_str(), 1);
  else
    unsetenv(name);
}

TEnvOverride::~TEnvOverride() {
  if (previous_)
    setenv(name_.c_str(), previous_->c_str(), 1);
  else
    unsetenv(name_.c_str());
}

TFileSizeLimit::TFileSizeLimit(unsigned long bytes) {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  previousSoft_ = limit.rlim_cur;
  // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of ending the process;
  // only the soft limit is lowered.
  previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

TFileSizeLimit::~TFileSizeLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = previousSoft_;
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, previousHandler_);
}

}  // namespace settingstest
