#include "conversion/ChunkSets.h"

#include <charconv>
#include <initializer_list>

namespace conversion {

namespace {

void AddInteger(std::string& row, int32_t value) {
  row += "CAST(" + std::to_string(value) + " AS integer)";
}

void AddCode(std::string& row, const std::optional<int32_t>& code) {
  if (code)
    AddInteger(row, *code);
  else
    row += "CAST(NULL AS integer)";
}

// The shortest text that reads back as the same double: the server reads the value the
// row-by-row statement binds.
void AddDouble(std::string& row, double value) {
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, value);
  row += "CAST('" + std::string(text, written.ptr) + "' AS double precision)";
}

void StartRow(std::string& rows) { rows += rows.empty() ? "(" : ",("; }

// A price's keys, then its old and new rates.
void AddPriceRow(std::string& rows, std::initializer_list<int32_t> keys, const TRatePair& rates) {
  StartRow(rows);
  for (int32_t key : keys) {
    AddInteger(rows, key);
    rows += ',';
  }
  AddDouble(rows, rates.Old);
  rows += ',';
  AddDouble(rows, rates.New);
  rows += ')';
}

// "UPDATE table SET ... FROM v WHERE ...", v being the rows under the names given: named in a
// select over VALUES, whose columns both PostgreSQL and SQLite call column1, column2, ...
// The text starts with UPDATE: SQLite's driver counts the rows changed only then.
std::string SetBased(const std::string& update, std::initializer_list<const char*> names,
                     const std::string& rows, const std::string& where) {
  if (rows.empty()) return std::string();
  std::string select;
  int column = 0;
  for (const char* name : names) {
    ++column;
    select += (column > 1 ? ", column" : "column") + std::to_string(column) + " AS " + name;
  }
  return update + " FROM (SELECT " + select + " FROM (VALUES " + rows + ") AS given) AS v WHERE " +
         where;
}

// The row-by-row statements' arithmetic, over the chunk's rates.
constexpr const char* kConvertedPrice =
    "price_wo_tax = (price_wo_tax * (1 + (v.old_taxvalue/100)) ) / (1 + (v.new_taxvalue/100))";

}  // namespace

void TChunkSets::AddProductTaxes(int32_t product, const int32_t (&chosen)[3],
                                 const std::optional<int32_t> (&loaded)[3]) {
  StartRow(productRows_);
  AddInteger(productRows_, product);
  for (int32_t code : chosen) {
    productRows_ += ',';
    AddInteger(productRows_, code);
  }
  for (const std::optional<int32_t>& code : loaded) {
    productRows_ += ',';
    AddCode(productRows_, code);
  }
  productRows_ += ')';
  ++products_;
}

void TChunkSets::AddProductPrice(int32_t product, int32_t region, const TRatePair& rates) {
  AddPriceRow(priceRows_, {product, region}, rates);
}

void TChunkSets::AddFamilyPrice(int32_t family, int32_t subfamily, int32_t region,
                                const TRatePair& rates) {
  AddPriceRow(familyRows_, {family, subfamily, region}, rates);
}

std::string TChunkSets::ProductTaxesSQL() const {
  return SetBased(
      "UPDATE product SET "
      "table_tax = CASE WHEN v.new_table_tax <> 0 THEN v.new_table_tax ELSE table_tax END, "
      "direct_tax = CASE WHEN v.new_direct_tax <> 0 THEN v.new_direct_tax ELSE direct_tax END, "
      "purchase_tax = CASE WHEN v.new_purchase_tax <> 0 THEN v.new_purchase_tax "
      "ELSE purchase_tax END",
      {"code", "new_table_tax", "new_direct_tax", "new_purchase_tax", "loaded_table_tax",
       "loaded_direct_tax", "loaded_purchase_tax"},
      productRows_,
      "product.code = v.code "
      "AND product.table_tax IS NOT DISTINCT FROM v.loaded_table_tax "
      "AND product.direct_tax IS NOT DISTINCT FROM v.loaded_direct_tax "
      "AND product.purchase_tax IS NOT DISTINCT FROM v.loaded_purchase_tax");
}

std::string TChunkSets::ProductPricesSQL() const {
  return SetBased(std::string("UPDATE productprice SET ") + kConvertedPrice,
                  {"product_code", "fiscalregion", "old_taxvalue", "new_taxvalue"}, priceRows_,
                  "productprice.fiscalregion_code = v.fiscalregion "
                  "AND productprice.product_code = v.product_code");
}

std::string TChunkSets::FamilyPricesSQL() const {
  return SetBased(std::string("UPDATE familyprice SET ") + kConvertedPrice,
                  {"family_code", "family_subcode", "fiscalregion", "old_taxvalue", "new_taxvalue"},
                  familyRows_,
                  "familyprice.fiscalregion_code = v.fiscalregion "
                  "AND familyprice.family_code = v.family_code "
                  "AND familyprice.family_subcode = v.family_subcode");
}

}  // namespace conversion
