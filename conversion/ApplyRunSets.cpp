// Chunks written set-based: the chunk's rows go to the server inside one statement per table.
#include "conversion/ApplyRun.h"

#include "dac/statements/DACSQL.h"

namespace conversion {

void TApplyRun::ExecuteSets(const TChunkSets& sets) {
  if (ExecuteText(sets.ProductTaxesSQL()) != sets.Products())
    throw std::runtime_error(kChunkProductChanged);
  ExecuteText(sets.ProductPricesSQL());
  ExecuteText(sets.FamilyPricesSQL());
}

size_t TApplyRun::ExecuteText(const std::string& sql) {
  if (sql.empty()) return 0;
  dac::TDACSQL& statement = owner_.QUpdateChunk;
  statement.SetSQLText(sql);
  statement.ExecQuery();
  return size_t(statement.RowsAffected());
}

}  // namespace conversion
