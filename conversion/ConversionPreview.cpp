// The price preview: what applying the marked rows would write into the price tables,
// computed from the same rates and in the same arithmetic as the price statements, read
// inside the transaction and written nowhere.
#include <map>
#include <set>

#include "conversion/Conversion.h"
#include "conversion/RegionTaxes.h"
#include "conversion/StoredDecimal.h"
#include "toolkit/db/VariantConvert.h"

namespace conversion {

namespace {

using TPriceKey = std::tuple<int32_t, int32_t, int32_t>;  // code, sub-code, region

// Stored prices without tax of one price table, and what the column keeps of a new value.
class TStoredPrices {
 public:
  TStoredPrices(TConversion& owner, const std::string& sql) {
    dac::TDACQuery query;
    query.SetDatabase(&owner.Database);
    query.SetTransaction(&owner.TheTransaction);
    query.SetSQLText(sql);
    query.Open();
    db::TField& price = query.Fields()[3];
    const bool decimal = price.DataType() == db::ftBCD || price.DataType() == db::ftFMTBcd;
    // SQLite keeps the double itself whatever the declared type.
    scale_ = decimal && owner.Database.DBMSKind() != dac::dbmsSQLite ? price.Size() : -1;
    for (; !query.Eof(); query.Next())
      if (!price.IsNull())
        prices_.emplace(TPriceKey{query.Fields()[0].AsInteger(), query.Fields()[1].AsInteger(),
                                  query.Fields()[2].AsInteger()},
                        price.AsFloat());
  }

  const double* Find(const TPriceKey& key) const {
    auto found = prices_.find(key);
    return found == prices_.end() ? nullptr : &found->second;
  }
  // The statement's arithmetic, in its order, then what the column keeps of it.
  double Converted(double price, double oldPercent, double newPercent) const {
    const double result = (price * (1 + (oldPercent / 100))) / (1 + (newPercent / 100));
    return scale_ < 0 ? result : StoredDecimal(result, scale_);
  }

 private:
  std::map<TPriceKey, double> prices_;
  int scale_ = -1;
};

int32_t IntegerCell(const db::TMemTable& table, int row, int field) {
  const db::Variant value = table.CellValue(row, field);
  return value.IsNullOrEmpty() ? 0 : db::VarToInt(value);
}

}  // namespace

std::vector<TPriceChange> TConversion::PreviewPrices() {
  std::vector<TPriceChange> changes;
  if (!MDProducts.Active()) return changes;
  MDProducts.CheckBrowseMode();
  if (!TheTransaction.Active()) TheTransaction.StartTransaction();
  QNewAuxIvas.Open();
  QOldAuxIvas.Open();
  const TRegionTaxes newSide(QNewAuxIvas), oldSide(QOldAuxIvas);
  const TStoredPrices productPrices(
      *this, "SELECT product_code, 0, fiscalregion_code, price_wo_tax FROM productprice");
  const TStoredPrices familyPrices(
      *this, "SELECT family_code, family_subcode, fiscalregion_code, price_wo_tax FROM familyprice");
  std::set<TFamilyRegion> families = convertedFamilies_;
  auto field = [this](const char* name) { return MDProducts.FieldByName(name).Index(); };
  const int modify = field("MODIFY"), code = field("PRODUCT_CODE"), current = field("ACT_TABLE_TAX"),
            chosen = field("NEW_TABLE_TAX"), family = field("FAMILY_CODE"),
            subfamily = field("SUBFAMILY_CODE");
  // By row index: the cursor, and with it the grid's focus, stays where it is.
  for (int row = 0; row < MDProducts.RowCount(); ++row) {
    if (IntegerCell(MDProducts, row, modify) != 1) continue;
    const int32_t currentTax = IntegerCell(MDProducts, row, current);
    for (const TRegionTax& target : newSide.RegionsOf(IntegerCell(MDProducts, row, chosen))) {
      const std::optional<double> oldValue = oldSide.ValueIn(currentTax, target.Region);
      if (!oldValue) continue;
      TPriceChange change;
      change.Region = target.Region;
      change.OldPercent = *oldValue;
      change.NewPercent = target.Value;
      change.ProductCode = IntegerCell(MDProducts, row, code);
      change.FamilyCode = IntegerCell(MDProducts, row, family);
      change.SubfamilyCode = IntegerCell(MDProducts, row, subfamily);
      change.UserCode = db::VarToStr(MDProducts.CellValue(row, field("PRODUCT_USERCODE")));
      change.Name = db::VarToStr(MDProducts.CellValue(row, field("PRODUCT_NAME")));
      if (const double* price = productPrices.Find({change.ProductCode, 0, target.Region})) {
        change.PriceBefore = *price;
        change.PriceAfter = productPrices.Converted(*price, change.OldPercent, change.NewPercent);
        changes.push_back(change);
      }
      const TFamilyRegion key{change.FamilyCode, change.SubfamilyCode, target.Region};
      if (!families.insert(key).second) continue;
      if (const double* price = familyPrices.Find(key)) {
        change.IsFamily = true;
        change.PriceBefore = *price;
        change.PriceAfter = familyPrices.Converted(*price, change.OldPercent, change.NewPercent);
        changes.push_back(change);
      }
    }
  }
  return changes;
}

}  // namespace conversion
