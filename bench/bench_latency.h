#pragma once
// The apply with the server one network trip away: ApplyConversion of the marked products
// one by one and by parameter arrays, straight to the PostgreSQL server and through a relay
// that delays every byte, and what one round trip costs either way.
#include <string>
#include <vector>

namespace benchconv {

// params reach the host database on the loopback (Server=127.0.0.1;Port=...); the relay
// adds roundTripMs to each trip, half each way.
void MeasureLatency(const std::vector<std::string>& params, double roundTripMs, int runs);

}  // namespace benchconv
