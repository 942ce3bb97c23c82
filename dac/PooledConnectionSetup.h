#pragma once
// How the pool opens a connection for a transaction, by the kind of database server. Pure
// rules, so that the server kinds no test can reach are checked all the same.
#include <cstdint>
#include <string>

#include "dac/DriverKind.h"
#include "dac/ParamLines.h"

namespace dac {

// The isolation level that transaction parameter lines ask for: the first isolation keyword
// decides, 2 (read committed) without one.
int32_t IsolationLevelFromParams(const TStrings& params);
// Whether a line of the transaction's parameters is "nowait" (whole line, any case).
bool HasNoWait(const TStrings& params);

// The level a pooled connection gets: 1 without a transaction (transactionParams null), else
// the one its parameters ask for; InterBase servers older than 2.0.150 get 1 whatever is asked.
int32_t PooledIsolationLevel(TDBMSKind kind, uint64_t serverVersion,
                             const TStrings* transactionParams);
// The database's completed parameters plus what the server kind adds for a pooled connection:
// SQL Server the program's name as "APP"; InterBase "NoWait" = "Y" for a "nowait" transaction
// (and without a transaction), then "SAFETHREAD" = "Y".
TStrings PooledConnectionParams(TDBMSKind kind, const TStrings& databaseParams,
                                const TStrings* transactionParams, const std::string& programName);

}  // namespace dac
