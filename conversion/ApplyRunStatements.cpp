// Chunks of marked rows written statement by statement after one savepoint: the rows spare
// the two savepoint commands each that row by row costs, where arrays save nothing (SQLite).
#include "conversion/ApplyRun.h"

namespace conversion {

bool TApplyRun::WriteByStatements(const std::vector<db::TBookmark>& rows) {
  std::optional<dac::TSavepoint> savepoint;
  // The family checks of later rows compare the database with the table taxes this chunk
  // wrote, as they do after each row row by row.
  std::map<int32_t, std::optional<int32_t>> listedBefore;
  size_t row = 0;
  try {
    savepoint.emplace(owner_.TheTransaction, dac::TSavepoint::kUsualLockWait,
                      dac::TStatementGuard::BySavepoint);
    for (; row < rows.size(); ++row) {
      products_.GotoBookmark(rows[row]);
      WriteRowStatements();
      const int32_t code = productCode_.AsInteger();
      listedBefore.emplace(code, listedTableTax_[code]);
      listedTableTax_[code] = TableTaxWritten();
    }
    savepoint->Release();
  } catch (const std::exception& error) {
    for (const auto& [code, tax] : listedBefore) listedTableTax_[code] = tax;
    DropWrites();
    if (!savepoint) return false;
    // The row met its failure after the same writes as row by row: the chunk's earlier rows.
    if (row < rows.size())
      chunkFailure_ = TChunkFailure{row, EConversionError(ProductText(), error.what())};
    TakeBackChunk(*savepoint, rows, error.what());
    return false;
  }
  KeepWrites();
  return true;
}

std::optional<int32_t> TApplyRun::TableTaxWritten() const {
  const int32_t chosen = taxFields_[0].chosen->AsInteger();
  if (chosen != 0) return chosen;
  return OptionalCode(*taxFields_[0].current);
}

}  // namespace conversion
