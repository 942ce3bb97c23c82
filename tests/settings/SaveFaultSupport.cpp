/*
 * Helpers for the save-fault tests. They find a file's temporaries by a strict name pattern,
 * snapshot a folder's bytes, and yield the pid of a process already reaped. They also watch a
 * folder through a non-blocking inotify descriptor, and close a folder to writes until the guard
 * object ends. The watch's WaitFor reads queued events and then polls until the deadline; Drain
 * reuses it with an immediate deadline and a match that never succeeds.
 */
#include "tests/settings/SaveFaultSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <regex>
#include <stdexcept>

#include "tests/settings/SettingsTestSupport.h"

namespace settingstest {

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  // The mask keeps the permission bits together with setuid, setgid and sticky; if stat fails the
  // zeroed struct gives 0.
  return info.st_mode & 07777;
}
namespace {

constexpr uid_t kNobody = 65534;

std::string RegexQuoted(const std::string& text) {
  // Each regex metacharacter is prefixed with a backslash ($& is the whole match), so the dot in
  // morvel.ini matches only a dot.
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

}  // namespace

std::vector<std::string> TemporariesOf(const std::string& folder, const std::string& fileName) {
  // regex_match must cover the whole name, so a longer file name ending in fileName, or a suffix
  // after .tmp, is not listed.
  const std::regex temporary(RegexQuoted(fileName) + R"(\.~[0-9]+\.[A-Za-z0-9]{8}\.tmp)");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (std::regex_match(name, temporary)) names.push_back(name);
  }
  return names;
}

std::map<std::string, std::string> FolderContents(const std::string& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    contents[entry.path().filename().string()] =
        entry.is_directory() ? std::string("<folder>") : ReadFile(entry.path().string());
  return contents;
}

pid_t EndedProcessId() {
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  // The child leaves at once and is reaped by waitpid, so the pid returned belongs to a process
  // that has ended.
  if (pid == 0) _exit(0);
  int status = 0;
  waitpid(pid, &status, 0);
  return pid;
}

TFolderWatch::TFolderWatch(const std::string& folder) {
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0 || inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0)
    throw std::runtime_error("cannot watch " + folder);
}

TFolderWatch::~TFolderWatch() { close(fd_); }

void TFolderWatch::Drain() {
  WaitFor(
      TFolderEvent::Created, [](const std::string&) { return false; },
      std::chrono::steady_clock::now());
}

bool TFolderWatch::WaitFor(TFolderEvent what,
                           const std::function<bool(const std::string& name)>& match,
                           std::chrono::steady_clock::time_point deadline) {
  const uint32_t mask = what == TFolderEvent::Created ? IN_CREATE : IN_MOVED_TO;
  // Room for 16 events with the longest names, aligned so the casts below read whole events.
  alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
  for (;;) {
    // The descriptor is non-blocking: with nothing queued, read returns -1 and the inner loop does
    // not run.
    const ssize_t count = read(fd_, buffer, sizeof buffer);
    for (ssize_t at = 0; at < count;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if ((event->mask & mask) && event->len > 0 && match(event->name)) return true;
      at += ssize_t(sizeof(inotify_event) + event->len);
    }
    // A batch without a match is followed at once by another read; the clock is checked only when
    // the queue is empty.
    if (count > 0) continue;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd waiting{fd_, POLLIN, 0};
    // The poll result is not checked: the loop reads again and tests the deadline again.
    poll(&waiting, 1, int(left.count()));
  }
}

TUnwritableFolder::TUnwritableFolder(const std::string& folder) : folder_(folder) {
  if (chmod(folder.c_str(), 0555) != 0) throw std::runtime_error("chmod " + folder);
  // The chmod is done first, while still running as root; for root the mode alone would not stop
  // writes.
  if (geteuid() == 0) {
    if (seteuid(kNobody) != 0) throw std::runtime_error("cannot act as user nobody");
    switchedUser_ = true;
  }
}

TUnwritableFolder::~TUnwritableFolder() {
  // Root is restored before the chmod so that the mode is put back by the user who made the
  // folder.
  if (switchedUser_ && seteuid(0) != 0) std::terminate();  // the rest of the run needs root back
  chmod(folder_.c_str(), 0755);
}

bool TUnwritableFolder::RefusesNewFiles() const {
  const std::string probe = folder_ + "/probe";
  // O_EXCL makes the probe fail on an existing file rather than open it; a probe that succeeds is
  // removed again.
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return true;
  close(fd);
  unlink(probe.c_str());
  return false;
}

}  // namespace settingstest
