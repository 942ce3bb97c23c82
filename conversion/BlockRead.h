#pragma once
// A query's rows read a block at a time on PostgreSQL, through a cursor of the transaction, and
// at once elsewhere: psqlODBC otherwise keeps a copy of the whole result, several times its raw
// size, until its last row is read.
#include <functional>
#include <string>

#include "dac/connection/DACDatabase.h"
#include "dac/connection/DACTransaction.h"
#include "dac/datasets/DACQuery.h"

namespace conversion {

// Rows a block brings: enough to pay one round trip per block, few enough that the driver's
// copy of a block stays small.
constexpr int kRowsPerBlock = 1000;

// eachBlock is given the query opened over the next rows (over all of them where no cursor is
// needed) and walks them; answering false stops the reading. The cursor is closed on every
// way out.
void ReadInBlocks(dac::TDACDatabase& database, dac::TDACTransaction& transaction,
                  const std::string& sql, const std::function<bool(dac::TDACQuery&)>& eachBlock);

}  // namespace conversion
