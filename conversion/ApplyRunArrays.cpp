// Chunks of marked rows staged and written together: through parameter arrays, each statement
// executes once per chunk instead of once per row, so a server pays one round trip per chunk;
// set-based (ApplyRunSets.cpp), the server also plans each statement once per chunk.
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
  if (rows == TConversion::kAutomaticChunks) {
    if (chunkWrites_ == TConversion::TChunkWrites::Sets)
      rows = TConversion::kSetApplyChunkSize;
    else if (owner_.Database.DBMSKind() == dac::dbmsSQLite)
      rows = TConversion::kEmbeddedApplyChunkSize;
    else
      rows = TConversion::kServerApplyChunkSize;
  }
  if (rows <= 1 || !dac::TSavepoint::Supported(owner_.TheTransaction)) return 1;
  return size_t(rows);
}

TConversion::TChunkWrites TApplyRun::ChunkWrites() const {
  using Writes = TConversion::TChunkWrites;
  const Writes asked = owner_.ApplyChunkWrites();
  if (asked != Writes::Automatic) return asked;
  switch (owner_.Database.DBMSKind()) {
    case dac::dbmsSQLite:
    case dac::dbmsPostgreSQL: return Writes::Sets;
    default: return Writes::Arrays;
  }
}

TSetForm TApplyRun::SetForm() const {
  switch (owner_.Database.DBMSKind()) {
    case dac::dbmsPostgreSQL: return TSetForm::Arrays;
    case dac::dbmsSQLite: return TSetForm::Literals;
    default: return TSetForm::Values;
  }
}

bool TApplyRun::WriteChunk(const std::vector<db::TBookmark>& rows) {
  switch (chunkWrites_) {
    case TConversion::TChunkWrites::Arrays: return WriteStaged(rows, TStaging::Arrays);
    case TConversion::TChunkWrites::Sets: return WriteStaged(rows, TStaging::Sets);
    default: return WriteByStatements(rows);
  }
}

bool TApplyRun::WriteStaged(const std::vector<db::TBookmark>& rows, TStaging staging) {
  std::optional<dac::TSavepoint> savepoint;
  TChunkSets sets(setForm_);
  try {
    savepoint.emplace(owner_.TheTransaction, kChunkLockWaitMs, dac::TStatementGuard::BySavepoint);
    // Arrays tell no row's count: the codes are checked (and locked) first. A set-based
    // update leaves out what changed, which its count tells.
    if (staging == TStaging::Arrays) CheckChunkCodes(rows);
    if (owner_.KeepPrices() == TConversion::TKeepPrices::Gross) CheckChunkFamilies(rows);
    staging_ = staging;
    sets_ = &sets;
    for (const db::TBookmark& row : rows) {
      products_.GotoBookmark(row);
      WriteRowStatements();
    }
    staging_ = TStaging::None;
    sets_ = nullptr;
    if (staging == TStaging::Arrays)
      ExecuteStagedRows();
    else
      ExecuteSets(sets);
    savepoint->Release();
  } catch (const std::exception& error) {
    staging_ = TStaging::None;
    sets_ = nullptr;
    DropWrites();
    DiscardStagedRows();
    if (savepoint) TakeBackChunk(*savepoint, rows, error.what());
    return false;
  }
  KeepWrites();
  return true;
}

void TApplyRun::CheckChunkFamilies(const std::vector<db::TBookmark>& rows) {
  // Each family with the first of the chunk's rows that would check it, as row by row.
  std::map<TFamilyKey, int32_t> checkedBy;
  for (const db::TBookmark& row : rows) {
    products_.GotoBookmark(row);
    const TFamilyKey key{familyCode_.AsInteger(), subfamilyCode_.AsInteger()};
    if (checkedBy.count(key) || owner_.families_.Blocked(key.first, key.second) ||
        familiesChecked_.count(key) || familiesPending_.count(key))
      continue;
    for (const TRegionConversion& region : Conversion().Regions)
      if (region.Changes() && !owner_.families_.Known({key.first, key.second, region.Region})) {
        checkedBy.emplace(key, productCode_.AsInteger());
        break;
      }
  }
  if (checkedBy.empty()) return;
  const std::set<TFamilyKey> changed = ChangedByOthers(checkedBy);
  for (const auto& [key, product] : checkedBy) familyVerdicts_[key] = !changed.count(key);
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
        throw std::runtime_error(kChunkProductChanged);
    ++found;
  }
  if (found != loaded.size()) throw std::runtime_error(kChunkProductChanged);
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
