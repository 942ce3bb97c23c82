/*
 * Undoes a recorded conversion in steps the caller runs in order. Choose writes each recorded
 * product's former tax codes into the in-memory product list, so an ordinary apply converts them
 * back. RestorePrices runs after that apply, inside the same transaction, and writes the recorded
 * "before" price wherever engine_.Book() still holds the recorded "after". AdjustPreview applies
 * the same rule to a dry run's rows, and RevertReportText turns the accumulated report into
 * Portuguese lines. The comparison is exact equality, so a price counts as untouched only when it
 * matches to the last bit.
 */
#include "conversion/Revert.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "conversion/Conversion.h"
#include "conversion/CsvText.h"
#include "conversion/WorkingTables.h"
#include "toolkit/db/VariantConvert.h"

namespace conversion {

namespace {

// Caps each list in the report text; with 23 entries, 20 are listed and "… e mais 3." follows.
constexpr size_t kListedAtMost = 20;

// Prepared once, executed per price.
class TPriceWrite {
 public:
  // Binds the statement to the engine's database and transaction, so every write made here commits
  // or rolls back together with the apply.
  TPriceWrite(TConversion& engine, const std::string& sql) {
    statement_.SetDatabase(&engine.Database);
    statement_.SetTransaction(&engine.TheTransaction);
    statement_.SetParamCheck(true);
    statement_.SetSQLText(sql);
  }
  // Each key pair names an integer parameter of the SQL; PRICE is set first, then the statement
  // runs once per call.
  void Write(double price, std::initializer_list<std::pair<const char*, int32_t>> keys) {
    statement_.ParamByName("PRICE").SetAsFloat(price);
    for (const auto& [name, value] : keys) statement_.ParamByName(name).SetAsInteger(value);
    statement_.ExecQuery();
  }

