#pragma once
// The VAT conversion without its window: the host's database and the one transaction that
// holds every write of a run, the working tables, the database components, and the commands
// that load products, apply the editing rules and apply the conversion. The window owns one
// and adds only what is visual (cursor, grids, messages).
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "conversion/ApplySummary.h"
#include "conversion/PricePreview.h"
#include "conversion/PriceRule.h"
#include "conversion/RecordBook.h"
#include "conversion/Revert.h"
#include "conversion/ShownRows.h"
#include "dac/connection/DACDatabase.h"
#include "dac/connection/DACTransaction.h"
#include "dac/datasets/DACQuery.h"
#include "dac/statements/DACSQL.h"
#include "toolkit/db/MemTable.h"

namespace conversion {

// A database error while applying, naming the product being applied.
class EConversionError : public db::EDatabaseError {
 public:
  EConversionError(const std::string& product, const std::string& cause);
  const std::string& Product() const { return product_; }
  const std::string& Cause() const { return cause_; }

 private:
  std::string product_, cause_;
};

// What a rollback of the transaction undid, for the window to say.
struct TUndoneWork {
  bool Happened = false;
  // Applied products whose writes the rollback took back (each counted once).
  int Products = 0;
  // Unapplied choices (new codes, marks) dropped because the database now holds other
  // current codes for their products, or no longer lists them.
  int DroppedChoices = 0;
  // The list shows the database again; when false it is emptied (closed).
  bool ListReloaded = false;
  bool ConnectionLost = false;
};

class TConversion {
 public:
  TConversion();
  ~TConversion();
  TConversion(const TConversion&) = delete;
  TConversion& operator=(const TConversion&) = delete;

  // Progress of a long command (load, apply): rows done of rows to do. Answering false asks
  // the command to stop between two rows. May be empty.
  std::function<bool(int done, int total)> OnProgress;

  // Declared in the order of their lifetimes: components go before the transaction, the
  // transaction before the database.
  dac::TDACDatabase Database;
  dac::TDACTransaction TheTransaction;
  db::TMemTable MDProducts, MDModified;
  dac::TDACQuery QLkIvas, QOldAuxIvas, QNewAuxIvas;
  dac::TDACSQL QUpdateProds, QUpdatePrices, QUpdateFamPrices;
  // A chunk's set-based updates (see TChunkWrites::Sets): every table's texts in turn with
  // the values written in; with array parameters, one statement per table, prepared once.
  dac::TDACSQL QUpdateChunk;
  dac::TDACSQL QUpdateChunkProds, QUpdateChunkPrices, QUpdateChunkFamPrices;

