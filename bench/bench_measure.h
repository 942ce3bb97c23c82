#pragma once
// What the conversion benchmark measures with: a clock, resident and heap memory of the
// process, runs in a child process of their own so that each one's peak is its own, and
// medians.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace benchconv {

// The process's memory now; taking it starts a new peak.
struct TMemoryMark {
  long RssKb = 0;
  long HeapBytes = 0;  // bytes the allocator hands out (mallinfo2)
};
TMemoryMark MarkMemory();
// Highest resident memory since the mark, above the mark.
long PeakKbSince(const TMemoryMark& mark);
// Heap in use now, above the mark.
long HeapBytesSince(const TMemoryMark& mark);

// Wall-clock seconds and the process's processor seconds (user and system) of a piece of work.
struct TTimes {
  double Wall = 0;
  double Cpu = 0;
};
TTimes TimesOf(const std::function<void()>& work);
double SecondsOf(const std::function<void()>& work);
double Median(std::vector<double> values);

// Runs body in a child process and brings back its result (plain data).
template <typename T>
T InChild(const std::function<T()>& body) {
  static_assert(std::is_trivially_copyable_v<T>);
  int ends[2];
  if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    close(ends[0]);
    T result{};
    try {
      result = body();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "child run: %s\n", error.what());
      _exit(1);
    }
    _exit(write(ends[1], &result, sizeof result) == ssize_t(sizeof result) ? 0 : 2);
  }
  close(ends[1]);
  T result{};
  const ssize_t got = read(ends[0], &result, sizeof result);
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (got != ssize_t(sizeof result) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("a measured run failed");
  return result;
}

}  // namespace benchconv
