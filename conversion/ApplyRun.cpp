#include "conversion/ApplyRun.h"

#include <iterator>
#include <tuple>

#include "conversion/WorkingTables.h"
#include "toolkit/db/DateUtils.h"
#include "toolkit/db/VariantConvert.h"

namespace conversion {

namespace {

struct TTaxNames {
  const char* current;
  const char* currentName;
  const char* chosen;
};
constexpr TTaxNames kTaxes[] = {
    {"ACT_TABLE_TAX", "ACT_TABLE_TAX_NAME", "NEW_TABLE_TAX"},
    {"ACT_DIRECT_TAX", "ACT_DIRECT_TAX_NAME", "NEW_DIRECT_TAX"},
    {"ACT_PURCHASE_TAX", "ACT_PURCHASE_TAX_NAME", "NEW_PURCHASE_TAX"}};
constexpr size_t kTable = 0;  // the table-service tax, first in kTaxes

void SetRate(dac::TDACSQL& statement, double oldValue, const TRegionTax& target) {
  statement.ParamByName("OLD_TAXVALUE").SetAsFloat(oldValue);
  statement.ParamByName("NEW_TAXVALUE").SetAsFloat(target.Value);
  statement.ParamByName("FISCALREGION").SetAsInteger(target.Region);
}

}  // namespace

TApplyRun::TApplyRun(TConversion& owner, const TRegionTaxes& newSide, const TRegionTaxes& oldSide)
    : owner_(owner),
      products_(owner.MDProducts),
      newSide_(newSide),
      oldSide_(oldSide),
      productCode_(products_.FieldByName("PRODUCT_CODE")),
      familyCode_(products_.FieldByName("FAMILY_CODE")),
      subfamilyCode_(products_.FieldByName("SUBFAMILY_CODE")),
      modify_(products_.FieldByName("MODIFY")),
      timeModified_(owner.MDModified.FieldByName("TIME_MODIFIED")) {
  for (const TTaxNames& tax : kTaxes)
    taxFields_.push_back({&products_.FieldByName(tax.current),
                          &products_.FieldByName(tax.currentName),
                          &products_.FieldByName(tax.chosen)});
  for (const char* name : LoggedFieldNames())
    logged_.emplace_back(&products_.FieldByName(name), &owner.MDModified.FieldByName(name));
}

std::pair<int, bool> TApplyRun::Run(int marked) {
  marked_ = marked;
  applied_ = 0;
  const size_t chunk = ChunkSize();
  return chunk == 1 ? RunRowByRow() : RunInChunks(chunk);
}

std::pair<int, bool> TApplyRun::RunRowByRow() {
  for (products_.First(); !products_.Eof(); products_.Next()) {
    if (modify_.AsInteger() != 1) continue;
    WriteRow();
    FinishRow();
    if (!Progress()) return {applied_, true};
  }
  return {applied_, false};
}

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

std::vector<db::TBookmark> TApplyRun::TakeMarkedRows(size_t count) {
  std::vector<db::TBookmark> rows;
  for (; !products_.Eof() && rows.size() < count; products_.Next())
    if (modify_.AsInteger() == 1) rows.push_back(products_.GetBookmark());
  return rows;
}

bool TApplyRun::ApplyChunk(const std::vector<db::TBookmark>& rows) {
  const bool written = rows.size() > 1 && WriteByArrays(rows);
  bool goOn = true;
  for (const db::TBookmark& row : rows) {
    products_.GotoBookmark(row);
    if (!written) WriteRow();
    FinishRow();
    // A stop between two rows of a written chunk comes at its end: its rows are in the
    // transaction and are logged with it.
    if (goOn && !Progress()) {
      if (!written) return false;
      goOn = false;
    }
  }
  return goOn;
}

void TApplyRun::FinishRow() {
  ClearMark();
  LogRow();
  TakeNewCodesAsCurrent();
  ++applied_;
}

bool TApplyRun::Progress() {
  return !owner_.OnProgress || owner_.OnProgress(applied_, marked_) || applied_ >= marked_;
}

void TApplyRun::WriteRow() {
  try {
    WriteProductTaxes();
    WritePrices();
  } catch (const std::exception& error) {
    throw EConversionError(ProductText(), error.what());
  }
}

std::string TApplyRun::ProductText() const {
  return products_.FieldByName("PRODUCT_USERCODE").AsString() + " - " +
         products_.FieldByName("PRODUCT_NAME").AsString();
}

void TApplyRun::Put(dac::TDACSQL& statement) {
  if (stagedFamilies_)
    statement.AddRow();
  else
    statement.ExecQuery();
}

void TApplyRun::WriteProductTaxes() {
  dac::TDACSQL& statement = owner_.QUpdateProds;
  for (size_t i = 0; i < std::size(kTaxes); ++i)
    statement.ParamByName(kTaxes[i].chosen).SetAsInteger(taxFields_[i].chosen->AsInteger());
  statement.ParamByName("PRODUCT_CODE").SetAsInteger(productCode_.AsInteger());
  Put(statement);
}

// Only the table-service tax drives prices, in every region where the new tax has a value
// and the current one has one too: without it there is nothing to convert from.
void TApplyRun::WritePrices() {
  const int32_t currentTax = taxFields_[kTable].current->AsInteger();
  for (const TRegionTax& target : newSide_.RegionsOf(taxFields_[kTable].chosen->AsInteger())) {
    const std::optional<double> oldValue = oldSide_.ValueIn(currentTax, target.Region);
    if (!oldValue) continue;
    WriteProductPrice(*oldValue, target);
    WriteFamilyPrice(*oldValue, target);
  }
}

void TApplyRun::WriteProductPrice(double oldValue, const TRegionTax& target) {
  dac::TDACSQL& statement = owner_.QUpdatePrices;
  SetRate(statement, oldValue, target);
  statement.ParamByName("PRODUCT_CODE").SetAsInteger(productCode_.AsInteger());
  Put(statement);
}

// A family's prices are converted once per transaction and region, from the first applied
// product's rates: converting again for each product would compound the factor.
void TApplyRun::WriteFamilyPrice(double oldValue, const TRegionTax& target) {
  const TConversion::TFamilyRegion key{familyCode_.AsInteger(), subfamilyCode_.AsInteger(),
                                       target.Region};
  if (owner_.convertedFamilies_.count(key)) return;
  if (stagedFamilies_ && !stagedFamilies_->insert(key).second) return;
  dac::TDACSQL& statement = owner_.QUpdateFamPrices;
  SetRate(statement, oldValue, target);
  statement.ParamByName("FAMILY_CODE").SetAsInteger(std::get<0>(key));
  statement.ParamByName("FAMILY_SUBCODE").SetAsInteger(std::get<1>(key));
  Put(statement);
  if (!stagedFamilies_) owner_.convertedFamilies_.insert(key);
}

void TApplyRun::ClearMark() {
  products_.Edit();
  modify_.SetAsInteger(0);
  products_.PostWithoutBeforePost();
}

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

// The database now holds the new codes: a second apply of this row must start from them.
void TApplyRun::TakeNewCodesAsCurrent() {
  products_.Edit();
  for (const TTaxFields& tax : taxFields_) {
    const int32_t chosen = tax.chosen->AsInteger();
    if (chosen == 0) continue;
    tax.current->SetAsInteger(chosen);
    tax.currentName->SetAsString(TaxName(chosen));
  }
  products_.PostWithoutBeforePost();
}

// The tax list does not change during a run: each code is looked up in it once.
const std::string& TApplyRun::TaxName(int32_t code) {
  auto known = taxNames_.find(code);
  if (known != taxNames_.end()) return known->second;
  const db::Variant name = owner_.QLkIvas.Active()
                               ? owner_.QLkIvas.Lookup("CODE", db::Variant(code), "NAME")
                               : db::Variant();
  return taxNames_.emplace(code, name.IsNullOrEmpty() ? std::string() : db::VarToStr(name))
      .first->second;
}

}  // namespace conversion
