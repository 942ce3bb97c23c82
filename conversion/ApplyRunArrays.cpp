// Chunks of marked rows written through parameter arrays: each statement executes once per
// chunk instead of once per row, so a server pays one round trip per chunk.
#include "conversion/ApplyRun.h"

#include "dac/Savepoint.h"

namespace conversion {

namespace {
// A chunk that meets another session's lock gives up almost at once: its rows are then
// written one by one, each waiting as long as the transaction allows, so that the apply stops
// at the locked row after one wait instead of two.
constexpr int32_t kChunkLockWaitMs = 50;
}  // namespace

size_t TApplyRun::ChunkSize() {
  int rows = owner_.ApplyChunkSize();
  if (rows == TConversion::kAutomaticChunks)
    rows = owner_.Database.DBMSKind() == dac::dbmsSQLite ? 1 : TConversion::kServerApplyChunkSize;
  if (rows <= 1 || !dac::TSavepoint::Supported(owner_.TheTransaction)) return 1;
  return size_t(rows);
}

bool TApplyRun::WriteByArrays(const std::vector<db::TBookmark>& rows) {
  std::set<TConversion::TFamilyRegion> families;
  std::optional<dac::TSavepoint> savepoint;
  try {
    savepoint.emplace(owner_.TheTransaction, kChunkLockWaitMs);
    stagedFamilies_ = &families;
    for (const db::TBookmark& row : rows) {
      products_.GotoBookmark(row);
      WriteProductTaxes();
      WritePrices();
    }
    stagedFamilies_ = nullptr;
    ExecuteStagedRows();
    savepoint->Release();
  } catch (const std::exception&) {
    stagedFamilies_ = nullptr;
    DiscardStagedRows();
    if (!savepoint) return false;
    try {
      savepoint->RollBack();
    } catch (const std::exception& error) {
      // Writing the rows again over a chunk that may still be there would convert twice.
      products_.GotoBookmark(rows.front());
      throw EConversionError(ProductText(), error.what());
    }
    return false;
  }
  owner_.convertedFamilies_.insert(families.begin(), families.end());
  return true;
}

void TApplyRun::ExecuteStagedRows() {
  owner_.QUpdateProds.ExecRows();
  owner_.QUpdatePrices.ExecRows();
  owner_.QUpdateFamPrices.ExecRows();
}

void TApplyRun::DiscardStagedRows() {
  for (dac::TDACSQL* statement :
       {&owner_.QUpdateProds, &owner_.QUpdatePrices, &owner_.QUpdateFamPrices})
    statement->ClearParamRows();
}

}  // namespace conversion
