#pragma once
// Loading the products: LoadProducts into MDProducts against a plain loop that fetches the
// same query into bound columns. Each call measures one run in the calling process.
#include <string>
#include <vector>

namespace benchconv {

struct TLoadResult {
  double Seconds = 0;
  double CpuSeconds = 0;  // of this process: the driver's client side included, a server not
  long Rows = 0;
  long RawBytes = 0;   // the values' own bytes: 4 an integer, a text its length, 0 a null
  long PeakKb = 0;     // highest resident memory during the run, above its start
  long HeapBytes = 0;  // heap still in use after the run, above its start
};

TLoadResult PlainLoad(const std::vector<std::string>& params);
TLoadResult EngineLoad(const std::vector<std::string>& params);

}  // namespace benchconv
