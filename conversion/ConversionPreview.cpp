// The price preview: what applying the marked rows would write into the price tables,
// computed from the same rates and in the same arithmetic as the price statements, read
// inside the transaction and written nowhere.
#include <functional>
#include <map>
#include <set>

#include "conversion/BlockRead.h"
#include "conversion/Conversion.h"
#include "conversion/PriceRule.h"
#include "conversion/RegionTaxes.h"
#include "conversion/StoredDecimal.h"
#include "conversion/WorkingTables.h"
#include "toolkit/db/VariantConvert.h"

namespace conversion {

namespace {

using TPriceKey = std::tuple<int32_t, int32_t, int32_t>;  // code, sub-code, region

// Stored prices without tax of one price table, and what the column keeps of a new value.
class TStoredPrices {
 public:
  TStoredPrices(TConversion& owner, const std::string& sql)
      : keepNet_(owner.KeepPrices() == TConversion::TKeepPrices::Net) {
    ReadInBlocks(owner.Database, owner.TheTransaction, sql, [&](dac::TDACQuery& query) {
      db::TField& price = query.Fields()[3];
      const bool decimal = price.DataType() == db::ftBCD || price.DataType() == db::ftFMTBcd;
      // SQLite keeps the double itself whatever the declared type.
      scale_ = decimal && owner.Database.DBMSKind() != dac::dbmsSQLite ? price.Size() : -1;
      for (; !query.Eof(); query.Next())
        if (!price.IsNull())
          prices_.emplace(TPriceKey{query.Fields()[0].AsInteger(), query.Fields()[1].AsInteger(),
                                    query.Fields()[2].AsInteger()},
                          price.AsFloat());
      return true;
    });
  }

  const double* Find(const TPriceKey& key) const {
    auto found = prices_.find(key);
    return found == prices_.end() ? nullptr : &found->second;
  }
  // The statement's arithmetic, then what the column keeps of it; kept as it is when prices
  // without tax stay.
  double Converted(double price, const TRatePair& rates) const {
    if (keepNet_) return price;
    const double result = rates.Converted(price);
    return scale_ < 0 ? result : StoredDecimal(result, scale_);
  }

 private:
  std::map<TPriceKey, double> prices_;
  int scale_ = -1;
  bool keepNet_;
};

int32_t IntegerCell(const db::TMemTable& table, int row, int field) {
  const db::Variant value = table.CellValue(row, field);
  return value.IsNullOrEmpty() ? 0 : db::VarToInt(value);
}

// The marked rows walked as the apply walks them, through the same price rule and family
// ledger, without writing.
class TPreviewWalk {
 public:
  TPreviewWalk(db::TMemTable& products, const TPriceRule& rule, TFamilyLedger families,
               const TStoredPrices& productPrices, const TStoredPrices& familyPrices, bool keepNet)
      : keepNet_(keepNet),
        products_(products),
        rule_(rule),
        families_(std::move(families)),
        productPrices_(productPrices),
        familyPrices_(familyPrices) {}

  TPricePreview Walk(const std::function<std::string(int32_t)>& taxName) {
    TPricePreview preview;
    const int modify = Field(fields::kModify);
    // By row index: the cursor, and with it the grid's focus, stays where it is.
    for (int row = 0; row < products_.RowCount(); ++row) {
      if (IntegerCell(products_, row, modify) != 1) continue;
      try {
        Product(row, preview);
      } catch (const ERateOutOfRange& error) {
        preview.Notes.Refused.push_back(
            {ProductText(row), RateRefusalText(error, taxName(error.Tax()))});
      }
    }
    for (const auto& [key, rates] : families_.Mixed())
      preview.Notes.MixedFamilies.push_back(
          {std::get<0>(key), std::get<1>(key), std::get<2>(key), rates});
    return preview;
  }

 private:
  int Field(const char* name) { return products_.FieldByName(name).Index(); }
  std::string Text(int row, const char* field) {
    return db::VarToStr(products_.CellValue(row, Field(field)));
  }
  std::string ProductText(int row) {
    return Text(row, fields::kProductUserCode) + " - " + Text(row, fields::kProductName);
  }

  void Product(int row, TPricePreview& preview) {
    const TProductConversion conversion =
        rule_.For(IntegerCell(products_, row, Field(fields::kActTableTax)),
                  IntegerCell(products_, row, Field(fields::kNewTableTax)));
    if (!conversion.SkippedRegions.empty())
      preview.Notes.Skipped.push_back({ProductText(row), conversion.SkippedRegions});
    TPriceChange change;
    change.ProductCode = IntegerCell(products_, row, Field(fields::kProductCode));
    change.FamilyCode = IntegerCell(products_, row, Field(fields::kFamilyCode));
    change.SubfamilyCode = IntegerCell(products_, row, Field(fields::kSubfamilyCode));
    change.UserCode = Text(row, fields::kProductUserCode);
    change.Name = Text(row, fields::kProductName);
    change.FamilyName = Text(row, fields::kFamilyName);
    change.SubfamilyName = Text(row, fields::kSubfamilyName);
    for (const TRegionConversion& region : conversion.Regions) {
      change.Region = region.Region;
      change.OldPercent = region.Rates.Old;
      change.NewPercent = region.Rates.New;
      if (const double* price = productPrices_.Find({change.ProductCode, 0, region.Region})) {
        change.PriceBefore = *price;
        change.PriceAfter = productPrices_.Converted(*price, region.Rates);
        preview.Changes.push_back(change);
      }
      const TFamilyRegion key{change.FamilyCode, change.SubfamilyCode, region.Region};
      if (keepNet_ || !region.Changes() || !families_.Claim(key, region.Rates)) continue;
      if (const double* price = familyPrices_.Find(key)) {
        TPriceChange family = change;
        family.IsFamily = true;
        family.PriceBefore = *price;
        family.PriceAfter = familyPrices_.Converted(*price, region.Rates);
        preview.Changes.push_back(family);
      }
    }
    families_.Keep();
  }

  // Family prices are not written when prices without tax stay.
  bool keepNet_;
  db::TMemTable& products_;
  const TPriceRule& rule_;
  TFamilyLedger families_;
  const TStoredPrices& productPrices_;
  const TStoredPrices& familyPrices_;
};

}  // namespace

TPricePreview TConversion::PreviewPrices() {
  if (!MDProducts.Active()) return {};
  MDProducts.CheckBrowseMode();
  if (!TheTransaction.Active()) TheTransaction.StartTransaction();
  if (!QLkIvas.Active()) QLkIvas.Open();
  QNewAuxIvas.Open();
  QOldAuxIvas.Open();
  const TRegionTaxes newSide(QNewAuxIvas), oldSide(QOldAuxIvas);
  const TPriceRule rule(newSide, oldSide);
  const TStoredPrices productPrices(
      *this, "SELECT product_code, 0, fiscalregion_code, price_wo_tax FROM productprice");
  const TStoredPrices familyPrices(
      *this,
      "SELECT family_code, family_subcode, fiscalregion_code, price_wo_tax FROM familyprice");
  const bool keepNet = keepPrices_ == TKeepPrices::Net;
  TPreviewWalk walk(MDProducts, rule, families_, productPrices, familyPrices, keepNet);
  TPricePreview preview = walk.Walk([this](int32_t code) {
    const db::Variant name = QLkIvas.Lookup("CODE", db::Variant(code), "NAME");
    return name.IsNullOrEmpty() ? std::string() : db::VarToStr(name);
  });
  preview.Notes.NetPricesKept = keepNet;
  if (revert_) revert_->AdjustPreview(preview);
  return preview;
}

}  // namespace conversion
