// Chunks of marked rows written through parameter arrays: each statement executes once per
// chunk instead of once per row, so a server pays one round trip per chunk.
#include "conversion/ApplyRun.h"

#include "dac/connection/Savepoint.h"
#include "dac/datasets/DACQuery.h"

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
    rows = owner_.Database.DBMSKind() == dac::dbmsSQLite ? TConversion::kEmbeddedApplyChunkSize
                                                         : TConversion::kServerApplyChunkSize;
  if (rows <= 1 || !dac::TSavepoint::Supported(owner_.TheTransaction)) return 1;
  return size_t(rows);
}

bool TApplyRun::WriteByArrays(const std::vector<db::TBookmark>& rows) {
  std::optional<dac::TSavepoint> savepoint;
  try {
    savepoint.emplace(owner_.TheTransaction, kChunkLockWaitMs);
    CheckChunkCodes(rows);
    staging_ = true;
    for (const db::TBookmark& row : rows) {
      products_.GotoBookmark(row);
      WriteRowStatements();
    }
    staging_ = false;
    ExecuteStagedRows();
    savepoint->Release();
  } catch (const std::exception&) {
    staging_ = false;
    DropWrites();
    DiscardStagedRows();
    if (savepoint) TakeBackChunk(*savepoint, rows);
    return false;
  }
  KeepWrites();
  return true;
}

void TApplyRun::CheckChunkCodes(const std::vector<db::TBookmark>& rows) {
  std::map<int32_t, std::vector<std::optional<int32_t>>> loaded;
  std::string codes;
  for (const db::TBookmark& row : rows) {
    products_.GotoBookmark(row);
    std::vector<std::optional<int32_t>>& taxes = loaded[productCode_.AsInteger()];
    for (const TTaxFields& tax : taxFields_) taxes.push_back(OptionalCode(*tax.current));
    codes += (codes.empty() ? "" : ",") + std::to_string(productCode_.AsInteger());
  }
  dac::TDACQuery query;
  query.SetDatabase(&owner_.Database);
  query.SetTransaction(&owner_.TheTransaction);
  query.SetSQLText("SELECT code, table_tax, direct_tax, purchase_tax FROM product WHERE code IN (" +
                   codes + ")" + (serverLocks_ ? " FOR UPDATE" : ""));
  size_t found = 0;
  for (query.Open(); !query.Eof(); query.Next()) {
    auto product = loaded.find(query.Fields()[0].AsInteger());
    if (product == loaded.end()) continue;
    for (size_t i = 0; i < taxFields_.size(); ++i)
      if (product->second[i] != OptionalCode(query.Fields()[int(i) + 1]))
        throw std::runtime_error("changed by another user");
    ++found;
  }
  if (found != loaded.size()) throw std::runtime_error("gone");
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
