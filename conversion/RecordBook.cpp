/*
 * Captures, before each apply, the product and family prices the transaction has not read yet, in
 * sorted vectors merged at each capture, and builds the conversion record from the log rows and
 * the prices read again before the commit. Reads go by slices of codes written into IN lists, or
 * through the whole product price table in blocks when the codes are a large part of the list.
 * CaptureBefore has to run before the writes it guards, Build pairs its fresh reads with those
 * captured rows, and Clear forgets all of it.
 */
#include "conversion/RecordBook.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <unordered_map>

#include "conversion/BlockRead.h"
#include "conversion/Conversion.h"
#include "conversion/WorkingTables.h"
#include "toolkit/db/VariantConvert.h"

namespace conversion {

namespace {

// Bounds each IN list: 1200 codes make three queries, of 500, 500 and 200 codes.
constexpr size_t kCodesPerQuery = 500;

void ReadRows(TConversion& owner, const std::string& sql,
              const std::function<void(dac::TDACQuery&)>& take) {
  dac::TDACQuery query;
  query.SetDatabase(&owner.Database);
  query.SetTransaction(&owner.TheTransaction);
  query.SetUniDirectional(true);
  query.SetSQLText(sql);
  // Column 3 is the price; a row with a null price is passed over, so that region is never
  // captured or recorded.
  for (query.Open(); !query.Eof(); query.Next())
    if (!query.Fields()[3].IsNull()) take(query);
}

// The statement once per slice of the codes (whole numbers, so written into its text), or
// once over the whole table, a block at a time, when the codes are a large part of it.
void ReadByCodes(TConversion& owner, const std::string& select, const char* codeColumn,
                 const std::vector<int32_t>& codes, bool wholeTable,
                 const std::function<void(dac::TDACQuery&)>& take) {
  // No codes means no query at all, even when the whole table was asked for.
  if (codes.empty()) return;
  // The whole-table read does not filter by codes; each take callback filters when it needs to.
  if (wholeTable)
    return ReadInBlocks(owner.Database, owner.TheTransaction, select, [&](dac::TDACQuery& query) {
      for (; !query.Eof(); query.Next())
        if (!query.Fields()[3].IsNull()) take(query);
      return true;
    });
  for (size_t from = 0; from < codes.size(); from += kCodesPerQuery) {
    std::string list;
    for (size_t i = from; i < std::min(codes.size(), from + kCodesPerQuery); ++i)
      list += (list.empty() ? "" : ",") + std::to_string(codes[i]);
    ReadRows(owner, select + " WHERE " + codeColumn + " IN (" + list + ")", take);
  }
}

// Both statements give code, sub-code, region and price in columns 0 to 3; product rows use a
// literal 0 sub-code so one row type and one reader serve both.
const char kProductPrices[] =
    "SELECT product_code, 0, fiscalregion_code, price_wo_tax FROM productprice";
const char kFamilyPrices[] =
    "SELECT family_code, family_subcode, fiscalregion_code, price_wo_tax FROM familyprice";

// True above a quarter of the listed rows: 251 codes of 1000 products read the whole table, 250 do
// not. With an empty list any code counts as large.
bool IsLargePart(size_t codes, int listed) { return codes * 4 > size_t(std::max(listed, 1)); }

// A null or empty cell gives no code rather than 0.
std::optional<int32_t> Code(const db::Variant& value) {
  if (value.IsNullOrEmpty()) return std::nullopt;
  return db::VarToInt(value);
}

}  // namespace

void TRecordBook::CaptureBefore(TConversion& owner) {
  const db::TMemTable& products = owner.MDProducts;
  const int code = products.FieldByName(fields::kProductCode).Index();
  const int family = products.FieldByName(fields::kFamilyCode).Index();
  const int subfamily = products.FieldByName(fields::kSubfamilyCode).Index();
  const int modify = products.FieldByName(fields::kModify).Index();
  std::vector<int32_t> codes;
  std::set<std::pair<int32_t, int32_t>> families;
  for (int row = 0; row < products.RowCount(); ++row) {
    const db::Variant mark = products.CellValue(row, modify);
    // Only rows marked 1 are captured; null, empty and other marks are skipped.
    if (mark.IsNullOrEmpty() || db::VarToInt(mark) != 1) continue;
    const int32_t product = Code(products.CellValue(row, code)).value_or(0);
    // A product captured earlier in the transaction is not read again, so its first-captured
    // prices stand.
    if (!std::binary_search(productsCaptured_.begin(), productsCaptured_.end(), product))
      codes.push_back(product);
    const std::pair<int32_t, int32_t> key{Code(products.CellValue(row, family)).value_or(0),
                                          Code(products.CellValue(row, subfamily)).value_or(0)};
    if (!familiesCaptured_.count(key)) families.insert(key);
  }
  // A product marked on several rows is read once, and codes must be sorted for the binary
  // searches and std::merge below.
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  TPriceRows prices;
  const bool whole = IsLargePart(codes.size(), products.RowCount());
  ReadByCodes(owner, kProductPrices, "product_code", codes, whole, [&](dac::TDACQuery& query) {
    const int32_t product = query.Fields()[0].AsInteger();
    // The whole-table read also brings unmarked and already captured products; the filter keeps
    // their prices from being merged in.
    if (!whole || std::binary_search(codes.begin(), codes.end(), product))
      prices.push_back({product, 0, query.Fields()[2].AsInteger(), query.Fields()[3].AsFloat()});
  });
  Merge(productsBefore_, std::move(prices));
  // Codes never holds a captured product, so merging the two sorted lists keeps productsCaptured_
  // sorted and free of repeats.
  std::vector<int32_t> captured;
  std::merge(productsCaptured_.begin(), productsCaptured_.end(), codes.begin(), codes.end(),
             std::back_inserter(captured));
  productsCaptured_ = std::move(captured);

  // The query filters by family code alone; families is ordered by family first, so unique drops
  // repeated codes, and the exact pair is checked in the callback.
  std::vector<int32_t> familyCodes;
  for (const auto& [familyCode, subcode] : families) familyCodes.push_back(familyCode);
  familyCodes.erase(std::unique(familyCodes.begin(), familyCodes.end()), familyCodes.end());
  TPriceRows familyPrices;
  ReadByCodes(owner, kFamilyPrices, "family_code", familyCodes, false, [&](dac::TDACQuery& query) {
    const TPriceRow row{query.Fields()[0].AsInteger(), query.Fields()[1].AsInteger(),
                        query.Fields()[2].AsInteger(), query.Fields()[3].AsFloat()};
    // Sub-families of a listed family that no marked product uses are dropped.
    if (families.count({row.Code, row.Subcode})) familyPrices.push_back(row);
  });
  Merge(familiesBefore_, std::move(familyPrices));
  // The captured marks are set only after the reads, so a read that throws leaves these families
  // uncaptured.
  familiesCaptured_.insert(families.begin(), families.end());
}

std::optional<double> TRecordBook::ProductPriceBefore(int32_t product, int32_t region) const {
  return Find(productsBefore_, product, 0, region);
}

std::optional<double> TRecordBook::FamilyPriceBefore(const TFamilyRegion& key) const {
  return Find(familiesBefore_, std::get<0>(key), std::get<1>(key), std::get<2>(key));
}

std::optional<double> TRecordBook::Find(const TPriceRows& rows, int32_t code, int32_t subcode,
                                        int32_t region) {
  const TPriceRow key{code, subcode, region, 0};
  // Comparison uses code, sub-code and region only, so the key's price of 0 plays no part.
  const auto found = std::lower_bound(rows.begin(), rows.end(), key);
  if (found == rows.end() || found->Key() != key.Key()) return std::nullopt;
  return found->Price;
}

void TRecordBook::Merge(TPriceRows& into, TPriceRows&& rows) {
  // The new rows are sorted, appended and merged with the sorted run already kept, so into stays
  // sorted; rows with equal keys sit side by side and Find returns the first.
  std::sort(rows.begin(), rows.end());
  const size_t middle = into.size();
  into.insert(into.end(), rows.begin(), rows.end());
  std::inplace_merge(into.begin(), into.begin() + std::ptrdiff_t(middle), into.end());
}

// After this the next CaptureBefore reads every marked product and family again.
void TRecordBook::Clear() {
  productsBefore_.clear();
  familiesBefore_.clear();
  productsCaptured_.clear();
  familiesCaptured_.clear();
  touched_.clear();
}

namespace {

// The products of the log rows from a row on, each once: codes before from its first row,
// after from its last.
std::vector<TRecordedProduct> LoggedProducts(const db::TMemTable& log, int fromRow) {
  auto index = [&log](const char* name) { return log.FieldByName(name).Index(); };
  const int code = index(fields::kProductCode), userCode = index(fields::kProductUserCode),
            name = index(fields::kProductName);
  std::vector<TRecordedProduct> products;
  std::unordered_map<int32_t, size_t> seen;
  for (int row = fromRow; row < log.RowCount(); ++row) {
    const int32_t product = Code(log.CellValue(row, code)).value_or(0);
    // emplace keeps a code's first index, so at points to its entry whether the product is new or
    // not.
    auto [at, first] = seen.emplace(product, products.size());
    if (first) {
      TRecordedProduct& added = products.emplace_back();
      added.Code = product;
      added.UserCode = db::VarToStr(log.CellValue(row, userCode));
      added.Name = db::VarToStr(log.CellValue(row, name));
      // The codes before come from the product's first log row.
      for (size_t i = 0; i < 3; ++i)
        added.TaxesBefore[i] = Code(log.CellValue(row, index(fields::kActTaxes[i])));
    }
    TRecordedProduct& recorded = products[at->second];
    for (size_t i = 0; i < 3; ++i) {
      const std::optional<int32_t> chosen = Code(log.CellValue(row, index(fields::kNewTaxes[i])));
      // Each row overwrites the codes after, so the last row wins; a null or 0 new code falls back
      // to that row's current code.
      recorded.TaxesAfter[i] =
          chosen.value_or(0) != 0 ? chosen : Code(log.CellValue(row, index(fields::kActTaxes[i])));
    }
  }
  return products;
}

}  // namespace

TConversionRecord TRecordBook::Build(TConversion& owner, int fromLogRow,
                                     const std::vector<TFamilyRegion>& converted) const {
  TConversionRecord record;
  record.Time = LocalTimeText("%Y-%m-%d %H:%M:%S");
  record.User = OperatingSystemUser();
  record.Database = DatabaseText(owner.Database.Params());
  record.NetPricesKept = owner.KeepPrices() == TConversion::TKeepPrices::Net;
  // Products come from MDModified from fromLogRow on; their prices are then paired with the
  // captured ones.
  record.Products = LoggedProducts(owner.MDModified, fromLogRow);
  AddProductPrices(owner, record.Products);
  AddFamilyPrices(owner, converted, record.Families);
  return record;
}

void TRecordBook::AddProductPrices(TConversion& owner,
                                   std::vector<TRecordedProduct>& products) const {
  std::vector<int32_t> codes;
  for (const TRecordedProduct& product : products) codes.push_back(product.Code);
  std::sort(codes.begin(), codes.end());
  TPriceRows after;
  const bool whole = IsLargePart(codes.size(), owner.MDProducts.RowCount());
  ReadByCodes(owner, kProductPrices, "product_code", codes, whole, [&](dac::TDACQuery& query) {
    after.push_back({query.Fields()[0].AsInteger(), 0, query.Fields()[2].AsInteger(),
                     query.Fields()[3].AsFloat()});
  });
  std::sort(after.begin(), after.end());
  for (TRecordedProduct& product : products) {
    // INT32_MIN as region sorts the key before every row of the product, so the loop starts at its
    // first region.
    const TPriceRow first{product.Code, 0, INT32_MIN, 0};
    for (auto row = std::lower_bound(after.begin(), after.end(), first);
         row != after.end() && row->Code == product.Code; ++row)
      if (const auto before = ProductPriceBefore(product.Code, row->Region))
        product.Prices.push_back({row->Region, *before, row->Price});
  }
}

void TRecordBook::AddFamilyPrices(TConversion& owner, const std::vector<TFamilyRegion>& converted,
                                  std::vector<TRecordedFamily>& recorded) const {
  // The set lists a family that was both converted and touched once.
  std::set<TFamilyRegion> families(converted.begin(), converted.end());
  families.insert(touched_.begin(), touched_.end());
  std::vector<int32_t> familyCodes;
  for (const TFamilyRegion& key : families) familyCodes.push_back(std::get<0>(key));
  familyCodes.erase(std::unique(familyCodes.begin(), familyCodes.end()), familyCodes.end());
  TPriceRows familiesAfter;
  ReadByCodes(owner, kFamilyPrices, "family_code", familyCodes, false, [&](dac::TDACQuery& query) {
    familiesAfter.push_back({query.Fields()[0].AsInteger(), query.Fields()[1].AsInteger(),
                             query.Fields()[2].AsInteger(), query.Fields()[3].AsFloat()});
  });
  std::sort(familiesAfter.begin(), familiesAfter.end());
  // A family price missing before or now is not recorded.
  for (const TFamilyRegion& key : families) {
    const auto before = FamilyPriceBefore(key);
    const auto now = Find(familiesAfter, std::get<0>(key), std::get<1>(key), std::get<2>(key));
    if (before && now)
      recorded.push_back({std::get<0>(key), std::get<1>(key), {std::get<2>(key), *before, *now}});
  }
}

}  // namespace conversion
