#pragma once
// The product query's rows appended to a table. On PostgreSQL they come through a cursor of
// the transaction, a block at a time: psqlODBC otherwise keeps a copy of the whole result,
// several times its raw size, until its last row is read.
#include <functional>

#include "dac/connection/DACDatabase.h"
#include "dac/connection/DACTransaction.h"
#include "toolkit/db/MemTable.h"

namespace conversion {

// Rows a block of the cursor brings: enough to pay one round trip per block, few enough that
// the driver's copy of a block stays small.
constexpr int kProductFetchRows = 1000;

// onRow: told the rows appended so far after each one; false stops the load there.
void LoadProductRows(dac::TDACDatabase& database, dac::TDACTransaction& transaction,
                     db::TMemTable& arriving, const std::function<bool(int)>& onRow);

}  // namespace conversion
