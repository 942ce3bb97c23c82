// Chunks written set-based: the chunk's rows go to the server inside one statement per table.
#include "conversion/ApplyRun.h"

#include "dac/statements/DACSQL.h"

namespace conversion {

// Runs the chunk's three updates in order: product codes, product prices, family prices. A code
// update that changes fewer rows than the chunk holds throws, so the caller takes the whole chunk
// back.
void TApplyRun::ExecuteSets(const TChunkSets& sets) {
  const bool arrays = setForm_ == TSetForm::Arrays;
  if (ExecuteSet(arrays ? owner_.QUpdateChunkProds : owner_.QUpdateChunk, sets.ProductTaxes()) !=
      sets.Products())
    throw std::runtime_error(kChunkProductChanged);
  ExecuteSet(arrays ? owner_.QUpdateChunkPrices : owner_.QUpdateChunk, sets.ProductPrices());
  ExecuteSet(arrays ? owner_.QUpdateChunkFamPrices : owner_.QUpdateChunk, sets.FamilyPrices());
}

// Returns 0 without touching the statement when the chunk has no row for this table; otherwise it
// returns the rows the database reports changed.
size_t TApplyRun::ExecuteSet(dac::TDACSQL& statement, const TSetStatement& set) {
  if (set.Empty()) return 0;
  // Without arrays the text differs per chunk and is always set; an arrays text that is unchanged
  // is left as it is, and only its array parameters change.
  if (set.Arrays.empty() || statement.SQLText() != set.SQL) statement.SetSQLText(set.SQL);
  for (const auto& [name, elements] : set.Arrays) statement.ParamByName(name).SetAsString(elements);
  statement.ExecQuery();
  return size_t(statement.RowsAffected());
}

}  // namespace conversion
