/*
 * Runs a program with the write end of a pipe as its descriptor 3 and turns each line it writes
 * there into a timestamped event. The constructor spawns the child and then closes the parent's
 * copy of the write end, so end of output on the read end means the child has ended. ReadSome does
 * one poll and read, ParseLines splits whole lines, and ReadUntil, ReadFor and Wait loop over
 * ReadSome. ReadUntil and ReadFor share the parsed_ cursor, so each event is offered to at most
 * one predicate, while Events and Reported see them all.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace faults {

namespace {

constexpr int kEventDescriptor = 3;

// Built right after the failing call, while errno still holds its error.
std::runtime_error SystemError(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

// Spawns program with the write end of the event pipe as its descriptor 3.
pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments, int writeEnd) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 in the child clears close-on-exec on descriptor 3, so that copy is the only one of the
  // pipe the child keeps.
  posix_spawn_file_actions_adddup2(&actions, writeEnd, kEventDescriptor);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    // posix_spawn answers its error instead of setting errno, so it is copied there for
    // SystemError.
    errno = error;
    throw SystemError("cannot start " + program);
  }
  return pid;
}

}  // namespace

TChildProcess::TChildProcess(const std::string& program,
                             const std::vector<std::string>& arguments) {
  int ends[2];
  // Close-on-exec on both ends keeps the read end and the original write end out of the child.
  if (pipe2(ends, O_CLOEXEC) != 0) throw SystemError("pipe");
  // dup2 onto the same number would keep close-on-exec: keep the write end above 3.
  int writeEnd = ends[1];
  if (writeEnd <= kEventDescriptor) {
    writeEnd = fcntl(ends[1], F_DUPFD_CLOEXEC, kEventDescriptor + 1);
    close(ends[1]);
  }
  output_ = ends[0];
  // On any failure the descriptors still open are closed before rethrowing; the destructor does
  // not run for a constructor that throws.
  try {
    if (writeEnd < 0) throw SystemError("fcntl");
    started_ = TClock::now();
    pid_ = Spawn(program, arguments, writeEnd);
  } catch (...) {
    if (writeEnd >= 0) close(writeEnd);
    close(output_);
    throw;
  }
  // Once the parent's copy is gone, only the child holds the write end, which is what lets the
  // read end reach end of file.
  close(writeEnd);
}

TChildProcess::~TChildProcess() {
  if (pid_ > 0) {
    // Kills and reaps a child that Wait did not; after Wait, pid_ is -1 and this is skipped.
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (output_ >= 0) close(output_);
}

bool TChildProcess::ReadSome(int timeoutMs) {
  if (ended_) return false;
  pollfd waiting{output_, POLLIN, 0};
  // A negative timeout becomes 0, a poll that returns at once.
  const int ready = poll(&waiting, 1, std::max(timeoutMs, 0));
  if (ready < 0 && errno != EINTR) throw SystemError("poll");
  // A timeout or an interrupted poll returns true: the output is still open, only nothing came.
  if (ready <= 0) return true;
  char buffer[4096];
  const ssize_t count = read(output_, buffer, sizeof buffer);
  if (count < 0) {
    if (errno == EINTR || errno == EAGAIN) return true;
    throw SystemError("read");
  }
  // A read of 0 bytes is end of file, so the child has ended; ended_ makes later calls return
  // false without polling.
  if (count == 0) {
    ended_ = true;
    return false;
  }
  pending_.append(buffer, size_t(count));
  ParseLines();
  return true;
}

void TChildProcess::ParseLines() {
  const TClock::time_point now = TClock::now();
  size_t end;
  while ((end = pending_.find('\n')) != std::string::npos) {
    std::istringstream line(pending_.substr(0, end));
    // Only whole lines are parsed; a line still being written stays in pending_ until its newline
    // arrives.
    pending_.erase(0, end + 1);
    TEvent event;
    // A line of only a word leaves Value 0; At is the time of the read, shared by every line of
    // one read.
    line >> event.Name >> event.Value;
    event.At = now;
    events_.push_back(event);
  }
}

bool TChildProcess::ReadUntil(const std::function<bool(const TEvent&)>& until,
                              TClock::time_point deadline) {
  for (;;) {
    // Resumes at parsed_, so events already offered to an earlier predicate are skipped; the
    // matching event is consumed too.
    for (; parsed_ < events_.size(); ++parsed_)
      if (until(events_[parsed_])) {
        ++parsed_;
        return true;
      }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now());
    // Reads in slices of at most 100 ms so the deadline is checked often; answers false at the
    // deadline or when the output ends with no match.
    if (left.count() <= 0 || !ReadSome(int(std::min<long>(left.count(), 100)))) return false;
  }
}

void TChildProcess::ReadFor(TClock::duration duration) {
  // The predicate never matches, so everything read is marked as offered and later ReadUntil calls
  // skip it.
  ReadUntil([](const TEvent&) { return false; }, TClock::now() + duration);
}

void TChildProcess::Kill() {
  if (pid_ > 0) kill(pid_, SIGKILL);
}

int TChildProcess::Wait(TClock::duration limit) {
  // The output ends when the child does (it holds the only write end): reading on meanwhile
  // keeps a child that reports much from blocking on a full pipe.
  const TClock::time_point deadline = TClock::now() + limit;
  // ReadSome answers false once the output has ended; past the deadline the child is killed and
  // the loop stops reading at once.
  while (ReadSome(100))
    if (TClock::now() > deadline) {
      Kill();
      break;
    }
  int status = 0;
  if (pid_ > 0) {
    // Retries only on EINTR; pid_ -1 afterwards keeps the destructor and a second Wait from
    // waiting again, the latter answering 0.
    while (waitpid(pid_, &status, 0) < 0)
      if (errno != EINTR) throw SystemError("waitpid");
    pid_ = -1;
  }
  return status;
}

bool TChildProcess::Reported(const std::string& name) const {
  // Looks at every event, whatever ReadUntil has consumed.
  return std::any_of(events_.begin(), events_.end(),
                     [&](const TEvent& event) { return event.Name == name; });
}

std::string StatusText(int status) {
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  return "wait status " + std::to_string(status);
}

}  // namespace faults
