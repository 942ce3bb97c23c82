/*
 * Applies the marked product rows of the owner's product table to the database inside the owner's
 * transaction. Run first records every listed product's table tax and family, then walks the rows
 * either one at a time or in chunks gathered by bookmark. WriteRow writes a row's tax codes and,
 * when gross prices are kept, its per-region product prices and any family price claimed through
 * the owner's family registry. FinishRow then unmarks and logs the row, notes skipped regions and
 * makes the chosen codes current. Family claims and checks stay pending until KeepWrites or
 * DropWrites settles them with the savepoint's outcome.
 */
#include "conversion/ApplyRun.h"

#include <algorithm>
#include <iterator>
#include <tuple>

#include "conversion/WorkingTables.h"
#include "dac/connection/Savepoint.h"
#include "dac/datasets/DACQuery.h"
#include "toolkit/db/DateUtils.h"
#include "toolkit/db/VariantConvert.h"

namespace conversion {

namespace {

// For each tax: its current code field, that code's name field, the chosen code field, and the
// parameter that carries the loaded code into the product update.
struct TTaxNames {
  const char* current;
  const char* currentName;
  const char* chosen;
  const char* loaded;
};
constexpr TTaxNames kTaxes[] = {
    {fields::kActTableTax, fields::kActTableTaxName, fields::kNewTableTax, "LOADED_TABLE_TAX"},
    {fields::kActDirectTax, fields::kActDirectTaxName, fields::kNewDirectTax, "LOADED_DIRECT_TAX"},
    {fields::kActPurchaseTax, fields::kActPurchaseTaxName, fields::kNewPurchaseTax,
     "LOADED_PURCHASE_TAX"}};
constexpr size_t kTable = 0;  // the table-service tax, first in kTaxes

// Shared by the product and family price statements, so both bind the same old rate, new rate and
// region.
void SetRate(dac::TDACSQL& statement, const TRegionConversion& region) {
  statement.ParamByName("OLD_TAXVALUE").SetAsFloat(region.Rates.Old);
  statement.ParamByName("NEW_TAXVALUE").SetAsFloat(region.Rates.New);
  statement.ParamByName("FISCALREGION").SetAsInteger(region.Region);
}

// A null code prints as a placeholder text rather than as 0, so the message does not show a code
// the product lacks.
std::string CodeText(const db::TField& field) {
  return field.IsNull() ? "(nenhum)" : std::to_string(field.AsInteger());
}

}  // namespace

// Each field is looked up once by name. The product fields and the log fields are paired in
// logged_ by the same name on both tables.
TApplyRun::TApplyRun(TConversion& owner, const TPriceRule& rule)
    : owner_(owner),
      products_(owner.MDProducts),
      rule_(rule),
      productCode_(products_.FieldByName(fields::kProductCode)),
      familyCode_(products_.FieldByName(fields::kFamilyCode)),
      subfamilyCode_(products_.FieldByName(fields::kSubfamilyCode)),
      modify_(products_.FieldByName(fields::kModify)),
      timeModified_(owner.MDModified.FieldByName(fields::kTimeModified)) {
  // taxFields_ keeps the order of kTaxes, so index kTable selects the table tax in both.
  for (const TTaxNames& tax : kTaxes)
    taxFields_.push_back({&products_.FieldByName(tax.current),
                          &products_.FieldByName(tax.currentName),
                          &products_.FieldByName(tax.chosen)});
  for (const char* name : LoggedFieldNames())
    logged_.emplace_back(&products_.FieldByName(name), &owner.MDModified.FieldByName(name));
}

// The two lookup tables are filled from every row, marked or not, because a family check compares
// all listed products of the family.
std::pair<int, bool> TApplyRun::Run(int marked) {
  marked_ = marked;
  applied_ = 0;
  productSavepoints_ = dac::TSavepoint::Supported(owner_.TheTransaction);
  // FOR UPDATE locks are requested only on PostgreSQL.
  serverLocks_ = owner_.Database.DBMSKind() == dac::dbmsPostgreSQL;
  // When set, ChangedByOthers answers no changes without querying the database.
  listUnchangeable_ =
      owner_.Database.DBMSKind() == dac::dbmsSQLite && owner_.ListReadInThisTransaction();
  chunkWrites_ = ChunkWrites();
  setForm_ = SetForm();
  // A negative RecordCount is clamped to 0 before it is used as a size.
  listedTableTax_.reserve(size_t(std::max(products_.RecordCount(), 0)));
  for (products_.First(); !products_.Eof(); products_.Next()) {
    const int32_t code = productCode_.AsInteger();
    listedTableTax_[code] = OptionalCode(*taxFields_[kTable].current);
    // Keyed by (family, sub-family), each vector collects every listed product code of that
    // family.
    listedByFamily_[{familyCode_.AsInteger(), subfamilyCode_.AsInteger()}].push_back(code);
  }
  const size_t chunk = ChunkSize();
  // A chunk size of 1 takes the row-by-row walk, where each product has its own savepoint.
  return chunk == 1 ? RunRowByRow() : RunInChunks(chunk);
}

// A row that fails throws EConversionError out of the walk, and applied_ still counts the rows
// finished before it.
std::pair<int, bool> TApplyRun::RunRowByRow() {
  for (products_.First(); !products_.Eof(); products_.Next()) {
    if (modify_.AsInteger() != 1) continue;
    WriteRow();
    FinishRow();
    if (!Progress()) return {applied_, true};
  }
  return {applied_, false};
}

// ApplyChunk moves the cursor onto each row of the chunk, so the position after the taken rows is
// saved and restored. An empty bookmark means those rows reached the end of the table.
std::pair<int, bool> TApplyRun::RunInChunks(size_t chunk) {
  products_.First();
  for (;;) {
    const std::vector<db::TBookmark> rows = TakeMarkedRows(chunk);
    if (rows.empty()) return {applied_, false};
    const db::TBookmark resume = products_.Eof() ? db::TBookmark() : products_.GetBookmark();
    // A stop asked for in the last chunk finds every row applied.
    if (!ApplyChunk(rows)) return {applied_, applied_ < marked_};
    if (resume.empty()) return {applied_, false};
    products_.GotoBookmark(resume);
  }
}

// With a count of 0 the result is empty, which RunInChunks treats as the end of the walk.
std::vector<db::TBookmark> TApplyRun::TakeMarkedRows(size_t count) {
  std::vector<db::TBookmark> rows;
  for (; !products_.Eof() && rows.size() < count; products_.Next())
    if (modify_.AsInteger() == 1) rows.push_back(products_.GetBookmark());
  return rows;
}

// chunkFailure_ is reset so that a failure kept from an earlier chunk is not thrown again for this
// one.
bool TApplyRun::ApplyChunk(const std::vector<db::TBookmark>& rows) {
  chunkFailure_.reset();
  // A single-row chunk is never written as a chunk: its row goes through WriteAgain, and so
  // through WriteRow with its own savepoint.
  const bool written = rows.size() > 1 && WriteChunk(rows);
  bool goOn = true;
  for (size_t row = 0; row < rows.size(); ++row) {
    products_.GotoBookmark(rows[row]);
    if (!written) WriteAgain(row);
    FinishRow();
    // A stop between two rows of a written chunk comes at its end: its rows are in the
    // transaction and are logged with it.
    if (goOn && !Progress()) {
      // Rows written one by one are already settled each on its own, so the walk can stop right
      // after the current row.
      if (!written) return false;
      goOn = false;
    }
  }
  return goOn;
}

void TApplyRun::WriteAgain(size_t row) {
  if (chunkFailure_ && chunkFailure_->Row == row) throw chunkFailure_->Error;
  WriteRow();
}

void TApplyRun::TakeBackChunk(dac::TSavepoint& savepoint, const std::vector<db::TBookmark>& rows,
                              const std::string& failure) {
  try {
    savepoint.RollBack();
  } catch (const std::exception& error) {
    // The cursor is moved to the chunk's first row so that ProductText names that product in the
    // error.
    products_.GotoBookmark(rows.front());
    throw EConversionError(ProductText(), failure + "\n" + error.what());
  }
}

// NoteSkippedRegions must run before TakeNewCodesAsCurrent: Conversion reads the current table
// tax, which would by then hold the chosen one.
void TApplyRun::FinishRow() {
  ClearMark();
  LogRow();
  NoteSkippedRegions();
  TakeNewCodesAsCurrent();
  ++applied_;
}

// Once every marked row is applied, the walk goes on whatever the callback answers. For example,
// with marked 3 the callback answers false after the third row, applied_ 3 >= 3 gives true, and
// the run does not report a stop.
bool TApplyRun::Progress() {
  return !owner_.OnProgress || owner_.OnProgress(applied_, marked_) || applied_ >= marked_;
}

// On success the savepoint is released before KeepWrites, so family claims are kept only once the
// row's writes have landed. On failure DropWrites discards them, and a failed rollback adds its
// own message to the cause.
void TApplyRun::WriteRow() {
  std::optional<dac::TSavepoint> savepoint;
  try {
    if (productSavepoints_)
      savepoint.emplace(owner_.TheTransaction, dac::TSavepoint::kUsualLockWait,
                        dac::TStatementGuard::BySavepoint);
    WriteRowStatements();
    if (savepoint) savepoint->Release();
    KeepWrites();
  } catch (const std::exception& error) {
    DropWrites();
    std::string cause = error.what();
    if (savepoint) {
      try {
        savepoint->RollBack();
      } catch (const std::exception& lost) {
        cause += "\n" + std::string(lost.what());
      }
    }
    throw EConversionError(ProductText(), cause);
  }
}

void TApplyRun::WriteRowStatements() {
  // Every rate is checked before anything of the product is written.
  const TProductConversion conversion = Conversion();
  WriteProductTaxes();
  // Prices are written only when gross prices are kept; otherwise only the tax codes change.
  if (owner_.KeepPrices() == TConversion::TKeepPrices::Gross) WritePrices(conversion);
}

std::string TApplyRun::ProductText() const {
  return products_.FieldByName(fields::kProductUserCode).AsString() + " - " +
         products_.FieldByName(fields::kProductName).AsString();
}

// The conversion is derived from the table tax's current and chosen codes. A refused rate becomes
// a runtime_error naming the tax, which WriteRow wraps with the product's text.
TProductConversion TApplyRun::Conversion() {
  try {
    return rule_.For(taxFields_[kTable].current->AsInteger(),
                     taxFields_[kTable].chosen->AsInteger());
  } catch (const ERateOutOfRange& error) {
    throw std::runtime_error(RateRefusalText(error, TaxName(error.Tax())));
  }
}

// While staging arrays, the bound values become one more row of the parameter array and run when
// the chunk executes. Without staging, the statement runs at once.
void TApplyRun::Put(dac::TDACSQL& statement) {
  if (staging_ == TStaging::Arrays)
    statement.AddRow();
  else
    statement.ExecQuery();
}

// The integer is bound first and the parameter then cleared for a null field, so a null loaded
// code goes to the statement as null.
void TApplyRun::SetLoadedCode(dac::TODBCParam& param, const db::TField& loaded) {
  param.SetAsInteger(loaded.AsInteger());
  if (loaded.IsNull()) param.Clear();
}

// Under set staging the codes are only collected for the chunk. Otherwise the chosen and loaded
// code of each tax is bound to the product update.
void TApplyRun::WriteProductTaxes() {
  if (staging_ == TStaging::Sets) {
    // Sized 3 to match the three entries of kTaxes.
    int32_t chosen[3];
    std::optional<int32_t> loaded[3];
    for (size_t i = 0; i < std::size(kTaxes); ++i) {
      chosen[i] = taxFields_[i].chosen->AsInteger();
      loaded[i] = OptionalCode(*taxFields_[i].current);
    }
    sets_->AddProductTaxes(productCode_.AsInteger(), chosen, loaded);
    return;
  }
  dac::TDACSQL& statement = owner_.QUpdateProds;
  for (size_t i = 0; i < std::size(kTaxes); ++i) {
    statement.ParamByName(kTaxes[i].chosen).SetAsInteger(taxFields_[i].chosen->AsInteger());
    SetLoadedCode(statement.ParamByName(kTaxes[i].loaded), *taxFields_[i].current);
  }
  statement.ParamByName("PRODUCT_CODE").SetAsInteger(productCode_.AsInteger());
  Put(statement);
  // Only an update executed at once has a row count to check here. Any count other than one is
  // reported as the product having changed or gone, with its codes read back.
  if (staging_ == TStaging::None && statement.RowsAffected() != 1)
    throw std::runtime_error(ChangedProductText());
}

// The product's three tax columns are read inside the same transaction. When no row is found, the
// product is reported as gone.
std::string TApplyRun::ChangedProductText() {
  dac::TDACQuery query;
  query.SetDatabase(&owner_.Database);
  query.SetTransaction(&owner_.TheTransaction);
  query.SetSQLText("SELECT table_tax, direct_tax, purchase_tax FROM product WHERE code = " +
                   std::to_string(productCode_.AsInteger()));
  query.Open();
  const std::string reload = " Nada dele foi escrito: carregue a lista de novo (Pré-visualização).";
  if (query.Eof()) return "O artigo já não existe na base de dados." + reload;
  return "Foi alterado por outro utilizador desde o carregamento: tem agora os códigos de IVA " +
         CodeText(query.Fields()[0]) + " / " + CodeText(query.Fields()[1]) + " / " +
         CodeText(query.Fields()[2]) + " (mesa / directo / compra)." + reload;
}

// Only the table-service tax drives prices (see TPriceRule).
void TApplyRun::WritePrices(const TProductConversion& conversion) {
  // Every region gets a product price. The family price is attempted only where the region's rates
  // change.
  for (const TRegionConversion& region : conversion.Regions) {
    WriteProductPrice(region);
    if (region.Changes()) WriteFamilyPrice(region);
  }
}

void TApplyRun::WriteProductPrice(const TRegionConversion& region) {
  if (staging_ == TStaging::Sets)
    return sets_->AddProductPrice(productCode_.AsInteger(), region.Region, region.Rates);
  dac::TDACSQL& statement = owner_.QUpdatePrices;
  SetRate(statement, region);
  statement.ParamByName("PRODUCT_CODE").SetAsInteger(productCode_.AsInteger());
  Put(statement);
}

// A family's prices are converted once per transaction and region, by the first applied
// product whose rates change there: converting again for each product would compound the
// factor.
void TApplyRun::WriteFamilyPrice(const TRegionConversion& region) {
  const int32_t family = familyCode_.AsInteger(), subfamily = subfamilyCode_.AsInteger();
  const TFamilyRegion key{family, subfamily, region.Region};
  // The other-user check runs only for a key the registry does not yet know, and a family that
  // fails it is not claimed.
  if (!owner_.families_.Known(key) && !FamilyUnchangedByOthers(family, subfamily)) return;
  if (!owner_.families_.Claim(key, region.Rates)) return;
  if (staging_ == TStaging::Sets)
    return sets_->AddFamilyPrice(family, subfamily, region.Region, region.Rates);
  dac::TDACSQL& statement = owner_.QUpdateFamPrices;
  SetRate(statement, region);
  statement.ParamByName("FAMILY_CODE").SetAsInteger(family);
  statement.ParamByName("FAMILY_SUBCODE").SetAsInteger(subfamily);
  Put(statement);
}

// A blocked family answers false at once. A family already checked, or checked under the current
// savepoint, answers true without a query.
bool TApplyRun::FamilyUnchangedByOthers(int32_t family, int32_t subfamily) {
  if (owner_.families_.Blocked(family, subfamily)) return false;
  const TFamilyKey key{family, subfamily};
  if (familiesChecked_.count(key) || familiesPending_.count(key)) return true;
  const auto verdict = familyVerdicts_.find(key);
  // A verdict from the chunk's family check is used if one exists. Otherwise one query checks this
  // family, with the current product excluded.
  const bool unchanged = verdict != familyVerdicts_.end()
                             ? verdict->second
                             : ChangedByOthers({{key, productCode_.AsInteger()}}).empty();
  // A changed family is blocked in the registry, so it is reported once in FamiliesLeft and its
  // prices are left alone for the rest of the run.
  if (!unchanged) {
    owner_.families_.Block(family, subfamily);
    owner_.lastSummary_.FamiliesLeft.push_back(key);
    return false;
  }
  // Its lock lasts only as long as the savepoint it was taken under.
  familiesPending_.insert(key);
  return true;
}

std::set<TApplyRun::TFamilyKey> TApplyRun::ChangedByOthers(
    const std::map<TFamilyKey, int32_t>& families) {
  // SQLite lets no one else commit from a transaction's first read to its end (in write-ahead
  // mode a write on the older snapshot fails instead): with the list read in this
  // transaction, every listed table tax is as loaded or as this run wrote it, which is what
  // the check would read back (over a million products, a second and more).
  if (listUnchangeable_) return {};
  // Every listed product of the families with its family, by code: a sorted vector, since at
  // a million products a node per code costs more than the query.
  std::vector<std::pair<int32_t, TFamilyKey>> familyOf;
  for (const auto& [key, self] : families)
    for (int32_t code : listedByFamily_[key]) familyOf.emplace_back(code, key);
  // Sorted by code, so the lambda below can binary-search the family of each code the query
  // returns.
  std::sort(familyOf.begin(), familyOf.end());
  const auto familyOfCode = [&](int32_t code) -> const TFamilyKey* {
    const auto found = std::lower_bound(familyOf.begin(), familyOf.end(), code,
                                        [](const std::pair<int32_t, TFamilyKey>& entry,
                                           int32_t wanted) { return entry.first < wanted; });
    return found != familyOf.end() && found->first == code ? &found->second : nullptr;
  };
  std::set<TFamilyKey> changed;
  // Codes go in batches of kCodesPerFamilyCheck. For example, 12000 codes make three queries, of
  // 5000, 5000 and 2000 codes.
  for (auto next = familyOf.begin(); next != familyOf.end();) {
    std::string codes;
    for (size_t count = 0; next != familyOf.end() && count < kCodesPerFamilyCheck; ++next, ++count)
      codes += (codes.empty() ? "" : ",") + std::to_string(next->first);
    dac::TDACQuery query;
    query.SetDatabase(&owner_.Database);
    query.SetTransaction(&owner_.TheTransaction);
    // The listed products of the families, by their keys; locked on a server, so that no other
    // user converts one of them, and with it the family's price, until this transaction ends.
    query.SetSQLText("SELECT code, table_tax FROM product WHERE code IN (" + codes + ")" +
                     (serverLocks_ ? " FOR UPDATE" : ""));
    for (query.Open(); !query.Eof(); query.Next()) {
      const int32_t code = query.Fields()[0].AsInteger();
      const TFamilyKey* family = familyOfCode(code);
      const auto listed = listedTableTax_.find(code);
      // The product whose write checks its family was checked by its own update.
      if (!family || listed == listedTableTax_.end() || code == families.at(*family)) continue;
      // Null is compared too: a product loaded with no table tax that now reads 7 marks its family
      // as changed.
      if (listed->second != OptionalCode(query.Fields()[1])) changed.insert(*family);
    }
  }
  return changed;
}

// Claims are kept and counted once the product or chunk has landed. Its pending families become
// checked, so later rows skip the query, and the chunk's verdicts are cleared.
void TApplyRun::KeepWrites() {
  owner_.lastSummary_.FamilyPricesConverted += owner_.families_.Keep();
  familiesChecked_.insert(familiesPending_.begin(), familiesPending_.end());
  familiesPending_.clear();
  familyVerdicts_.clear();
}

// Claims and pending families are forgotten, so a later try of the same rows checks them again.
// Families checked earlier stay checked.
void TApplyRun::DropWrites() {
  owner_.families_.Drop();
  familiesPending_.clear();
  familyVerdicts_.clear();
}

// With the mark at 0, neither walk picks the row up again.
void TApplyRun::ClearMark() {
  products_.Edit();
  modify_.SetAsInteger(0);
  products_.PostWithoutBeforePost();
}

// String fields are copied as strings and every other type as an integer, then the log row is
// stamped with the current time.
void TApplyRun::LogRow() {
  db::TMemTable& log = owner_.MDModified;
  log.Append();
  for (const auto& [source, target] : logged_) {
    if (source->DataType() == db::ftString)
      target->SetAsString(source->AsString());
    else
      target->SetAsInteger(source->AsInteger());
  }
  timeModified_.SetAsDateTime(db::Now());
  log.Post();
}

// The conversion is computed again from the row's codes, before they are replaced by the chosen
// ones.
void TApplyRun::NoteSkippedRegions() {
  const TProductConversion conversion = Conversion();
  if (!conversion.SkippedRegions.empty())
    owner_.lastSummary_.Skipped.push_back({ProductText(), conversion.SkippedRegions});
}

// The database now holds the new codes: a second apply of this row must start from them.
void TApplyRun::TakeNewCodesAsCurrent() {
  products_.Edit();
  for (const TTaxFields& tax : taxFields_) {
    const int32_t chosen = tax.chosen->AsInteger();
    // A chosen code of 0 leaves that tax's current code and name as they were.
    if (chosen == 0) continue;
    tax.current->SetAsInteger(chosen);
    tax.currentName->SetAsString(TaxName(chosen));
  }
  products_.PostWithoutBeforePost();
  // Later family checks then expect the code this run wrote, not the one that was loaded.
  listedTableTax_[productCode_.AsInteger()] = OptionalCode(*taxFields_[kTable].current);
}

// The tax list does not change during a run: each code is looked up in it once.
const std::string& TApplyRun::TaxName(int32_t code) {
  auto known = taxNames_.find(code);
  if (known != taxNames_.end()) return known->second;
  // When the lookup query is not active, the name is empty. Empty or null names are cached as an
  // empty string, so an unknown code is looked up only once.
  const db::Variant name = owner_.QLkIvas.Active()
                               ? owner_.QLkIvas.Lookup("CODE", db::Variant(code), "NAME")
                               : db::Variant();
  return taxNames_.emplace(code, name.IsNullOrEmpty() ? std::string() : db::VarToStr(name))
      .first->second;
}

}  // namespace conversion
