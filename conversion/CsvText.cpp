/*
 * Writes fields and lines in this dialect and reads them back. Writing puts an apostrophe before
 * formula starts, quotes the fields that need it, joins them into lines and formats numbers.
 * Reading splits a text into numbered lines of fields, where a quoted field may cross line ends.
 * CsvCellText and CsvReadNumber then undo the cell and number forms.
 */
#include "conversion/CsvText.h"

#include <charconv>
#include <cstring>

namespace conversion {

namespace {

// A spreadsheet runs a cell that starts with one of these as a formula (a tab or carriage
// return before one is skipped, so they count too).
const char kFormulaStarts[] = "=+-@\t\r";

bool StartsAsFormula(std::string_view text) {
  return !text.empty() && std::strchr(kFormulaStarts, text.front()) != nullptr;
}

}  // namespace

// For example, "-5 kg" becomes "'-5 kg", which CsvField then quotes because it starts with an
// apostrophe.
std::string CsvTextCell(const std::string& text) {
  return StartsAsFormula(text) ? '\'' + text : text;
}

std::string CsvField(const std::string& text) {
  // When quoting is needed the whole field is quoted and inner quotes are doubled: a"b is written
  // as "a""b".
  if (text.find_first_of(";\"\r\n") == std::string::npos && text.rfind('\'', 0) != 0) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ';';
    line += CsvField(fields[i]);
  }
  return line + kCsvLineEnd;
}

std::string CsvNumber(double value) {
  char text[32];
  // to_chars without a format writes the shortest text that reads back to the same double, so 0.1
  // gives "0,1".
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  std::string written(text, end);
  for (char& c : written)
    if (c == '.') c = ',';
  return written;
}

ECsvError::ECsvError(int line, const std::string& cause)
    : std::runtime_error("Linha " + std::to_string(line) + ": " + cause), line_(line) {}

namespace {

// One line's fields from pos on; pos ends past the line's end. Quoted fields may span lines.
std::vector<std::string> ReadFields(std::string_view text, size_t& pos, int& lineNumber) {
  // Starting with one empty field makes an empty line give a single empty field, which
  // ReadCsvLines drops as blank.
  std::vector<std::string> fields(1);
  const int firstLine = lineNumber;
  bool quoted = false;
  while (pos < text.size()) {
    const char c = text[pos++];
    std::string& field = fields.back();
    if (quoted) {
      // Inside quotes a doubled quote is one literal quote and a lone quote ends the quoting.
      // Characters after the closing quote still join the same field.
      if (c == '"' && pos < text.size() && text[pos] == '"') {
        field += '"';
        ++pos;
      } else if (c == '"') {
        quoted = false;
      } else {
        if (c == '\n') ++lineNumber;
        field += c;
      }
    } else if (c == '"' && field.empty()) {
      // A quote opens quoting only at a field's start; anywhere else it is kept as text.
      quoted = true;
    } else if (c == ';') {
      fields.emplace_back();
    } else if (c == '\n') {
      ++lineNumber;
      break;
    } else if (c == '\r' && pos < text.size() && text[pos] == '\n') {
      // CR is skipped only right before LF, so CR LF ends a line the way LF does; a lone CR stays
      // in the field.
      continue;
    } else {
      field += c;
    }
  }
  // The error names the line where this record began, even when the unclosed field ran on over
  // later lines.
  if (quoted) throw ECsvError(firstLine, "aspas por fechar.");
  return fields;
}

}  // namespace

std::vector<TCsvLine> ReadCsvLines(std::string_view text) {
  if (text.substr(0, 3) == kCsvByteOrderMark) text.remove_prefix(3);
  std::vector<TCsvLine> lines;
  size_t pos = 0;
  int lineNumber = 1;
  while (pos < text.size()) {
    const int number = lineNumber;
    std::vector<std::string> fields = ReadFields(text, pos, lineNumber);
    // A last line with no line end did not advance the count in ReadFields.
    if (lineNumber == number) ++lineNumber;  // the last line, without its end
    // A blank line is dropped but its number was still counted, so later lines keep their numbers
    // in the file. ";;" is not blank here, since it gives three fields.
    if (fields.size() == 1 && fields[0].empty()) continue;
    lines.push_back({number, std::move(fields)});
  }
  return lines;
}

std::string CsvCellText(const std::string& field) {
  // "'=A1" gives "=A1", but "'abc" keeps its apostrophe, since "a" is not a formula start.
  if (field.size() > 1 && field[0] == '\'' && StartsAsFormula(std::string_view(field).substr(1)))
    return field.substr(1);
  return field;
}

std::optional<double> CsvReadNumber(const std::string& field, int line) {
  std::string text = field;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  if (text.empty()) return std::nullopt;
  for (char& c : text)
    if (c == ',') c = '.';
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  // "+5" and "12 kg" both fail: from_chars takes no plus sign here, and it must reach the end of
  // the text.
  if (error != std::errc() || ptr != end)
    throw ECsvError(line, "\"" + field + "\" não é um número.");
  return value;
}

}  // namespace conversion
