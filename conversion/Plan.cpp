/*
 * Plans are CSV texts of the conversion's dialect: a header line, then one line per product with
 * its user code and three new tax codes, where an empty field means no change. Reading turns CSV
 * and file errors into EPlanError carrying the file and the line. CheckPlan and GivePlan need the
 * loaded list MDProducts: both index it by trimmed user code and collect problems (unknown, shared
 * or repeated codes, unknown taxes), sorted by line. GivePlan writes choices into the list only
 * when there is no problem at all. MarkedChoices goes the other way, turning the list's marked
 * rows into plan rows that WritePlanFile can save.
 */
#include "conversion/Plan.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "conversion/Conversion.h"
#include "conversion/CsvText.h"
#include "conversion/ViewSuspension.h"
#include "conversion/WorkingTables.h"
#include "settings/SettingsError.h"
#include "settings/TextFile.h"
#include "toolkit/db/VariantConvert.h"

namespace conversion {

namespace {

// The header's captions, the columns' names in the messages.
const char* const kPlanColumns[] = {"Cód. Artigo", "Novo IVA Mesa", "Novo IVA Directo",
                                    "Novo IVA Compra"};
// A line needs at least these four fields; ReadRow ignores any fields beyond them.
constexpr size_t kPlanFields = std::size(kPlanColumns);
constexpr size_t kListedAtMost = 20;

// Only spaces are trimmed: "  A1 " gives "A1", and a field of spaces gives an empty text.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool AllBlank(const std::vector<std::string>& fields) {
  return std::all_of(fields.begin(), fields.end(),
                     [](const std::string& field) { return Trimmed(field).empty(); });
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A plan read from text with no file name is placed by line alone; one read from a file also names
// the file.
[[noreturn]] void FailAt(const std::string& fileName, int line, const std::string& cause) {
  const std::string where = fileName.empty()
                                ? "Linha " + std::to_string(line)
                                : "Plano " + Quoted(fileName) + ", linha " + std::to_string(line);
  throw EPlanError(where + ": " + cause, fileName, line);
}

// An empty field reads as 0, meaning no change. "12.0", "+3" or a number too large for int32_t
// fail, and the message names the column.
int32_t ReadTax(const std::string& field, size_t column, const std::string& fileName, int line) {
  const std::string text = Trimmed(field);
  if (text.empty()) return 0;
  int32_t code = 0;
  const char* end = text.data() + text.size();
  const auto [past, error] = std::from_chars(text.data(), end, code);
  if (error != std::errc() || past != end)
    FailAt(fileName, line,
           std::string("o ") + kPlanColumns[column] + " " + Quoted(text) +
               " não é um número inteiro.");
  return code;
}

TPlanRow ReadRow(const TCsvLine& line, const std::string& fileName) {
  if (line.Fields.size() < kPlanFields)
    FailAt(fileName, line.Number,
           "tem " + std::to_string(line.Fields.size()) +
               (line.Fields.size() == 1 ? " campo" : " campos") +
               "; cada artigo precisa de 4 (o código do artigo e os três novos IVA), separados "
               "por \";\".");
  TPlanRow row;
  row.Line = line.Number;
  // Trimmed first, then the apostrophe WritePlanFile added through CsvTextCell is taken off, so
  // the code matches the list's.
  row.UserCode = CsvCellText(Trimmed(line.Fields[0]));
  for (size_t i = 0; i < row.Taxes.size(); ++i)
    row.Taxes[i] = ReadTax(line.Fields[i + 1], i + 1, fileName, line.Number);
  return row;
}

// The cause of a CSV error without its "Linha N: ", which the plan's message says its way.
std::string CsvCause(const ECsvError& error) {
  // "Linha 7: aspas por fechar." gives "aspas por fechar.", and FailAt then puts the line back
  // together with the file name.
  const std::string text = error.what();
  const size_t colon = text.find(": ");
  return colon == std::string::npos ? text : text.substr(colon + 2);
}

// 0 is written as an empty field, which ReadTax reads back as 0.
std::string TaxText(int32_t code) { return code == 0 ? std::string() : std::to_string(code); }

bool AnyTax(const TPlanRow& row) {
  return std::any_of(row.Taxes.begin(), row.Taxes.end(), [](int32_t code) { return code != 0; });
}

}  // namespace

EPlanError::EPlanError(const std::string& message, const std::string& fileName, int line)
    : std::runtime_error(message), fileName_(fileName), line_(line) {}

// The first line that is not blank is taken as the header and skipped without checking its
// captions. Lines of only spaces or semicolons count as blank and are skipped, though ReadCsvLines
// keeps them.
std::vector<TPlanRow> ReadPlanText(std::string_view text, const std::string& fileName) {
  std::vector<TCsvLine> lines;
  try {
    lines = ReadCsvLines(text);
  } catch (const ECsvError& error) {
    FailAt(fileName, error.Line(), CsvCause(error));
  }
  std::vector<TPlanRow> rows;
  bool header = true;
  for (const TCsvLine& line : lines) {
    if (AllBlank(line.Fields)) continue;
    if (std::exchange(header, false)) continue;
    rows.push_back(ReadRow(line, fileName));
  }
  return rows;
}

std::vector<TPlanRow> ReadPlanFile(const std::string& path) {
  std::optional<std::string> bytes;
  try {
    // An empty optional is taken as a missing file, which is reported apart from a file that could
    // not be read.
    bytes = settings::ReadWholeFile(path);
  } catch (const settings::ESettingsError& error) {
    throw EPlanError("Não foi possível ler o plano " + Quoted(path) + ".\r\n" + error.what(), path,
                     0);
  }
  if (!bytes) throw EPlanError("O plano " + Quoted(path) + " não existe.", path, 0);
  return ReadPlanText(*bytes, path);
}

void WritePlanFile(const std::string& path, const std::vector<TPlanRow>& rows) {
  std::string text = kCsvByteOrderMark;
  text += CsvLine(std::vector<std::string>(std::begin(kPlanColumns), std::end(kPlanColumns)));
  for (const TPlanRow& row : rows)
    text += CsvLine({CsvTextCell(row.UserCode), TaxText(row.Taxes[0]), TaxText(row.Taxes[1]),
                     TaxText(row.Taxes[2])});
  try {
    // Written beside the target and renamed over it: an earlier plan stays whole on failure.
    settings::WriteFileReplacing(path, text);
  } catch (const settings::ESettingsError& error) {
    throw EPlanError("Não foi possível gravar o plano " + Quoted(path) + ".\r\n" + error.what(),
                     path, 0);
  }
}

std::vector<TPlanRow> MarkedChoices(const db::TMemTable& products) {
  std::vector<TPlanRow> rows;
  if (!products.Active()) return rows;
  const int modify = products.FieldByName(fields::kModify).Index();
  const int userCode = products.FieldByName(fields::kProductUserCode).Index();
  int taxes[std::size(fields::kNewTaxes)];
  for (size_t i = 0; i < std::size(taxes); ++i)
    taxes[i] = products.FieldByName(fields::kNewTaxes[i]).Index();
  for (int product = 0; product < products.RowCount(); ++product) {
    const db::Variant mark = products.CellValue(product, modify);
    // Only a mark of exactly 1 counts; null, 0 or any other value leaves the product out.
    if (mark.IsNullOrEmpty() || db::VarToInt(mark) != 1) continue;
    TPlanRow row;
    row.Line = static_cast<int>(rows.size()) + 2;
    const db::Variant code = products.CellValue(product, userCode);
    row.UserCode = code.IsNullOrEmpty() ? std::string() : db::VarToStr(code);
    for (size_t i = 0; i < std::size(taxes); ++i) {
      const db::Variant tax = products.CellValue(product, taxes[i]);
      // A null chosen tax becomes 0, which the plan writes as an empty field.
      row.Taxes[i] = tax.IsNullOrEmpty() ? 0 : db::VarToInt(tax);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

namespace {

// The loaded list's rows by user code, surrounding spaces aside (as the plan reads them).
struct TListedCode {
  // The list row, counted from 0, of the first product with this code.
  int Row = 0;
  // How many list rows share the code; more than 1 makes any plan row naming it a problem.
  int Count = 0;
};
using TProductIndex = std::unordered_map<std::string, TListedCode>;

TProductIndex IndexProducts(const db::TMemTable& products) {
  TProductIndex index;
  const int userCode = products.FieldByName(fields::kProductUserCode).Index();
  index.reserve(static_cast<size_t>(products.RowCount()));
  for (int row = 0; row < products.RowCount(); ++row) {
    const db::Variant code = products.CellValue(row, userCode);
    // A null user code is indexed as "", so a plan row with an empty code matches products that
    // have none.
    TListedCode& listed = index[Trimmed(code.IsNullOrEmpty() ? "" : db::VarToStr(code))];
    // Count++ == 0 holds only for the first row with a code, so Row keeps that first row and later
    // ones only add to Count.
    if (listed.Count++ == 0) listed.Row = row;
  }
  return index;
}

void RequireLoadedList(const TConversion& engine) {
  if (!engine.MDProducts.Active())
    throw EPlanError("A lista de artigos não está carregada: use \"Pré-visualização\" primeiro.",
                     "", 0);
}

// Whether the tax list holds a code, each code asked once.
class TKnownTaxes {
 public:
  explicit TKnownTaxes(dac::TDACQuery& taxList) : taxList_(taxList) {
    // The tax list is opened when closed, so Has can look codes up in it.
    if (!taxList_.Active()) taxList_.Open();
  }
  // Both found and missing codes are cached, so a code repeated across many plan rows is looked up
  // once.
  bool Has(int32_t code) {
    auto found = known_.find(code);
    if (found == known_.end()) {
      const db::Variant listed = taxList_.Lookup("CODE", db::Variant(code), "CODE");
      found = known_.emplace(code, !listed.IsNullOrEmpty()).first;
    }
    return found->second;
  }

 private:
  dac::TDACQuery& taxList_;
  std::map<int32_t, bool> known_;
};

std::vector<TPlanProblem> Problems(TConversion& engine, const std::vector<TPlanRow>& plan,
                                   const TProductIndex& products) {
  // Plan tax codes are checked against QLkIvas, the tax list.
  TKnownTaxes taxes(engine.QLkIvas);
  std::unordered_map<std::string, int> firstLines;
  std::vector<TPlanProblem> problems;
  for (const TPlanRow& row : plan) {
    auto problem = [&](const std::string& cause) {
      problems.push_back({row.Line, row.UserCode, cause});
    };
    const std::string code = Trimmed(row.UserCode);
    const auto listed = products.find(code);
    // A code matching no listed product is unknown. One matching several listed products is
    // ambiguous, since a plan row could not tell which to change.
    if (listed == products.end())
      problem("artigo desconhecido ou apagado.");
    else if (listed->second.Count > 1)
      problem("código partilhado por " + std::to_string(listed->second.Count) +
              " artigos da lista.");
    // emplace keeps the first line for each trimmed code, so a later row with the same code is
    // reported as repeated with that line. One row may collect several problems.
    const auto [first, isFirst] = firstLines.emplace(code, row.Line);
    if (!isFirst)
      problem("artigo repetido no plano (já na linha " + std::to_string(first->second) + ").");
    for (size_t i = 0; i < row.Taxes.size(); ++i)
      if (row.Taxes[i] != 0 && !taxes.Has(row.Taxes[i]))
        problem(std::string(kPlanColumns[i + 1]) + ": IVA " + std::to_string(row.Taxes[i]) +
                " desconhecido.");
  }
  // A stable sort by line keeps each line's problems in the order they were found.
  std::stable_sort(problems.begin(), problems.end(),
                   [](const TPlanProblem& a, const TPlanProblem& b) { return a.Line < b.Line; });
  return problems;
}

}  // namespace

// Reports the problems and changes nothing in the list.
std::vector<TPlanProblem> CheckPlan(TConversion& engine, const std::vector<TPlanRow>& plan) {
  RequireLoadedList(engine);
  return Problems(engine, plan, IndexProducts(engine.MDProducts));
}

void GivePlan(TConversion& engine, const std::vector<TPlanRow>& plan) {
  RequireLoadedList(engine);
  db::TMemTable& products = engine.MDProducts;
  products.CheckBrowseMode();
  const TProductIndex index = IndexProducts(products);
  const std::vector<TPlanProblem> problems = Problems(engine, plan, index);
  // Any problem stops the whole plan before a single row changes. The error's line is the first
  // problem's, the lowest after sorting.
  if (!problems.empty()) throw EPlanError(PlanProblemsText(problems), "", problems.front().Line);
  db::TField* taxes[std::size(fields::kNewTaxes)];
  for (size_t i = 0; i < std::size(taxes); ++i)
    taxes[i] = &products.FieldByName(fields::kNewTaxes[i]);
  TViewSuspension suspended(products);
  // The current record is kept so the user's position in the list can be restored after the loop
  // moves through it.
  const int current = products.RecNo();
  for (const TPlanRow& row : plan) {
    // A row with all three taxes 0 is skipped, so the product's earlier choices stay as they were.
    // In a row with some taxes, a 0 clears that column's choice.
    if (!AnyTax(row)) continue;
    // SetRecNo counts from 1 and the index rows from 0, hence the +1. at() cannot miss here,
    // because Problems already rejected unknown codes and shared codes.
    products.SetRecNo(index.at(Trimmed(row.UserCode)).Row + 1);
    products.Edit();
    // 0 clears the choice, as the drop-down's empty entry does: the current code stays.
    for (size_t i = 0; i < std::size(taxes); ++i)
      taxes[i]->SetAsVariant(row.Taxes[i] == 0 ? db::Variant::Null() : db::Variant(row.Taxes[i]));
    products.Post();
  }
  // The position is restored only when RecNo was positive.
  if (current > 0) products.SetRecNo(current);
}

std::string PlanProblemsText(const std::vector<TPlanProblem>& problems) {
  std::string text;
  // Example: 25 problems list the first 20 lines, then "… e mais 5.".
  const size_t listed = std::min(problems.size(), kListedAtMost);
  for (size_t i = 0; i < listed; ++i) {
    const TPlanProblem& problem = problems[i];
    if (i > 0) text += "\r\n";
    text += "Linha " + std::to_string(problem.Line) + ": " +
            (problem.UserCode.empty() ? std::string("(sem código)") : problem.UserCode) + ": " +
            problem.Cause;
  }
  if (problems.size() > listed)
    text += "\r\n… e mais " + std::to_string(problems.size() - listed) + ".";
  return text;
}

}  // namespace conversion
