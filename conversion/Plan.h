#pragma once
// A plan: new tax codes chosen for some products, kept in a file to be given to the list in a
// later run. A CSV file in the conversion's dialect (CsvText.h): a header line, then one line
// per product with its user code and its new table-service, direct-sale and purchase codes;
// an empty code keeps the product's current one.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace db {
class TMemTable;
}

namespace conversion {

class TConversion;

struct TPlanRow {
  // The row's line in its file, from 1 (the header).
  int Line = 0;
  std::string UserCode;
  // In the order of fields::kNewTaxes (table, direct, purchase); 0 keeps the current code.
  std::array<int32_t, 3> Taxes{};

  bool operator==(const TPlanRow&) const = default;
};

// A plan that cannot be read or written. FileName is empty for a text read on its own; Line
// is 0 when the failure is not on one line.
class EPlanError : public std::runtime_error {
 public:
  EPlanError(const std::string& message, const std::string& fileName, int line);
  const std::string& FileName() const { return fileName_; }
  int Line() const { return line_; }

 private:
  std::string fileName_;
  int line_;
};

// The rows of a plan's text, the header (its first non-blank line) skipped. A line whose
// fields are all blank, as spreadsheets leave at the end, counts as blank. Fields after the
// fourth are ignored. fileName names the text in the errors' messages.
std::vector<TPlanRow> ReadPlanText(std::string_view text, const std::string& fileName = {});
std::vector<TPlanRow> ReadPlanFile(const std::string& path);
// Replaces the file whole, or leaves an earlier one as it was and raises EPlanError.
void WritePlanFile(const std::string& path, const std::vector<TPlanRow>& rows);

// The marked rows of the product list, in its order, each with the line it takes in a file.
std::vector<TPlanRow> MarkedChoices(const db::TMemTable& products);

struct TPlanProblem {
  int Line = 0;
  std::string UserCode;
  std::string Cause;
};

// What keeps a plan from being given to the loaded list: user codes the list lacks (unknown
// or deleted products) or shares between products, codes repeated in the plan, tax codes the
// tax list lacks. Every problem, in line order.
std::vector<TPlanProblem> CheckPlan(TConversion& engine, const std::vector<TPlanRow>& plan);
// Gives each product of the plan its codes, through the list's before-post rule (a chosen code
// marks the row); a plan row without codes leaves its product as it is, as does the plan every
// product it does not name. Raises EPlanError, changing nothing, when CheckPlan finds problems.
void GivePlan(TConversion& engine, const std::vector<TPlanRow>& plan);
// The problems for the user, one a line, the first ones only when there are many.
std::string PlanProblemsText(const std::vector<TPlanProblem>& problems);

}  // namespace conversion
