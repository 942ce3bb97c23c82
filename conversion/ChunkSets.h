#pragma once
// A chunk's writes gathered as rows of values and written set-based: one UPDATE per table
// joined to the chunk's rows, so that a server parses and plans each statement once per chunk
// instead of once per row. PostgreSQL and SQLite (3.33 on) read the texts. Each computes what
// the row-by-row statements compute, with values of the same types as their typed markers, so
// that both ways leave the same prices to the last digit.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "conversion/PriceRule.h"

namespace conversion {

// How the rows reach the database. Values: written into the text as a VALUES list, each
// value cast to its type (any database that reads one). Literals (SQLite): the same list of
// bare literals, an integer as an integer and a rate as a real, which SQLite compiles in two
// thirds of the time. Arrays (PostgreSQL): one array parameter per column read through
// unnest, so that the text is the same for every chunk: prepared once, nothing to parse but
// the arrays, and planned for a few rows, by their keys.
enum class TSetForm { Values, Literals, Arrays };

// One statement over a chunk's rows of a table; in the arrays form each parameter's value
// (its array's text) under its name.
struct TSetStatement {
  std::string SQL;
  std::vector<std::pair<std::string, std::string>> Arrays;
  bool Empty() const { return SQL.empty(); }
};

class TChunkSets {
 public:
  explicit TChunkSets(TSetForm form = TSetForm::Values);

  // chosen: 0 keeps the current code. loaded: the codes the product was loaded with; its
  // update is made only where the database still holds them.
  void AddProductTaxes(int32_t product, const int32_t (&chosen)[3],
                       const std::optional<int32_t> (&loaded)[3]);
  void AddProductPrice(int32_t product, int32_t region, const TRatePair& rates);
  void AddFamilyPrice(int32_t family, int32_t subfamily, int32_t region, const TRatePair& rates);

  size_t Products() const { return productRows_.Count(); }
  // Empty when the chunk has no row for that table.
  TSetStatement ProductTaxes() const;
  TSetStatement ProductPrices() const;
  TSetStatement FamilyPrices() const;

 private:
  struct TColumn {
    const char* Name;
    const char* Type;  // as PostgreSQL names it
  };
  // The rows of one statement, in the chunk's form.
  class TRows {
   public:
    TRows(TSetForm form, std::vector<TColumn> columns);
    void AddInteger(int32_t value);
    void AddCode(const std::optional<int32_t>& code);
    void AddDouble(double value);
    size_t Count() const { return count_; }
    // "UPDATE table SET ... FROM <the rows as v> WHERE ...".
    TSetStatement Statement(const std::string& update, const std::string& where) const;

   private:
    void Add(const std::string& text);
    std::string ValuesSource() const;
    std::string ArraysSource() const;

    TSetForm form_;
    std::vector<TColumn> columns_;
    size_t column_ = 0, count_ = 0;
    std::string values_;               // Values: the VALUES rows, comma separated
    std::vector<std::string> arrays_;  // Arrays: each column's elements, comma separated
  };

  TRows productRows_, priceRows_, familyRows_;
};

}  // namespace conversion
