#pragma once
// The product query's rows appended to a table, a block at a time on PostgreSQL (see
// ReadInBlocks).
#include <functional>

#include "dac/connection/DACDatabase.h"
#include "dac/connection/DACTransaction.h"
#include "toolkit/db/MemTable.h"

namespace conversion {

// onRow: told the rows appended so far after each one; false stops the load there.
void LoadProductRows(dac::TDACDatabase& database, dac::TDACTransaction& transaction,
                     db::TMemTable& arriving, const std::function<bool(int)>& onRow);

}  // namespace conversion
