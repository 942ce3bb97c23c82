#pragma once
// One apply of the conversion: every marked row of MDProducts written into the transaction
// (tax codes, then prices per fiscal region), unmarked and logged. Rows are written either
// statement by statement or in chunks through parameter arrays; the end state and the failure
// rules are the same: a chunk that fails is taken back and written again row by row.
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "conversion/Conversion.h"
#include "conversion/RegionTaxes.h"

namespace conversion {

// The fields of a run are found by name once: a run touches each of them for every row.
class TApplyRun {
 public:
  TApplyRun(TConversion& owner, const TRegionTaxes& newSide, const TRegionTaxes& oldSide);

  // Answers the rows applied, and whether OnProgress stopped the walk before its end.
  std::pair<int, bool> Run(int marked);

 private:
  struct TTaxFields {
    db::TField* current;
    db::TField* currentName;
    db::TField* chosen;
  };

  std::pair<int, bool> RunRowByRow();
  std::pair<int, bool> RunInChunks(size_t chunk);
  // The next marked rows from the cursor on, at most count; the cursor ends past them.
  std::vector<db::TBookmark> TakeMarkedRows(size_t count);
  // Rows per chunk: one where the transaction cannot take the savepoint a chunk needs.
  size_t ChunkSize();
  // Writes, unmarks and logs the rows; answers whether the walk goes on.
  bool ApplyChunk(const std::vector<db::TBookmark>& rows);
  // Unmarks and logs the current row once written.
  void FinishRow();
  // Answers whether the user lets the walk go on after the rows applied so far.
  bool Progress();

  // Writes the rows through parameter arrays after a savepoint; when any of it fails, takes
  // it back and answers false, so that the rows are written one by one.
  bool WriteByArrays(const std::vector<db::TBookmark>& rows);
  void ExecuteStagedRows();
  void DiscardStagedRows();

  // The writes of the current row; a failure becomes the product's error.
  void WriteRow();
  std::string ProductText() const;
  void WriteProductTaxes();
  void WritePrices();
  void WriteProductPrice(double oldValue, const TRegionTax& target);
  void WriteFamilyPrice(double oldValue, const TRegionTax& target);
  // Executes now, or adds the values to the statement's next array while staging.
  void Put(dac::TDACSQL& statement);

  void ClearMark();
  void LogRow();
  void TakeNewCodesAsCurrent();
  const std::string& TaxName(int32_t code);

  TConversion& owner_;
  db::TMemTable& products_;
  const TRegionTaxes& newSide_;
  const TRegionTaxes& oldSide_;
  db::TField& productCode_;
  db::TField& familyCode_;
  db::TField& subfamilyCode_;
  db::TField& modify_;
  db::TField& timeModified_;
  std::vector<TTaxFields> taxFields_;                          // table, direct, purchase
  std::vector<std::pair<db::TField*, db::TField*>> logged_;    // product field, log field
  std::map<int32_t, std::string> taxNames_;
  int marked_ = 0;
  int applied_ = 0;
  // While a chunk is staged: the families its rows convert, kept only if the chunk lands.
  std::set<TConversion::TFamilyRegion>* stagedFamilies_ = nullptr;
};

}  // namespace conversion