  // Runs after Database connected: the transaction starts, the tax list and the log open.
  void DatabaseAfterConnect();
  // Replaces MDProducts by every product not deleted, read in the transaction. A load that
  // fails or is stopped keeps the previous list.
  void LoadProducts();
  // Marks a posted row of MDProducts for applying when it carries a new code.
  void MDProductsBeforePost(db::TDataSet& table);
  // "Aplicar a todos": gives the focused cell's value to that field of every shown row.
  // Answers the key to focus again (null when there is none).
  db::Variant ActionOpApplyAllExecute(const TShownRows& grid);
  // Writes every marked row into the transaction and logs it. Stopped through OnProgress, the
  // rows applied so far stay applied and logged and the others keep their marks.
  void ApplyConversion();
  // Rows the last apply wrote, and whether it was stopped before its end.
  int LastApplied() const { return lastApplied_; }
  bool LastStopped() const { return lastStopped_; }
  // What the last apply did and met, for the message after it (ApplySummaryText).
  const TApplySummary& LastSummary() const { return lastSummary_; }
  // Marked rows written per chunk; 1 writes row by row, each row after a savepoint of its own,
  // as do databases without savepoints. The end state and the failure rules are the same
  // either way. A stop asked for within a chunk comes at its end.
  // kAutomaticChunks: kSetApplyChunkSize where chunks are written set-based; otherwise
  // kServerApplyChunkSize on a server and kEmbeddedApplyChunkSize on an embedded database
  // (SQLite), where statement-by-statement chunks measured 1.10-1.19x the processor time of
  // row by row. A set-based chunk costs a handful of statements whatever its size, and 1,000
  // rows still land within a fraction of a second, so a stop asked for within one comes soon.
  static constexpr int kAutomaticChunks = 0;
  static constexpr int kServerApplyChunkSize = 200;
  static constexpr int kSetApplyChunkSize = 1000;
  static constexpr int kEmbeddedApplyChunkSize = 1;
  int ApplyChunkSize() const { return applyChunkSize_; }
  void SetApplyChunkSize(int rows) { applyChunkSize_ = rows < 0 ? kAutomaticChunks : rows; }
  // How a chunk is written, after one savepoint. Arrays: each statement executes once per
  // chunk through parameter arrays, one round trip to a server for the whole chunk, though
  // the server still parses and plans it row by row. Sets: one UPDATE per table joined to the
  // chunk's rows, planned once per chunk (PostgreSQL, SQLite 3.33 on). Statements: statement by
  // statement, which spares only the savepoints of its rows; for SQLite given chunks, where
  // arrays save no trip and its driver executes them row by row at a higher cost.
  // Automatic: sets on PostgreSQL and SQLite (where they measured half the time of row by
  // row at 100,000 products), arrays on other servers.
  enum class TChunkWrites { Automatic, Arrays, Statements, Sets };
  // Which price stays when a rate changes. Gross (the default): the price with tax; prices
  // without tax are converted. Net: the price without tax; the codes change and no price is
  // written (prices with tax follow the new rate).
  enum class TKeepPrices { Gross, Net };
  TKeepPrices KeepPrices() const { return keepPrices_; }
  void SetKeepPrices(TKeepPrices keep) { keepPrices_ = keep; }
  TChunkWrites ApplyChunkWrites() const { return applyChunkWrites_; }
  void SetApplyChunkWrites(TChunkWrites writes) { applyChunkWrites_ = writes; }
  // What ApplyConversion would write into the price tables now, and what it would meet
  // (refused rates, skipped regions, families between rates); writes nothing.
  TPricePreview PreviewPrices();
  // OK's commit; on failure the transaction is rolled back, the list and the log show the
  // database again (see TakeUndone) and the error goes on.
  void CommitChanges();
  // Where each commit's record is written (the folder made when missing); empty: none. By
  // default the conversions folder under the user's XDG data folder.
  const std::string& RecordFolder() const { return recordFolder_; }
  void SetRecordFolder(const std::string& folder) { recordFolder_ = folder; }
  struct TRecordOutcome {
    std::string Path;   // the record the last commit wrote
    std::string Error;  // why it could not be written: the commit stands all the same
  };
  const TRecordOutcome& LastRecord() const { return lastRecord_; }
  // The prices this transaction's conversion started from (an exact revert compares them).
  TRecordBook& Book() { return book_; }
  // Gives the loaded list a record's codes before, marked, as any choice. The applies that
  // follow give each price still at the record's "after" its "before" exactly, and the price
  // preview shows it; a new load forgets the revert. Answers the recorded products the list
  // no longer has.
  std::vector<std::string> PrepareRevert(const TConversionRecord& record);
  bool RevertPending() const { return revert_ != nullptr; }
  // What the last apply's revert restored and met (empty after other applies).
  const TRevertReport& LastRevert() const { return lastRevert_; }
  // What the last rollback after a failure undid; taking it clears it. After any rollback of
  // applied work (a refused commit, a transaction the database ended, a lost connection) the
  // log loses the undone rows and the list is read again in a new transaction, keeping the
  // unapplied choices of products whose current codes did not change.
  TUndoneWork TakeUndone();
  const TUndoneWork& Undone() const { return undone_; }
  // Applied rows the open transaction holds: closing without OK would roll them back.
  bool HasAppliedWork() const {
    return MDModified.Active() && MDModified.RowCount() > committedLogRows_;
  }
  // The window closes: tables closed, database disconnected (open work rolled back).
  void CloseAll();

  // The fields that "Aplicar a todos" may set.
  static bool IsEditableField(const std::string& fieldName);

 private:
  friend class TApplyRun;

  void ConfigureComponents();
  void ReopenTaxList();
  // After a failed statement: when the database no longer holds the transaction, undoes it
  // as after a refused commit. Before writing: the same, and the apply stops there.
  void UndoWhenTransactionEnded();
  void RequireHeldTransaction();
  // Rolls the transaction back and brings the list and the log back to the database.
  void UndoTransaction();
  // The products of the log rows the open transaction wrote.
  std::set<int32_t> UndoneLogProducts() const;
  void DropUndoneLogRows();
  // Answers how many unapplied choices could not be kept.
  int ReloadKeepingChoices(const std::set<int32_t>& applied);

  int CountMarked() const;
  int CountProducts();
  // Whether the list was read in the transaction still open (see TApplyRun::ChangedByOthers).
  bool ListReadInThisTransaction() const;

  int applyChunkSize_ = kAutomaticChunks;
  TChunkWrites applyChunkWrites_ = TChunkWrites::Automatic;
  TKeepPrices keepPrices_ = TKeepPrices::Gross;
  // Log rows that a commit saved; those after them belong to the open transaction.
  int committedLogRows_ = 0;
  TUndoneWork undone_;
  int lastApplied_ = 0;
  bool lastStopped_ = false;
  TApplySummary lastSummary_;
  // Family prices converted in the current transaction, by family, sub-family and region.
  TFamilyLedger families_;
  TRecordBook book_;
  std::string recordFolder_;
  TRecordOutcome lastRecord_;
  // The revert prepared on the list, until every recorded product applied.
  std::unique_ptr<TConversionRecord> revertRecord_;
  std::unique_ptr<TRevert> revert_;
  TRevertReport lastRevert_;
  // The transaction's generation when the list in MDProducts was read.
  std::optional<uint64_t> listGeneration_;
  void RestoreRevertedPrices();
};

}  // namespace conversion
