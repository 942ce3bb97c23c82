#pragma once
// One apply of the conversion: every marked row of MDProducts written into the transaction
// (tax codes, then prices per fiscal region), unmarked and logged. Each product's writes take
// effect together or not at all: row by row each product runs after a savepoint of its own;
// in chunks a chunk runs after one savepoint, and a chunk that fails is taken back and
// written again row by row.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "conversion/ApplySummary.h"
#include "conversion/ChunkSets.h"
#include "conversion/Conversion.h"
#include "conversion/PriceRule.h"
#include "dac/connection/Savepoint.h"

namespace conversion {

// A tax code as the database holds it, null included.
inline std::optional<int32_t> OptionalCode(const db::TField& field) {
  if (field.IsNull()) return std::nullopt;
  return field.AsInteger();
}

// Why a chunk is written again row by row when one of its products changed since the load or
// is gone; shown only when the chunk cannot be taken back either.
inline constexpr char kChunkProductChanged[] =
    "Um artigo do bloco foi alterado por outro utilizador ou já não existe.";

// The fields of a run are found by name once: a run touches each of them for every row.
class TApplyRun {
 public:
  TApplyRun(TConversion& owner, const TPriceRule& rule);

  // Answers the rows applied, and whether OnProgress stopped the walk before its end.
  std::pair<int, bool> Run(int marked);
  int Applied() const { return applied_; }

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
  // How chunks are written on this database (see TConversion::TChunkWrites).
  TConversion::TChunkWrites ChunkWrites() const;
  TSetForm SetForm() const;
  // Writes the chunk's rows together; answers false when they must go one by one.
  bool WriteChunk(const std::vector<db::TBookmark>& rows);
  // Writes, unmarks and logs the rows; answers whether the walk goes on.
  bool ApplyChunk(const std::vector<db::TBookmark>& rows);
  // The current row of a chunk taken back, written on its own; a row whose failure the
  // chunk already met fails with it again without being executed a second time, which
  // would wait a second time for a lock another session holds.
  void WriteAgain(size_t row);
  // When the chunk cannot be taken back either, writing its rows again over what may still
  // be there would convert twice: the apply stops at the chunk's first row, with the chunk's
  // own failure and the taking back's.
  void TakeBackChunk(dac::TSavepoint& savepoint, const std::vector<db::TBookmark>& rows,
                     const std::string& failure);
  // Unmarks and logs the current row once written.
  void FinishRow();
  // Answers whether the user lets the walk go on after the rows applied so far.
  bool Progress();

  // How a chunk's writes are held until the chunk executes them.
  enum class TStaging { None, Arrays, Sets };
  // Writes the rows after a savepoint, through parameter arrays or set-based; when any of it
  // fails, takes it back and answers false, so that the rows are written one by one.
  bool WriteStaged(const std::vector<db::TBookmark>& rows, TStaging staging);
  // The chunk's products still have the codes they were loaded with (locked on a server
  // that can); otherwise the chunk goes row by row, which tells which one changed.
  void CheckChunkCodes(const std::vector<db::TBookmark>& rows);
  void ExecuteStagedRows();
  void DiscardStagedRows();
  // One statement per table over the chunk's rows; a product left out (changed by another
  // user or gone) fails the chunk, whose rows then go one by one and tell which one it was.
  void ExecuteSets(const TChunkSets& sets);
  // Answers the rows the statement changed; the statement for an arrays form's text keeps
  // it prepared from chunk to chunk.
  size_t ExecuteSet(dac::TDACSQL& statement, const TSetStatement& set);
  // Writes the rows statement by statement after one savepoint; when a row fails, takes the
  // chunk back, keeps the row's failure and answers false.
  bool WriteByStatements(const std::vector<db::TBookmark>& rows);
  // The table tax the current row's update leaves in the database.
  std::optional<int32_t> TableTaxWritten() const;

  // The writes of the current row, all or none; a failure becomes the product's error.
  void WriteRow();
  void WriteRowStatements();
  std::string ProductText() const;
  // The current row's conversion; a refused rate becomes the product's failure.
  TProductConversion Conversion();
  void WriteProductTaxes();
  std::string ChangedProductText();
  void WritePrices(const TProductConversion& conversion);
  void WriteProductPrice(const TRegionConversion& region);
  void WriteFamilyPrice(const TRegionConversion& region);
  // Whether every product of the family in the list still has the table tax it was loaded
  // with (or this run gave it): otherwise another user converted part of the family, perhaps
  // its prices too, and they are left alone.
  bool FamilyUnchangedByOthers(int32_t family, int32_t subfamily);
  using TFamilyKey = std::pair<int32_t, int32_t>;  // family, sub-family
  // Of the families, each given the product whose write checks it (skipped: its own update
  // checks it), those with a listed product whose table tax another user changed since the
  // load; their listed products are locked on a server.
  std::set<TFamilyKey> ChangedByOthers(const std::map<TFamilyKey, int32_t>& families);
  // Before a chunk is staged: every family its rows will check, checked at once (one query
  // where row by row each family takes one), the verdicts kept for the chunk.
  void CheckChunkFamilies(const std::vector<db::TBookmark>& rows);
  // The families converted and checked by the product or chunk that landed, or not.
  void KeepWrites();
  void DropWrites();
  void SetLoadedCode(dac::TODBCParam& param, const db::TField& loaded);
  // Executes now, or adds the values to the statement's next array while staging.
  void Put(dac::TDACSQL& statement);

  void ClearMark();
  void LogRow();
  void NoteSkippedRegions();
  void TakeNewCodesAsCurrent();
  const std::string& TaxName(int32_t code);

  TConversion& owner_;
  db::TMemTable& products_;
  const TPriceRule& rule_;
  db::TField& productCode_;
  db::TField& familyCode_;
  db::TField& subfamilyCode_;
  db::TField& modify_;
  db::TField& timeModified_;
  std::vector<TTaxFields> taxFields_;                        // table, direct, purchase
  std::vector<std::pair<db::TField*, db::TField*>> logged_;  // product field, log field
  std::map<int32_t, std::string> taxNames_;
  // The table tax of every listed product as the database holds it in this transaction, as
  // far as this run knows: loaded, or written by it.
  std::unordered_map<int32_t, std::optional<int32_t>> listedTableTax_;
  std::map<std::pair<int32_t, int32_t>, std::vector<int32_t>> listedByFamily_;
  std::set<std::pair<int32_t, int32_t>> familiesChecked_, familiesPending_;
  // The chunk's families checked at once: unchanged by others or not (CheckChunkFamilies).
  std::map<TFamilyKey, bool> familyVerdicts_;
  // Codes a family check sends in one query.
  static constexpr size_t kCodesPerFamilyCheck = 5000;
  bool productSavepoints_ = false;
  bool serverLocks_ = false;
  // No other user can have changed a listed product since the load (SQLite, same transaction).
  bool listUnchangeable_ = false;
  int marked_ = 0;
  int applied_ = 0;
  TStaging staging_ = TStaging::None;
  TConversion::TChunkWrites chunkWrites_ = TConversion::TChunkWrites::Statements;
  TChunkSets* sets_ = nullptr;  // while staging set-based
  TSetForm setForm_ = TSetForm::Values;
  struct TChunkFailure {
    size_t Row;
    EConversionError Error;
  };
  std::optional<TChunkFailure> chunkFailure_;
};

}  // namespace conversion
