/*
 * Turns a THostShape into SQL INSERT text that is the same on every run, because each product's
 * family, taxes and flags come from scrambling its code with Mix. GenerateHostData checks the
 * shape, then sends taxes, families, products and prices in that order to the caller's callback,
 * and TValuesInsert packs the rows into multi-row statements. CountsOf predicts the row counts
 * without generating them, and ScriptFileStatements splits the schema script that the caller runs
 * first.
 */
#include "tools/hostgen/HostData.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "toolkit/db/TextUtils.h"
#include "tools/hostgen/HostNames.h"

namespace hostgen {

namespace {

constexpr int kMaxProducts = 10000000;
constexpr int kRowsPerInsert = 500;
constexpr size_t kProductNameWidth = 60;

// A fixed scramble of a number: the same data on every run, without a random engine whose
// sequence could differ between libraries.
uint32_t Mix(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

// Doubles each single quote, as SQL literals need: d'água becomes 'd''água'.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// Rows of one INSERT ... VALUES, sent in statements of a bounded number of rows.
class TValuesInsert {
 public:
  // emit is kept by reference, so the callback must outlive the inserter; each inserter here is a
  // local of a function that holds emit.
  TValuesInsert(std::string head, const std::function<void(const std::string&)>& emit)
      : head_(std::move(head)), emit_(emit) {}
  ~TValuesInsert() = default;
  void Add(const std::string& row) {
    statement_ += rows_ == 0 ? head_ + " VALUES\n  " : ",\n  ";
    statement_ += row;
    // A batch goes out when it reaches kRowsPerInsert rows: 1200 rows are sent as 500, 500 and, at
    // the final Flush, 200.
    if (++rows_ == kRowsPerInsert) Flush();
  }
  // Callers must Flush after the last Add, because the destructor sends nothing; an empty batch
  // sends no statement.
  void Flush() {
    if (rows_ == 0) return;
    emit_(statement_);
    statement_.clear();
    rows_ = 0;
  }

 private:
  std::string head_;
  const std::function<void(const std::string&)>& emit_;
  std::string statement_;
  int rows_ = 0;
};

// Walks the cumulative weights against draw % 1000: with the table weights, 0 to 449 give code 2,
// 450 to 849 give code 3 and 850 to 929 give code 1. Both weight lists sum to 1000, so the last
// code is reached inside the loop.
int TaxCodeFor(uint32_t draw, const int (&weights)[7]) {
  static const int codes[7] = {2, 3, 1, 4, 5, 6, 9};
  int limit = 0;
  for (int i = 0; i < 7; ++i)
    if (int(draw % 1000) < (limit += weights[i])) return codes[i];
  return codes[6];
}

// Six digits cover up to 999999 products, and each power of ten reached adds one: 1000000 products
// give 7 digits, the maximum of 10000000 gives 8.
int UserCodeDigits(int products) {
  int digits = 6;
  for (int64_t limit = 1000000; limit <= products; limit *= 10) ++digits;
  return digits;
}

std::string UserCode(int code, int digits) {
  int64_t modulus = 1;
  for (int i = 0; i < digits; ++i) modulus *= 10;
  // 7919 is prime to every power of ten, so distinct codes give distinct user codes, in an
  // order unlike the codes'.
  const std::string digitsText = std::to_string(code * 7919LL % modulus);
  // Left-padded to the fixed width: code 1 with 6 digits gives 007919.
  return std::string(size_t(digits) - digitsText.size(), '0') + digitsText;
}

std::string ProductName(const THostShape& shape, int code) {
  const TProductFacts facts = ProductFacts(shape, code);
  const auto& themes = FamilyThemes();
  // Family codes are 10, 20, 30 and so on, so Family / 10 - 1 is the zero-based family, wrapped
  // over the themes as FamilyName wraps it.
  const TFamilyTheme& theme = themes[size_t(facts.Family / 10 - 1) % themes.size()];
  const uint32_t draw = Mix(uint32_t(code) * 2654435761U);
  const std::string noun = theme.Products[draw % theme.Products.size()];
  // The noun, the qualifier and the pack are picked from the draw, the draw shifted by 8 bits and
  // the draw shifted by 16 bits; one slot past the packs means no pack.
  const std::string qualifier = Qualifiers()[(draw >> 8) % Qualifiers().size()];
  const size_t packIndex = (draw >> 16) % (theme.Packs.size() + 1);
  const std::string pack = packIndex < theme.Packs.size() ? theme.Packs[packIndex] : "";
  const std::string candidates[] = {
      noun + (qualifier.empty() ? "" : " " + qualifier) + (pack.empty() ? "" : " " + pack),
      noun + (qualifier.empty() ? "" : " " + qualifier), noun};
  // Candidates run from longest to shortest; the first within kProductNameWidth UTF-8 characters
  // wins, and a noun that is still too long is cut.
  for (const std::string& name : candidates)
    if (db::Utf8Length(name) <= kProductNameWidth) return name;
  return db::Utf8CutToChars(noun, kProductNameWidth);
}

std::string FamilyName(int family) {
  const auto& themes = FamilyThemes();
  const size_t index = size_t(family);
  const std::string name = themes[index % themes.size()].Name;
  const size_t round = index / themes.size();
  // Families past the themes reuse a name with a section: with 12 themes, family 12 gets theme 0's
  // name followed by (Secção 2).
  return round == 0 ? name : name + " (Secção " + std::to_string(round + 1) + ")";
}

std::string SubFamilyName(int family, int subFamily) {
  const auto& subs = FamilyThemes()[size_t(family) % FamilyThemes().size()].SubFamilies;
  const size_t index = size_t(subFamily - 1);
  const std::string name = subs[index % subs.size()];
  const size_t round = index / subs.size();
  return round == 0 ? name : name + " " + std::to_string(round + 1);
}

std::string Rate(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

const char* const kRegions =
    "(SELECT DISTINCT fiscalregion_code AS region FROM fiscalregion_tax) r";

void EmitTaxes(const THostShape& shape, const std::function<void(const std::string&)>& emit) {
  TValuesInsert taxes("INSERT INTO tax (code, description)", emit);
  for (const TTaxTheme& tax : TaxThemes())
    taxes.Add("(" + std::to_string(tax.Code) + ", " + Quoted(tax.Description) + ")");
  taxes.Flush();
  TValuesInsert values("INSERT INTO fiscalregion_tax (tax_code, fiscalregion_code, taxvalue)",
                       emit);
  for (const TTaxTheme& tax : TaxThemes())
    for (int region = 1; region <= shape.Regions; ++region)
      if (TaxRate(tax, region) >= 0)
        values.Add("(" + std::to_string(tax.Code) + ", " + std::to_string(region) + ", " +
                   Rate(TaxRate(tax, region)) + ")");
  values.Flush();
}

void EmitFamilies(const THostShape& shape, const std::function<void(const std::string&)>& emit) {
  TValuesInsert families("INSERT INTO family (code, subcode, name)", emit);
  for (int family = 0; family < shape.Families; ++family) {
    // Family codes are 10 * (index + 1); subcode 0 is the family's own row and 1 to SubFamilies
    // are its sub-families, hence SubFamilies + 1 rows per family in CountsOf.
    const std::string code = std::to_string(10 * (family + 1));
    families.Add("(" + code + ", 0, " + Quoted(FamilyName(family)) + ")");
    for (int sub = 1; sub <= shape.SubFamilies; ++sub)
      families.Add("(" + code + ", " + std::to_string(sub) + ", " +
                   Quoted(SubFamilyName(family, sub)) + ")");
  }
  families.Flush();
}

void EmitProducts(const THostShape& shape, const std::function<void(const std::string&)>& emit) {
  TValuesInsert products(
      "INSERT INTO product (code, user_code, name, family_code, subfamily_code, fo_family_code, "
      "fo_subfamily_code, table_tax, direct_tax, purchase_tax, deleted)",
      emit);
  const int digits = UserCodeDigits(shape.Products);
  for (int code = 1; code <= shape.Products; ++code) {
    const TProductFacts p = ProductFacts(shape, code);
    const std::string family = std::to_string(p.Family) + ", " + std::to_string(p.SubFamily);
    products.Add("(" + std::to_string(code) + ", " + Quoted(UserCode(code, digits)) + ", " +
                 Quoted(ProductName(shape, code)) + ", " + family + ", " + family + ", " +
                 std::to_string(p.TableTax) + ", " + std::to_string(p.DirectTax) + ", " +
                 std::to_string(p.PurchaseTax) + ", " +
                 (p.Deleted < 0 ? std::string("NULL") : std::to_string(p.Deleted)) + ")");
  }
  products.Flush();
}

void EmitPrices(const std::function<void(const std::string&)>& emit) {
  // The database computes prices with INSERT ... SELECT, so the products must already be in. Codes
  // divisible by 40 get no price, as HasPrices says. Code 1 in region 2 gives 0.45 + 37 / 100.0 +
  // 0.2 = 1.02.
  emit(std::string("INSERT INTO productprice (product_code, fiscalregion_code, price_wo_tax)\n"
                   "SELECT p.code, r.region, round(0.45 + ((p.code * 37) % 4000) / 100.0 + "
                   "r.region * 0.1, 4)\nFROM product p, ") +
       kRegions + "\nWHERE p.code % 40 <> 0");
  // Every family row, subcode 0 included, gets a price in each region: family 10, subcode 1,
  // region 1 gives 1.5 + 2.5 + 0.5 + 0.1 = 4.6.
  emit(std::string("INSERT INTO familyprice (family_code, family_subcode, fiscalregion_code, "
                   "price_wo_tax)\nSELECT f.code, f.subcode, r.region, round(1.5 + (f.code % 70) "
                   "* 0.25 + f.subcode * 0.5 + r.region * 0.1, 4)\nFROM family f, ") +
       kRegions);
}

}  // namespace

std::string THostShape::Problem() const {
  if (Products < 0 || Products > kMaxProducts)
    return "products must be 0 to " + std::to_string(kMaxProducts);
  if (Families < 1 || Families > 10000) return "families must be 1 to 10000";
  if (SubFamilies < 0 || SubFamilies > 999) return "sub-families must be 0 to 999";
  if (Regions < 1 || Regions > 999) return "regions must be 1 to 999";
  return "";
}

TProductFacts ProductFacts(const THostShape& shape, int code) {
  const uint32_t draw = Mix(uint32_t(code));
  TProductFacts facts{};
  facts.Code = code;
  const uint32_t families = uint32_t(shape.Families);
  // The remainder by the family count picks the family and the quotient picks the sub-family: with
  // 5 families, 3 sub-families and draw 23, the family is 40 and the sub-family is 4 % 3 + 1 = 2.
  facts.Family = 10 * int(draw % families + 1);
  facts.SubFamily =
      shape.SubFamilies == 0 ? 0 : int((draw / families) % uint32_t(shape.SubFamilies)) + 1;
  // Table service is mostly at the intermediate and normal rates, direct sale and purchase
  // spread wider; a few codes name no tax the host still has.
  static const int tableWeights[7] = {450, 400, 80, 30, 25, 13, 2};
  static const int otherWeights[7] = {300, 300, 250, 80, 40, 28, 2};
  facts.TableTax = TaxCodeFor(Mix(draw ^ 0x9e3779b9U), tableWeights);
  facts.DirectTax = TaxCodeFor(Mix(draw ^ 0x85ebca6bU), otherWeights);
  facts.PurchaseTax = TaxCodeFor(Mix(draw ^ 0xc2b2ae35U), otherWeights);
  facts.HasPrices = code % 40 != 0;
  // Multiples of 50 are deleted (1), and the other multiples of 37 get -1, which is written as
  // NULL; 1850, a multiple of both, is deleted.
  facts.Deleted = code % 50 == 0 ? 1 : code % 37 == 0 ? -1 : 0;
  return facts;
}

THostCounts CountsOf(const THostShape& shape) {
  THostCounts counts;
  counts.Products = shape.Products;
  // Integer division counts the multiples of 50 and of 40, which ProductFacts marks as deleted and
  // as having no prices.
  counts.Deleted = shape.Products / 50;
  counts.WithoutPrices = shape.Products / 40;
  counts.FamilyRows = shape.Families * (shape.SubFamilies + 1);
  for (const TTaxTheme& tax : TaxThemes())
    for (int region = 1; region <= shape.Regions; ++region)
      if (TaxRate(tax, region) >= 0) ++counts.TaxValues;
  return counts;
}

void GenerateHostData(const THostShape& shape,
                      const std::function<void(const std::string& statement)>& emit) {
  const std::string problem = shape.Problem();
  if (!problem.empty()) throw std::invalid_argument(problem);
  EmitTaxes(shape, emit);
  EmitFamilies(shape, emit);
  EmitProducts(shape, emit);
  EmitPrices(emit);
}

std::vector<std::string> ScriptFileStatements(const std::string& path) {
  std::ifstream file(path);
  if (!file) throw std::runtime_error("cannot read " + path);
  std::string text, line;
  while (std::getline(file, line))
    if (line.rfind("--", 0) != 0) text += line + "\n";
  std::vector<std::string> statements;
  std::stringstream all(text);
  std::string statement;
  // Split at every ';'; pieces that hold only whitespace, such as the tail after the last ';', are
  // skipped.
  while (std::getline(all, statement, ';'))
    if (statement.find_first_not_of(" \r\n\t") != std::string::npos)
      statements.push_back(statement);
  return statements;
}

}  // namespace hostgen
