#pragma once
// The machine's load average, printed beside the figures: other work on a shared machine
// moves them.
#include <fstream>
#include <string>

namespace benchconv {

inline std::string LoadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

}  // namespace benchconv
