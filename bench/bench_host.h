#pragma once
// A generated host database of a benchmark's own: an SQLite file or a schema on the
// PostgreSQL server, built at construction and dropped at the end.
#include <string>
#include <vector>

#include "tools/hostgen/HostBuilder.h"

namespace benchconv {

class TBenchHost {
 public:
  // kind "SQLite" makes a file in dir; otherwise a schema through serverParams.
  TBenchHost(const std::string& kind, int products, const std::string& dir,
             const std::vector<std::string>& serverParams);
  ~TBenchHost();
  TBenchHost(const TBenchHost&) = delete;
  TBenchHost& operator=(const TBenchHost&) = delete;

  std::vector<std::string> Params() const { return target_.ConnectParams(); }

 private:
  hostgen::THostTarget target_;
};

}  // namespace benchconv
