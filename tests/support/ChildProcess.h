#pragma once
// A program of the test folder run as a child process that reports its progress, one line an
// event ("word" or "word number"), on descriptor 3; the test reads the events as they come
// and may kill the child at any of them.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace faults {

using TClock = std::chrono::steady_clock;

struct TEvent {
  std::string Name;
  long Value = 0;
  TClock::time_point At;
};

class TChildProcess {
 public:
  TChildProcess(const std::string& program, const std::vector<std::string>& arguments);
  // A child still running is killed and reaped.
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  TClock::time_point Started() const { return started_; }
  // Reads events until one satisfies until (true), the output ends or the deadline passes.
  bool ReadUntil(const std::function<bool(const TEvent&)>& until, TClock::time_point deadline);
  // Reads events until the deadline (the child may end earlier).
  void ReadFor(TClock::duration duration);
  void Kill();
  // Reads what the child reports until it ends, answers its wait status; a child still
  // running after limit is killed.
  int Wait(TClock::duration limit);
  const std::vector<TEvent>& Events() const { return events_; }
  bool Reported(const std::string& name) const;

 private:
  // One read of what is available; false once the output has ended.
  bool ReadSome(int timeoutMs);
  void ParseLines();

  pid_t pid_ = -1;
  int output_ = -1;
  bool ended_ = false;
  TClock::time_point started_;
  std::string pending_;
  std::vector<TEvent> events_;
  size_t parsed_ = 0;
};

// "killed by signal 9", "exit status 0", ...
std::string StatusText(int status);

}  // namespace faults
