// Applying the conversion: every marked row of MDProducts is written into the transaction
// (tax codes, then prices per fiscal region), unmarked and logged.
#include <iterator>
#include <tuple>
#include <map>
#include <utility>
#include <vector>

#include "conversion/Conversion.h"
#include "conversion/RegionTaxes.h"
#include "conversion/ViewSuspension.h"
#include "conversion/WorkingTables.h"
#include "toolkit/db/DateUtils.h"
#include "toolkit/db/VariantConvert.h"

namespace conversion {

// The fields of a run are found by name once: a run touches each of them for every row.
class TApplyRun {
 public:
  TApplyRun(TConversion& owner, const TRegionTaxes& newSide, const TRegionTaxes& oldSide)
      : owner_(owner),
        products_(owner.MDProducts),
        newSide_(newSide),
        oldSide_(oldSide),
        productCode_(products_.FieldByName("PRODUCT_CODE")),
        familyCode_(products_.FieldByName("FAMILY_CODE")),
        subfamilyCode_(products_.FieldByName("SUBFAMILY_CODE")),
        modify_(products_.FieldByName("MODIFY")),
        timeModified_(owner.MDModified.FieldByName("TIME_MODIFIED")) {
    for (const TTaxTriple& tax : kTaxes)
      taxFields_.push_back({&products_.FieldByName(tax.current), &products_.FieldByName(tax.currentName),
                            &products_.FieldByName(tax.chosen)});
    for (const char* name : LoggedFieldNames())
      logged_.emplace_back(&products_.FieldByName(name), &owner.MDModified.FieldByName(name));
  }

  // Answers the rows applied, and whether OnProgress stopped the walk before its end.
  std::pair<int, bool> Run(int marked) {
    int applied = 0;
    for (products_.First(); !products_.Eof(); products_.Next()) {
      if (modify_.AsInteger() != 1) continue;
      ApplyRow();
      ++applied;
      if (owner_.OnProgress && !owner_.OnProgress(applied, marked) && applied < marked)
        return {applied, true};
    }
    return {applied, false};
  }

 private:
  struct TTaxTriple {
    const char* current;
    const char* currentName;
    const char* chosen;
  };
  static constexpr TTaxTriple kTaxes[] = {
      {"ACT_TABLE_TAX", "ACT_TABLE_TAX_NAME", "NEW_TABLE_TAX"},
      {"ACT_DIRECT_TAX", "ACT_DIRECT_TAX_NAME", "NEW_DIRECT_TAX"},
      {"ACT_PURCHASE_TAX", "ACT_PURCHASE_TAX_NAME", "NEW_PURCHASE_TAX"}};

  struct TTaxFields {
    db::TField* current;
    db::TField* currentName;
    db::TField* chosen;
  };
  static constexpr size_t kTable = 0;  // the table-service tax, first in kTaxes

  void ApplyRow() {
    try {
      WriteProductTaxes();
      WritePrices();
    } catch (const std::exception& error) {
      throw EConversionError(ProductText(), error.what());
    }
    ClearMark();
    LogRow();
    TakeNewCodesAsCurrent();
  }

  std::string ProductText() const {
    return products_.FieldByName("PRODUCT_USERCODE").AsString() + " - " +
           products_.FieldByName("PRODUCT_NAME").AsString();
  }

  void WriteProductTaxes() {
    dac::TDACSQL& statement = owner_.QUpdateProds;
    for (size_t i = 0; i < std::size(kTaxes); ++i)
      statement.ParamByName(kTaxes[i].chosen).SetAsInteger(taxFields_[i].chosen->AsInteger());
    statement.ParamByName("PRODUCT_CODE").SetAsInteger(productCode_.AsInteger());
    statement.ExecQuery();
  }

