#pragma once
// What the save fault tests share: the temporaries a save leaves, a folder's files as they
// are, and a folder this process cannot write.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace settingstest {

// The files of folder named like a temporary of fileName: "<fileName>.~<pid>.<8 letters or
// digits>.tmp".
std::vector<std::string> TemporariesOf(const std::string& folder, const std::string& fileName);

// The permission bits of a file (a failure to read them fails the test).
mode_t ModeOf(const std::string& path);

// Every entry of folder with its bytes (folders as "<folder>").
std::map<std::string, std::string> FolderContents(const std::string& folder);

// The pid of a process that has ended and been reaped.
pid_t EndedProcessId();

// Tells, as it happens, when a file is created in a folder or renamed into it (inotify).
enum class TFolderEvent { Created, RenamedInto };

class TFolderWatch {
 public:
  explicit TFolderWatch(const std::string& folder);
  ~TFolderWatch();
  TFolderWatch(const TFolderWatch&) = delete;
  TFolderWatch& operator=(const TFolderWatch&) = delete;

  // Forgets what happened so far.
  void Drain();
  // Waits until what happens to a file whose name satisfies match; false at the deadline.
  bool WaitFor(TFolderEvent what, const std::function<bool(const std::string& name)>& match,
               std::chrono::steady_clock::time_point deadline);

 private:
  int fd_ = -1;
};

// Makes folder unwritable for this process for the life of the object: mode 0555, and, when
// the process runs as root (whom modes do not stop), the effective user nobody meanwhile.
class TUnwritableFolder {
 public:
  explicit TUnwritableFolder(const std::string& folder);
  ~TUnwritableFolder();
  TUnwritableFolder(const TUnwritableFolder&) = delete;
  TUnwritableFolder& operator=(const TUnwritableFolder&) = delete;

  // Proof that the folder is really closed to writes: creating a file there fails.
  bool RefusesNewFiles() const;

 private:
  std::string folder_;
  bool switchedUser_ = false;
};

}  // namespace settingstest
