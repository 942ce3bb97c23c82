#pragma once
// The CSV dialect of every file the conversion writes for people (the log export, plans,
// records): what spreadsheets set up for Portugal open directly. UTF-8 with a byte-order mark,
// ";" between fields, "," before decimals, CR LF after each line. Read back leniently: with or
// without the mark, LF or CR LF, "," or "." before decimals.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace conversion {

inline constexpr char kCsvByteOrderMark[] = "\xEF\xBB\xBF";
inline constexpr char kCsvLineEnd[] = "\r\n";

// Text that a spreadsheet would run as a formula (starting with "=", "+", "-", "@", a tab or a
// carriage return) behind an apostrophe, the spreadsheets' own mark for a text cell.
std::string CsvTextCell(const std::string& text);
// A field quoted when it holds the separator, a quote or a line break, or starts with an
// apostrophe; quotes doubled.
std::string CsvField(const std::string& text);
// The fields joined by ";", ended by CR LF.
std::string CsvLine(const std::vector<std::string>& fields);
// A number with "," before its decimals, as few digits as give the same double back.
std::string CsvNumber(double value);

// A file that is not CSV of this dialect; Line counts from 1 (the header).
class ECsvError : public std::runtime_error {
 public:
  ECsvError(int line, const std::string& cause);
  int Line() const { return line_; }

 private:
  int line_;
};

// The lines of a CSV text and their fields, the byte-order mark and blank lines dropped.
struct TCsvLine {
  int Number = 0;  // in the file, from 1
  std::vector<std::string> Fields;
};
std::vector<TCsvLine> ReadCsvLines(std::string_view text);

// A text field as written by CsvTextCell, its formula apostrophe taken away.
std::string CsvCellText(const std::string& field);
// A number field ("," or "." before decimals, no thousands separator); nullopt when empty.
// Raises ECsvError naming the line for anything else.
std::optional<double> CsvReadNumber(const std::string& field, int line);

}  // namespace conversion