  // Only the table-service tax drives prices, in every region where the new tax has a value
  // and the current one has one too: without it there is nothing to convert from.
  void WritePrices() {
    const int32_t currentTax = taxFields_[kTable].current->AsInteger();
    for (const TRegionTax& target : newSide_.RegionsOf(taxFields_[kTable].chosen->AsInteger())) {
      const std::optional<double> oldValue = oldSide_.ValueIn(currentTax, target.Region);
      if (!oldValue) continue;
      WriteProductPrice(*oldValue, target);
      WriteFamilyPrice(*oldValue, target);
    }
  }

  static void SetRate(dac::TDACSQL& statement, double oldValue, const TRegionTax& target) {
    statement.ParamByName("OLD_TAXVALUE").SetAsFloat(oldValue);
    statement.ParamByName("NEW_TAXVALUE").SetAsFloat(target.Value);
    statement.ParamByName("FISCALREGION").SetAsInteger(target.Region);
  }

  void WriteProductPrice(double oldValue, const TRegionTax& target) {
    dac::TDACSQL& statement = owner_.QUpdatePrices;
    SetRate(statement, oldValue, target);
    statement.ParamByName("PRODUCT_CODE").SetAsInteger(productCode_.AsInteger());
    statement.ExecQuery();
  }

  // A family's prices are converted once per transaction and region, from the first applied
  // product's rates: converting again for each product would compound the factor.
  void WriteFamilyPrice(double oldValue, const TRegionTax& target) {
    const TConversion::TFamilyRegion key{familyCode_.AsInteger(), subfamilyCode_.AsInteger(),
                                         target.Region};
    if (owner_.convertedFamilies_.count(key)) return;
    dac::TDACSQL& statement = owner_.QUpdateFamPrices;
    SetRate(statement, oldValue, target);
    statement.ParamByName("FAMILY_CODE").SetAsInteger(std::get<0>(key));
    statement.ParamByName("FAMILY_SUBCODE").SetAsInteger(std::get<1>(key));
    statement.ExecQuery();
    owner_.convertedFamilies_.insert(key);
  }

  void ClearMark() {
    products_.Edit();
    modify_.SetAsInteger(0);
    products_.PostWithoutBeforePost();
  }

  void LogRow() {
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
  void TakeNewCodesAsCurrent() {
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
  const std::string& TaxName(int32_t code) {
    auto known = taxNames_.find(code);
    if (known != taxNames_.end()) return known->second;
    const db::Variant name = owner_.QLkIvas.Active()
                                 ? owner_.QLkIvas.Lookup("CODE", db::Variant(code), "NAME")
                                 : db::Variant();
    return taxNames_.emplace(code, name.IsNullOrEmpty() ? std::string() : db::VarToStr(name))
        .first->second;
  }

  TConversion& owner_;
  db::TMemTable& products_;
  const TRegionTaxes& newSide_;
  const TRegionTaxes& oldSide_;
  db::TField& productCode_;
  db::TField& familyCode_;
  db::TField& subfamilyCode_;
  db::TField& modify_;
  db::TField& timeModified_;
  std::vector<TTaxFields> taxFields_;                          // in the order of kTaxes
  std::vector<std::pair<db::TField*, db::TField*>> logged_;    // product field, log field
  std::map<int32_t, std::string> taxNames_;
};

void TConversion::ApplyConversion() {
  if (!MDProducts.Active()) return;
  MDProducts.CheckBrowseMode();
  TViewSuspension suspended(MDProducts);
  // After a failed commit nothing else starts the transaction again before a load.
  if (!TheTransaction.Active()) TheTransaction.StartTransaction();
  if (!QLkIvas.Active()) QLkIvas.Open();
  QNewAuxIvas.Open();
  QOldAuxIvas.Open();
  const TRegionTaxes newSide(QNewAuxIvas), oldSide(QOldAuxIvas);
  lastApplied_ = 0;
  lastStopped_ = false;
  const int marked = OnProgress ? CountMarked() : 0;
  std::tie(lastApplied_, lastStopped_) = TApplyRun(*this, newSide, oldSide).Run(marked);
}

}  // namespace conversion
