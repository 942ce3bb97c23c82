#pragma once
// The apply's floor below ODBC on PostgreSQL: the plain loop's statements and values, prepared
// once with libpq and sent in pipeline mode, a thousand executions to a sync, so that the
// server is never waited for row by row.
#include <cstddef>
#include <string>
#include <vector>

#include "bench_measure.h"

namespace benchconv {

constexpr size_t kPipelineExecutionsPerSync = 1000;

// Times of one apply of the marked products (rolled back); zero when the benchmark was built
// without libpq (see NativeFloorsBuilt).
TTimes LibpqPipelineApply(const std::vector<std::string>& params);

}  // namespace benchconv
