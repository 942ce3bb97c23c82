/*
 * Collects a chunk's product code changes, product prices and family prices as rows of typed
 * values, one collection per table, and turns each collection into a single UPDATE joined to those
 * rows. Values arrive one column at a time, in each table's fixed column order, and a row counts
 * once its last column arrives. The form decides whether the rows become a VALUES list written
 * into the text (cast or bare literals) or per-column array texts bound as parameters and read
 * through unnest. A table with no rows yields an empty statement.
 */
#include "conversion/ChunkSets.h"

#include <charconv>
#include <utility>

namespace conversion {

namespace {

// The shortest text that reads back as the same double: the server reads the value the
// row-by-row statement binds.
std::string DoubleText(double value) {
  // Thirty-two characters hold the shortest form of any double, so to_chars has room here.
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}

// The row-by-row statements' arithmetic, over the chunk's rates.
constexpr const char* kConvertedPrice =
    "price_wo_tax = (price_wo_tax * (1 + (v.old_taxvalue/100)) ) / (1 + (v.new_taxvalue/100))";

constexpr const char* kInteger = "integer";
constexpr const char* kDouble = "double precision";

}  // namespace

TChunkSets::TRows::TRows(TSetForm form, std::vector<TColumn> columns)
    : form_(form), columns_(std::move(columns)) {
  // Only the arrays form keeps one element list per column; the other forms build a single VALUES
  // text.
  if (form_ == TSetForm::Arrays) arrays_.resize(columns_.size());
}

// Values go in the columns' order, row after row.
void TChunkSets::TRows::Add(const std::string& text) {
  if (form_ == TSetForm::Arrays) {
    std::string& elements = arrays_[column_];
    if (!elements.empty()) elements += ',';
    elements += text;
  } else {
    // A row's first column opens a parenthesis, with a comma before every row but the first; later
    // columns take a comma. For example, two rows of two integers in the Values form give (CAST(1
    // AS integer),CAST(2 AS integer)),(CAST(3 AS integer),CAST(4 AS integer)).
    values_ += column_ > 0 ? "," : values_.empty() ? "(" : ",(";
    if (form_ == TSetForm::Literals)
      values_ += text;
    else
      values_ += "CAST(" + text + " AS " + columns_[column_].Type + ")";
    if (column_ + 1 == columns_.size()) values_ += ')';
  }
  // The column index wraps after the last column and counts the finished row, so Count only ever
  // reports whole rows.
  if (++column_ == columns_.size()) {
    column_ = 0;
    ++count_;
  }
}

void TChunkSets::TRows::AddInteger(int32_t value) { Add(std::to_string(value)); }

void TChunkSets::TRows::AddCode(const std::optional<int32_t>& code) {
  // A product loaded without a code gets NULL, which the product WHERE matches through IS NOT
  // DISTINCT FROM.
  Add(code ? std::to_string(*code) : "NULL");
}

void TChunkSets::TRows::AddDouble(double value) {
  std::string text = DoubleText(value);
  switch (form_) {
    case TSetForm::Arrays: return Add(text);
    // A literal without a point or an exponent would be an integer, and 23/100 zero.
    case TSetForm::Literals:
      // For example, 23 becomes 23.0 while 6.5 and 1e-05 stay as they are; inf and nan contain an
      // n and get no suffix.
      if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
      return Add(text);
    // In the Values form the text is quoted, so the CAST reads a string as double precision.
    default: return Add("'" + text + "'");
  }
}

// A select over VALUES, whose columns both PostgreSQL and SQLite call column1, column2, ...
std::string TChunkSets::TRows::ValuesSource() const {
  std::string select;
  for (size_t column = 0; column < columns_.size(); ++column)
    select += (column > 0 ? ", column" : "column") + std::to_string(column + 1) + " AS " +
              columns_[column].Name;
  return "(SELECT " + select + " FROM (VALUES " + values_ + ") AS given) AS v";
}

std::string TChunkSets::TRows::ArraysSource() const {
  std::string arrays, names;
  for (const TColumn& column : columns_) {
    if (!names.empty()) {
      arrays += ", ";
      names += ", ";
    }
    // Each parameter is cast to an array of its column's type, and unnest walks the arrays in
    // step, giving one row per position.
    arrays += std::string("CAST(:") + column.Name + " AS " + column.Type + "[])";
    names += column.Name;
  }
  return "unnest(" + arrays + ") AS v(" + names + ")";
}

// The text starts with UPDATE: SQLite's driver counts the rows changed only then.
TSetStatement TChunkSets::TRows::Statement(const std::string& update,
                                           const std::string& where) const {
  TSetStatement statement;
  // With no rows the SQL stays empty, which ExecuteSet takes as nothing to run.
  if (count_ == 0) return statement;
  const bool arrays = form_ == TSetForm::Arrays;
  statement.SQL =
      update + " FROM " + (arrays ? ArraysSource() : ValuesSource()) + " WHERE " + where;
  if (arrays)
    for (size_t column = 0; column < columns_.size(); ++column)
      statement.Arrays.emplace_back(columns_[column].Name, "{" + arrays_[column] + "}");
  return statement;
}

TChunkSets::TChunkSets(TSetForm form)
    : productRows_(form, {{"code", kInteger},
                          {"new_table_tax", kInteger},
                          {"new_direct_tax", kInteger},
                          {"new_purchase_tax", kInteger},
                          {"loaded_table_tax", kInteger},
                          {"loaded_direct_tax", kInteger},
                          {"loaded_purchase_tax", kInteger}}),
      priceRows_(form, {{"product_code", kInteger},
                        {"fiscalregion", kInteger},
                        {"old_taxvalue", kDouble},
                        {"new_taxvalue", kDouble}}),
      familyRows_(form, {{"family_code", kInteger},
                         {"family_subcode", kInteger},
                         {"fiscalregion", kInteger},
                         {"old_taxvalue", kDouble},
                         {"new_taxvalue", kDouble}}) {}

// Adds seven values per product: its code, the three chosen codes and the three loaded codes,
// matching the seven product columns.
void TChunkSets::AddProductTaxes(int32_t product, const int32_t (&chosen)[3],
                                 const std::optional<int32_t> (&loaded)[3]) {
  productRows_.AddInteger(product);
  for (int32_t code : chosen) productRows_.AddInteger(code);
  for (const std::optional<int32_t>& code : loaded) productRows_.AddCode(code);
}

void TChunkSets::AddProductPrice(int32_t product, int32_t region, const TRatePair& rates) {
  priceRows_.AddInteger(product);
  priceRows_.AddInteger(region);
  priceRows_.AddDouble(rates.Old);
  priceRows_.AddDouble(rates.New);
}

void TChunkSets::AddFamilyPrice(int32_t family, int32_t subfamily, int32_t region,
                                const TRatePair& rates) {
  familyRows_.AddInteger(family);
  familyRows_.AddInteger(subfamily);
  familyRows_.AddInteger(region);
  familyRows_.AddDouble(rates.Old);
  familyRows_.AddDouble(rates.New);
}

TSetStatement TChunkSets::ProductTaxes() const {
  return productRows_.Statement(
      "UPDATE product SET "
      "table_tax = CASE WHEN v.new_table_tax <> 0 THEN v.new_table_tax ELSE table_tax END, "
      "direct_tax = CASE WHEN v.new_direct_tax <> 0 THEN v.new_direct_tax ELSE direct_tax END, "
      "purchase_tax = CASE WHEN v.new_purchase_tax <> 0 THEN v.new_purchase_tax "
      "ELSE purchase_tax END",
      "product.code = v.code "
      "AND product.table_tax IS NOT DISTINCT FROM v.loaded_table_tax "
      "AND product.direct_tax IS NOT DISTINCT FROM v.loaded_direct_tax "
      "AND product.purchase_tax IS NOT DISTINCT FROM v.loaded_purchase_tax");
}

TSetStatement TChunkSets::ProductPrices() const {
  // Every price row of the product and region is converted; unlike the product update, nothing
  // loaded is compared.
  return priceRows_.Statement(std::string("UPDATE productprice SET ") + kConvertedPrice,
                              "productprice.fiscalregion_code = v.fiscalregion "
                              "AND productprice.product_code = v.product_code");
}

TSetStatement TChunkSets::FamilyPrices() const {
  return familyRows_.Statement(std::string("UPDATE familyprice SET ") + kConvertedPrice,
                               "familyprice.fiscalregion_code = v.fiscalregion "
                               "AND familyprice.family_code = v.family_code "
                               "AND familyprice.family_subcode = v.family_subcode");
}

}  // namespace conversion
