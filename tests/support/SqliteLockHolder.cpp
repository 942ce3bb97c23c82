/*
 * Starts the sqlite3 shell on a database file, feeds it the statements through its standard input
 * and waits, on its merged output, for a marker it prints only after them. Release closes the
 * input to end the shell and reaps it, and the destructor calls Release.
 */
#include "tests/support/SqliteLockHolder.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace testdb {
namespace {

constexpr int kStartMs = 30000;

// Reads the shell's output until marker, failing on an error it prints or past the deadline.
void readUntil(int output, const std::string& marker) {
  std::string seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMs);
  while (seen.find(marker) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{output, POLLIN, 0};
    if (left.count() <= 0 || poll(&ready, 1, int(left.count())) <= 0)
      throw std::runtime_error("sqlite3 did not take the lock: " + seen);
    char buffer[256];
    const ssize_t length = read(output, buffer, sizeof buffer);
    if (length <= 0) throw std::runtime_error("sqlite3 ended: " + seen);
    seen.append(buffer, size_t(length));
    // Any "Error" or "error" in the output fails at once, since the shell's errors arrive on the
    // same pipe.
    if (seen.find("Error") != std::string::npos || seen.find("error") != std::string::npos)
      throw std::runtime_error("sqlite3: " + seen);
  }
}

}  // namespace

TSqliteLockHolder::TSqliteLockHolder(const std::string& file, const std::string& statements) {
  int toShell[2], fromShell[2];
  if (pipe(toShell) != 0) throw std::runtime_error("pipe");
  if (pipe(fromShell) != 0) {
    close(toShell[0]);
    close(toShell[1]);
    throw std::runtime_error("pipe");
  }
  pid_ = fork();
  if (pid_ == 0) {
    dup2(toShell[0], 0);
    dup2(fromShell[1], 1);
    // Standard error joins standard output so readUntil sees failures.
    dup2(fromShell[1], 2);
    for (int fd : {toShell[0], toShell[1], fromShell[0], fromShell[1]}) close(fd);
    alarm(60);  // the longest it may hold the file
    // The pending alarm survives exec, and its default action ends the shell.
    execlp("sqlite3", "sqlite3", "-batch", file.c_str(), static_cast<char*>(nullptr));
    // Reached only when exec fails; readUntil then sees the output end.
    _exit(127);
  }
  close(toShell[0]);
  close(fromShell[1]);
  input_ = toShell[1];
  const int output = fromShell[0];
  try {
    if (pid_ < 0) throw std::runtime_error("fork");
    // The marker follows the statements, so "held" appears only once they ran.
    const std::string script = statements + "\n.print held\n";
    if (write(input_, script.data(), script.size()) != ssize_t(script.size()))
      throw std::runtime_error("writing to sqlite3");
    readUntil(output, "held");
  } catch (...) {
    close(output);
    // Also covers a failed fork: pid_ is then -1, so Release only closes the input.
    Release();
    throw;
  }
  close(output);
}

TSqliteLockHolder::~TSqliteLockHolder() { Release(); }

void TSqliteLockHolder::Release() {
  if (input_ >= 0) close(input_);  // end of input: the shell rolls back and exits
  input_ = -1;
  if (pid_ <= 0) return;
  int status = 0;
  // Polls every 10 ms; after 500 tries, about five seconds, the shell is killed and still waited
  // for.
  for (int waited = 0; waitpid(pid_, &status, WNOHANG) == 0; ++waited) {
    if (waited == 500) kill(pid_, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Makes a second Release, such as the destructor's after an explicit one, do nothing.
  pid_ = -1;
}

}  // namespace testdb
