/*
 * Memory marks read VmRSS and VmHWM from /proc/self/status and the heap totals from glibc's
 * mallinfo2. Times pair a steady wall clock with the process's CPU clock.
 */
#include "bench_measure.h"

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace benchconv {

namespace {

// Scans word by word for the key, colon included, and reads the number after it in kB; a missing
// key raises.
long StatusKb(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word)
    if (word == key) {
      long kb = 0;
      status >> kb;
      return kb;
    }
  throw std::runtime_error("no " + key + " in /proc/self/status");
}

}  // namespace

TMemoryMark MarkMemory() {
  // Writing 5 to clear_refs starts the peak (VmHWM) again from the present size.
  std::ofstream("/proc/self/clear_refs") << "5";
  const struct mallinfo2 heap = mallinfo2();
  // The heap figure adds bytes in arena allocations to bytes in separately mapped large blocks.
  return {StatusKb("VmRSS:"), long(heap.uordblks + heap.hblkhd)};
}

long PeakKbSince(const TMemoryMark& mark) { return StatusKb("VmHWM:") - mark.RssKb; }

long HeapBytesSince(const TMemoryMark& mark) {
  const struct mallinfo2 heap = mallinfo2();
  return long(heap.uordblks + heap.hblkhd) - mark.HeapBytes;
}

namespace {

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

}  // namespace

TTimes TimesOf(const std::function<void()>& work) {
  const double cpuStart = ProcessCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  work();
  TTimes times;
  times.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  times.Cpu = ProcessCpuSeconds() - cpuStart;
  return times;
}

double SecondsOf(const std::function<void()>& work) { return TimesOf(work).Wall; }

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  // An even count averages the two middle values, so {1, 3, 4, 8} gives 3.5; an empty list gives
  // 0.
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace benchconv
