/*
 * Holds the conversion's database components and the product list the user edits. The constructor
 * wires the components once; connecting starts the transaction and opens the tax list and the log.
 * A load reads products into a separate table and swaps it in only once it is complete. A
 * before-post rule marks a row once any new tax code is chosen, both while loading and while
 * editing. A commit builds the conversion record inside the transaction, commits, then writes the
 * record to a file, reporting failures through lastRecord_.
 */
#include "conversion/Conversion.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "conversion/ConversionSQL.h"
#include "conversion/ProductLoad.h"
#include "conversion/ViewSuspension.h"
#include "conversion/WorkingTables.h"
#include "toolkit/db/TextUtils.h"
#include "toolkit/db/VariantConvert.h"

namespace conversion {

namespace {

// The fields of the before-post rule: a chosen code marks the row.
struct TMarkRuleFields {
  // One pointer per new-tax field, in the order of fields::kNewTaxes.
  db::TField* chosen[std::size(fields::kNewTaxes)];
  db::TField* modify;
};

TMarkRuleFields MarkRuleFields(db::TDataSet& table) {
  TMarkRuleFields rule{};
  for (size_t i = 0; i < std::size(fields::kNewTaxes); ++i)
    rule.chosen[i] = &table.FieldByName(fields::kNewTaxes[i]);
  rule.modify = &table.FieldByName(fields::kModify);
  return rule;
}

void ApplyMarkRule(const TMarkRuleFields& fields) {
  // Sets the mark as soon as one chosen code is non-zero; clearing every code never clears a mark
  // that is already set.
  for (db::TField* chosen : fields.chosen) {
    if (chosen->AsInteger() != 0) {
      fields.modify->SetAsInteger(1);
      return;
    }
  }
}

void ConfigureQuery(dac::TDACQuery& query, TConversion& owner, const TSQLLines& sql) {
  query.SetDatabase(&owner.Database);
  query.SetTransaction(&owner.TheTransaction);
  query.SetParamCheck(true);
  query.SetBufferChunks(100);
  query.SetForcedRefresh(false);
  query.SetSQL(sql);
}

void ConfigureStatement(dac::TDACSQL& statement, TConversion& owner, const TSQLLines& sql) {
  statement.SetDatabase(&owner.Database);
  statement.SetTransaction(&owner.TheTransaction);
  statement.SetParamCheck(true);
  statement.SetGoToFirstRecord(true);
  statement.SetSQL(sql);
}

}  // namespace

// The message joins product and cause under a fixed heading; both are also kept apart for callers.
EConversionError::EConversionError(const std::string& product, const std::string& cause)
    : db::EDatabaseError("Erro ao aplicar o artigo " + product + ":\n" + cause),
      product_(product),
      cause_(cause) {}

TConversion::TConversion() : recordFolder_(DefaultRecordFolder()) { ConfigureComponents(); }

TConversion::~TConversion() {
  try {
    // A destructor must not throw, so a failure closing the tables or the connection is swallowed.
    CloseAll();
  } catch (...) {
  }
}

void TConversion::ConfigureComponents() {
  Database.SetLoginPrompt(false);
  Database.AfterConnect = [this](dac::TODBCConnection&) { DatabaseAfterConnect(); };
  TheTransaction.SetDefaultDatabase(&Database);
  TheTransaction.SetParams({"read_committed", "nowait"});
  TheTransaction.SetDefaultAction(dac::TARollback);
  // What was converted belongs to one transaction; a new one starts with nothing converted.
  TheTransaction.OnAfterStartTransaction = [this](dac::TDACTransaction&) {
    // Clearing on both start and end means converted families and the record book never carry over
    // from one transaction to the next.
    families_.Clear();
    book_.Clear();
  };
  TheTransaction.AfterTransactionEnd = [this](dac::TDACTransaction&) {
    families_.Clear();
    book_.Clear();
  };

  MDProducts.SetName("MDProducts");
  DefineProductFields(MDProducts);
  MDProducts.BeforePost = [this](db::TDataSet& table) { MDProductsBeforePost(table); };
  MDModified.SetName("MDModified");
  DefineModifiedFields(MDModified);

  QLkIvas.SetName("QLkIvas");
  ConfigureQuery(QLkIvas, *this, LkIvasSQL());
  QOldAuxIvas.SetName("QOldAuxIvas");
  ConfigureQuery(QOldAuxIvas, *this, AuxIvasSQL());
  QNewAuxIvas.SetName("QNewAuxIvas");
  ConfigureQuery(QNewAuxIvas, *this, AuxIvasSQL());
  ConfigureStatement(QUpdateProds, *this, UpdateProdsSQL());
  ConfigureStatement(QUpdatePrices, *this, UpdatePricesSQL());
  ConfigureStatement(QUpdateFamPrices, *this, UpdateFamPricesSQL());
  ConfigureStatement(QUpdateChunk, *this, {});
  // Values, not markers: nothing in a chunk's text is a parameter.
  QUpdateChunk.SetParamCheck(false);
  // These statements get their text per chunk and keep the parameter check, so the :name markers
  // of the arrays form become parameters.
  for (dac::TDACSQL* statement : {&QUpdateChunkProds, &QUpdateChunkPrices, &QUpdateChunkFamPrices})
    ConfigureStatement(*statement, *this, {});
}

void TConversion::DatabaseAfterConnect() {
  TheTransaction.SetDefaultDatabase(&Database);
  if (!TheTransaction.Active()) TheTransaction.StartTransaction();
  QLkIvas.Open();
  MDModified.Open();
}

void TConversion::LoadProducts() {
  if (!TheTransaction.Active()) TheTransaction.StartTransaction();
  // The count costs a query, so it runs only when someone listens for progress; otherwise the
  // total is 0.
  const int total = OnProgress ? CountProducts() : 0;
  // The rows arrive in a table of their own: a load that fails or is stopped on the way
  // leaves the list the user had.
  db::TMemTable arriving;
  DefineProductFields(arriving);
  arriving.Open();
  // The rule runs for every row that arrives: its fields are found once.
  arriving.BeforePost = [rule = MarkRuleFields(arriving)](db::TDataSet&) { ApplyMarkRule(rule); };
  bool stopped = false;
  LoadProductRows(Database, TheTransaction, arriving, [&](int loaded) {
    // max keeps the total no smaller than the count loaded so far: with 100 counted and 103
    // loaded, progress reads 103 of 103. A false answer stops the load.
    stopped = OnProgress && !OnProgress(loaded, std::max(total, loaded));
    return !stopped;
  });
  // A stopped load returns before the revert data is dropped or MDProducts is touched, so the old
  // list stays.
  if (stopped) return;
  revert_.reset();
  revertRecord_.reset();
  TViewSuspension suspended(MDProducts);
  MDProducts.Close();
  MDProducts.Open();
  MDProducts.TakeRows(arriving);
  MDProducts.First();
  listGeneration_ = TheTransaction.Generation();
}

bool TConversion::ListReadInThisTransaction() const {
  // True only when the list was loaded under the transaction's current generation and the
  // transaction is still active.
  return listGeneration_ == TheTransaction.Generation() && TheTransaction.Active();
}

// The rows the product query gives: one per product not deleted (every join is to a key).
int TConversion::CountProducts() {
  dac::TDACQuery count;
  count.SetDatabase(&Database);
  count.SetTransaction(&TheTransaction);
  count.SetSQLText("SELECT COUNT(*) FROM product P Where coalesce(P.deleted, 0) = 0");
  count.Open();
  return count.Fields()[0].AsInteger();
}

int TConversion::CountMarked() const {
  const int modify = MDProducts.FieldByName(fields::kModify).Index();
  int marked = 0;
  for (int row = 0; row < MDProducts.RowCount(); ++row) {
    const db::Variant mark = MDProducts.CellValue(row, modify);
    // A null or empty mark counts as unmarked; only a value of exactly 1 counts.
    marked += !mark.IsNullOrEmpty() && db::VarToInt(mark) == 1 ? 1 : 0;
  }
  return marked;
}

void TConversion::MDProductsBeforePost(db::TDataSet& table) {
  ApplyMarkRule(MarkRuleFields(table));
}

bool TConversion::IsEditableField(const std::string& fieldName) {
  for (const std::string_view name : fields::kNewTaxes)
    if (db::SameName(name, fieldName)) return true;
  return db::SameName(fields::kModify, fieldName);
}

db::Variant TConversion::ActionOpApplyAllExecute(const TShownRows& grid) {
  const db::Variant focusedKey = grid.FocusedKey();
  // Every way out returns the focused key, whether or not anything was copied.
  if (!MDProducts.Active() || focusedKey.IsNullOrEmpty()) return focusedKey;
  const std::string fieldName = grid.FocusedFieldName();
  if (!IsEditableField(fieldName)) return focusedKey;
  TViewSuspension suspended(MDProducts);
  MDProducts.CheckBrowseMode();
  if (!MDProducts.Locate(fields::kProductCode, focusedKey)) return focusedKey;
  const db::Variant value = MDProducts.FieldByName(fieldName).AsVariant();
  // Copies the focused cell's value into the same field of each row the grid shows, skipping keys
  // the table cannot locate. Each Post runs the mark rule, so copying a chosen code also marks the
  // row.
  for (const db::Variant& key : grid.ShownKeys()) {
    if (!MDProducts.Locate(fields::kProductCode, key)) continue;
    MDProducts.Edit();
    MDProducts.FieldByName(fieldName).SetAsVariant(value);
    MDProducts.Post();
  }
  MDProducts.Locate(fields::kProductCode, focusedKey);
  return focusedKey;
}

void TConversion::CommitChanges() {
  lastRecord_ = {};
  std::optional<TConversionRecord> record;
  // A record is read only when a folder is set and work was applied; a failed read is reported but
  // does not stop the commit.
  if (!recordFolder_.empty() && HasAppliedWork()) {
    // Read inside the transaction, so that it holds exactly what the commit makes lasting.
    try {
      record = book_.Build(*this, committedLogRows_, families_.Converted());
    } catch (const std::exception& error) {
      lastRecord_.Error = "O registo da conversão não pôde ser lido: " + std::string(error.what());
    }
  }
  try {
    TheTransaction.Commit();
  } catch (...) {
    // A failed commit clears any record message and undoes the transaction before rethrowing.
    lastRecord_ = {};
    UndoTransaction();
    throw;
  }
  // The log rows now committed, which the next record's build is given.
  committedLogRows_ = MDModified.Active() ? MDModified.RecordCount() : 0;
  if (!record) return;
  try {
    // The commit has already happened, so a failure writing the file is only reported in
    // lastRecord_.Error.
    lastRecord_.Path = WriteRecordFile(recordFolder_, *record);
  } catch (const std::exception& error) {
    lastRecord_.Error = error.what();
  }
}

void TConversion::ReopenTaxList() {
  // The rollback closed the tax list with the transaction's other queries; the drop-down
  // lists and the log's tax names read from it.
  try {
    // Opens the list only while connected; any failure is ignored.
    if (Database.Connected()) QLkIvas.Open();
  } catch (...) {
  }
}

void TConversion::CloseAll() {
  MDProducts.Close();
  MDModified.Close();
  Database.SetConnected(false);
}

}  // namespace conversion