 private:
  dac::TDACSQL statement_;
};

// The price part of a changed-since line: the recorded before and after, then the value found now.
std::string PriceText(double before, double after, double now) {
  return "registado " + CsvNumber(before) + " -> " + CsvNumber(after) + ", agora " +
         CsvNumber(now);
}

}  // namespace

TRevert::TRevert(TConversion& engine, const TConversionRecord& record)
    : engine_(engine), record_(record) {}

// The label a product gets in both lists of the report.
std::string TRevert::ProductText(const TRecordedProduct& product) const {
  return product.UserCode + " - " + product.Name;
}

// Indexes the list's rows by PRODUCT_CODE once, so each recorded product is found without a scan.
// Rows with a null or empty code are left out, and a duplicate code keeps its first row because
// emplace ignores later ones.
void TRevert::Choose() {
  db::TMemTable& products = engine_.MDProducts;
  products.CheckBrowseMode();
  const int code = products.FieldByName(fields::kProductCode).Index();
  std::unordered_map<int32_t, int> rows;
  for (int row = 0; row < products.RowCount(); ++row) {
    const db::Variant value = products.CellValue(row, code);
    if (!value.IsNullOrEmpty()) rows.emplace(db::VarToInt(value), row);
  }
  for (const TRecordedProduct& product : record_.Products) {
    const auto row = rows.find(product.Code);
    if (row == rows.end()) {
      report_.Missing.push_back(ProductText(product));
      continue;
    }
    // SetRecNo counts from one while the map holds zero-based row indexes, hence the +1.
    products.SetRecNo(row->second + 1);
    products.Edit();
    // All three new-tax fields get the recorded codes before; a code the record lacks becomes 0.
    for (size_t i = 0; i < 3; ++i)
      products.FieldByName(fields::kNewTaxes[i]).SetAsInteger(product.TaxesBefore[i].value_or(0));
    products.Post();
  }
  products.First();
}

// Clears the changed-since list and the exact count on each call, so a second call after a later
// apply reports afresh. Missing is kept, since only Choose fills it.
void TRevert::RestorePrices(const std::set<int32_t>& applied, bool families) {
  report_.ChangedSince.clear();
  report_.ExactPrices = 0;
  RestoreProductPrices(applied);
  if (families) RestoreFamilyPrices();
}

// Only products in applied are touched. For each recorded region, a current price equal to the
// recorded after gets the recorded before back, and any other price stays as the apply left it.
void TRevert::RestoreProductPrices(const std::set<int32_t>& applied) {
  TPriceWrite write(engine_,
                    "UPDATE productprice SET price_wo_tax = :PRICE WHERE product_code = :PRODUCT "
                    "AND fiscalregion_code = :REGION");
  for (const TRecordedProduct& product : record_.Products) {
    if (!applied.count(product.Code)) continue;
    for (const TRecordedPrice& price : product.Prices) {
      const std::optional<double> now = engine_.Book().ProductPriceBefore(product.Code, price.Region);
      if (!now) continue;  // not applied (missing from the list) or no price there any more
      if (!Restores(*now, price)) {
        // A price already equal to before needs neither a write nor a line. With a record of 10 ->
        // 8, a current 10 is silent and a current 9 is listed.
        if (*now != price.Before)
          report_.ChangedSince.push_back(ProductText(product) + ", região " +
                                         std::to_string(price.Region) + ": " +
                                         PriceText(price.Before, price.After, *now));
        continue;
      }
      write.Write(price.Before, {{"PRODUCT", product.Code}, {"REGION", price.Region}});
      ++report_.ExactPrices;
    }
  }
}

// Same rule as for products, keyed by family, subfamily and region, with no applied filter: every
// recorded family price is considered.
void TRevert::RestoreFamilyPrices() {
  TPriceWrite write(engine_,
                    "UPDATE familyprice SET price_wo_tax = :PRICE WHERE family_code = :FAMILY "
                    "AND family_subcode = :SUBFAMILY AND fiscalregion_code = :REGION");
  for (const TRecordedFamily& family : record_.Families) {
    const TFamilyRegion key{family.Family, family.Subfamily, family.Price.Region};
    const std::optional<double> now = engine_.Book().FamilyPriceBefore(key);
    if (!now) continue;
    if (!Restores(*now, family.Price)) {
      if (*now != family.Price.Before)
        report_.ChangedSince.push_back(
            "família " + std::to_string(family.Family) + "/" + std::to_string(family.Subfamily) +
            ", região " + std::to_string(family.Price.Region) + ": " +
            PriceText(family.Price.Before, family.Price.After, *now));
      continue;
    }
    write.Write(family.Price.Before, {{"FAMILY", family.Family},
                                      {"SUBFAMILY", family.Subfamily},
                                      {"REGION", family.Price.Region}});
    // Every family price written here is passed to the same Book() through TouchFamily.
    engine_.Book().TouchFamily(key);
    ++report_.ExactPrices;
  }
}

// Builds one lookup of every recorded price. Each preview row whose PriceBefore still equals the
// recorded after then shows the recorded before as its PriceAfter; other rows keep theirs.
void TRevert::AdjustPreview(TPricePreview& preview) const {
  // The leading flag keeps product 5 apart from family 5 with subfamily 0; products use 0 as their
  // subfamily. A repeated key keeps the last recorded price, since operator[] overwrites.
  std::map<std::tuple<bool, int32_t, int32_t, int32_t>, const TRecordedPrice*> recorded;
  for (const TRecordedProduct& product : record_.Products)
    for (const TRecordedPrice& price : product.Prices)
      recorded[{false, product.Code, 0, price.Region}] = &price;
  for (const TRecordedFamily& family : record_.Families)
    recorded[{true, family.Family, family.Subfamily, family.Price.Region}] = &family.Price;
  for (TPriceChange& change : preview.Changes) {
    const auto key = change.IsFamily ? std::make_tuple(true, change.FamilyCode,
                                                       change.SubfamilyCode, change.Region)
                                     : std::make_tuple(false, change.ProductCode, 0, change.Region);
    const auto found = recorded.find(key);
    if (found != recorded.end() && Restores(change.PriceBefore, *found->second))
      change.PriceAfter = found->second->Before;
  }
}

// Lines are joined with CRLF; each list and its heading appear only when the list has entries.
std::string RevertReportText(const TRevertReport& report) {
  std::string text = "Preços repostos exactamente como estavam: " +
                     std::to_string(report.ExactPrices) + ".";
  auto list = [&text](const std::vector<std::string>& entries, const char* heading) {
    if (entries.empty()) return;
    text += std::string("\r\n") + heading;
    const size_t listed = std::min(entries.size(), kListedAtMost);
    for (size_t i = 0; i < listed; ++i) text += "\r\n  " + entries[i];
    if (entries.size() > listed)
      text += "\r\n  … e mais " + std::to_string(entries.size() - listed) + ".";
  };
  list(report.ChangedSince,
       "Preços alterados desde o registo (convertidos pelas taxas, o preço com IVA mantém-se):");
  list(report.Missing, "Artigos do registo que já não existem (não foram revertidos):");
  return text;
}

}  // namespace conversion
