#include "settings/TextFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <ctime>
#include <random>
#include <string_view>

#include "settings/SettingsError.h"

namespace settings {
namespace {

// Temporaries are named "<file>.~<pid>.<unique>.tmp": the pid tells whether the save that made
// one may still be running.
constexpr std::string_view kMark = ".~";
constexpr std::string_view kEnd = ".tmp";
constexpr std::string_view kUniqueAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kUniqueLength = 8;
// No save takes this long: an older temporary is stale even when its pid is in use again.
constexpr time_t kStaleAfterSeconds = 600;

[[noreturn]] void Fail(const std::string& path, const char* step, int error) {
  throw ESettingsError("Cannot write " + path + " (" + step + "): " + std::strerror(error));
}

struct TPathParts {
  std::string Folder, Name;
};

TPathParts Split(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string UniquePart() {
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, kUniqueAlphabet.size() - 1);
  std::string unique(kUniqueLength, ' ');
  for (char& c : unique) c = kUniqueAlphabet[pick(random)];
  return unique;
}

// The pid in the name of a temporary of fileName; nothing when entry is no such temporary.
std::optional<pid_t> TemporaryOwner(std::string_view entry, std::string_view fileName) {
  if (!entry.starts_with(fileName) || !entry.ends_with(kEnd)) return std::nullopt;
  entry.remove_prefix(fileName.size());
  if (!entry.starts_with(kMark)) return std::nullopt;
  entry.remove_prefix(kMark.size());
  entry.remove_suffix(kEnd.size());
  long pid = 0;
  const auto [end, error] = std::from_chars(entry.data(), entry.data() + entry.size(), pid);
  if (error != std::errc() || end == entry.data() || pid <= 0 || pid > INT_MAX) return std::nullopt;
  std::string_view unique = entry.substr(std::size_t(end - entry.data()));
  if (unique.size() != kUniqueLength + 1 || unique.front() != '.') return std::nullopt;
  if (unique.find_first_not_of(kUniqueAlphabet, 1) != std::string_view::npos) return std::nullopt;
  return static_cast<pid_t>(pid);
}

bool ProcessGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// Removes the temporaries of path that no running save can own any more. Failures are left
// alone: a folder we cannot clean fails the save itself, with its own error.
void RemoveStaleTemporaries(const std::string& path) {
  const TPathParts parts = Split(path);
  DIR* folder = opendir(parts.Folder.c_str());
  if (!folder) return;
  const time_t now = time(nullptr);
  while (const dirent* entry = readdir(folder)) {
    const std::optional<pid_t> owner = TemporaryOwner(entry->d_name, parts.Name);
    struct stat info {};
    if (!owner || fstatat(dirfd(folder), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(info.st_mode) && (ProcessGone(*owner) || now - info.st_mtime > kStaleAfterSeconds))
      unlinkat(dirfd(folder), entry->d_name, 0);
  }
  closedir(folder);
}

std::atomic<TSaveStepObserver> saveStepObserver{nullptr};

void Reached(TSaveStep step, const std::string& path) {
  if (const TSaveStepObserver observer = saveStepObserver.load()) observer(step, path);
}

// Makes a rename in the folder survive a crash of the machine. The new file is in place
// already, so a folder that cannot be synced does not fail the save.
void SyncFolder(const std::string& path) {
  const int fd = open(Split(path).Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// The temporary file of one replacing write; removed unless it was renamed into place.
class TTemporaryFile {
 public:
  // Created with the mode of the file it replaces, never a wider one, or with the usual mode
  // of new files when there is none.
  explicit TTemporaryFile(const std::string& target) : target_(target) {
    struct stat previous {};
    const bool replacing = stat(target.c_str(), &previous) == 0;
    const mode_t mode = replacing ? previous.st_mode & 07777 : 0666;
    for (int attempt = 0; fd_ < 0; ++attempt) {
      name_ = target + std::string(kMark) + std::to_string(getpid()) + "." + UniquePart() +
              std::string(kEnd);
      fd_ = open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd_ < 0 && (errno != EEXIST || attempt == 100)) Fail(target, "create", errno);
    }
    // The process's umask may have narrowed it.
    if (replacing && fchmod(fd_, mode) != 0) {
      const int error = errno;
      Discard();
      Fail(target, "chmod", error);
    }
  }
  ~TTemporaryFile() { Discard(); }
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;

  void Write(std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t written = write(fd_, bytes.data() + done, bytes.size() - done);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) Fail(target_, "write", written < 0 ? errno : ENOSPC);
      done += static_cast<std::size_t>(written);
    }
  }
  void Commit() {
    if (fsync(fd_) != 0) Fail(target_, "sync", errno);
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) Fail(target_, "close", errno);
    Reached(TSaveStep::TemporarySynced, target_);
    if (rename(name_.c_str(), target_.c_str()) != 0) Fail(target_, "rename", errno);
    renamed_ = true;
  }

 private:
  void Discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!renamed_ && !name_.empty()) unlink(name_.c_str());
    name_.clear();
  }

  std::string target_, name_;
  int fd_ = -1;
  bool renamed_ = false;
};

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) return std::nullopt;
  if (fd < 0) throw ESettingsError("Cannot read " + path + ": " + std::strerror(errno));
  std::string bytes;
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      throw ESettingsError("Cannot read " + path + ": " + std::strerror(error));
    }
    if (got == 0) break;
    bytes.append(chunk, static_cast<size_t>(got));
  }
  ::close(fd);
  return bytes;
}

void WriteFileReplacing(const std::string& path, const std::string& bytes) {
  RemoveStaleTemporaries(path);
  TTemporaryFile temporary(path);
  Reached(TSaveStep::TemporaryCreated, path);
  // In two halves, so that a save can be watched with its temporary half written.
  const std::string_view whole = bytes;
  temporary.Write(whole.substr(0, whole.size() / 2));
  Reached(TSaveStep::HalfWritten, path);
  temporary.Write(whole.substr(whole.size() / 2));
  temporary.Commit();
  Reached(TSaveStep::Renamed, path);
  SyncFolder(path);
}

TSaveStepObserver SetSaveStepObserver(TSaveStepObserver observer) {
  return saveStepObserver.exchange(observer);
}

void KeepDamagedFileAside(const std::string& path, const std::string& bytes) {
  WriteFileReplacing(path + ".bak", bytes);
}

}  // namespace settings
