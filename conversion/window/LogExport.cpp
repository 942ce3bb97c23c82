#include "conversion/window/LogExport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "settings/SettingsError.h"
#include "settings/TextFile.h"
#include "toolkit/db/DataSet.h"
#include "toolkit/db/DateUtils.h"
#include "toolkit/db/FormatSettings.h"
#include "toolkit/db/VariantConvert.h"
#include "toolkit/ui/DataGrid.h"

namespace conversion {

namespace {

const char kByteOrderMark[] = "\xEF\xBB\xBF";
const char kLineEnd[] = "\r\n";
const char kNameCaption[] = " (descrição)";

// A spreadsheet runs a cell that starts with one of these as a formula (a tab or carriage
// return before one is skipped, so they count too).
const char kFormulaStarts[] = "=+-@\t\r";

// Text that a spreadsheet would take for a formula opens as text behind an apostrophe, the
// spreadsheets' own mark for a text cell (numbers are written as numbers, never through here).
std::string TextCell(const std::string& text) {
  if (text.empty() || std::strchr(kFormulaStarts, text.front()) == nullptr) return text;
  return '\'' + text;
}

// A field is quoted when it holds the separator, a quote or a line break, or is text marked
// with an apostrophe; quotes are doubled.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(";\"\r\n") == std::string::npos && text.rfind('\'', 0) != 0) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

// Written with fixed separators: the module's date format is the grid's, not the file's.
std::string DateTimeText(db::TDateTime value, db::TFieldType type) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
  db::DecodeDate(value, year, month, day);
  db::DecodeTime(value, hour, minute, second, millisecond);
  char text[32];
  if (type == db::ftDate)
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", day, month, year);
  else if (type == db::ftTime)
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", hour, minute, second);
  else
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", day, month, year, hour,
                  minute, second);
  return text;
}

std::string CellText(const db::Variant& value, db::TFieldType type) {
  switch (value.VarType()) {
    case db::TVarType::Date: return DateTimeText(value.Get<db::TVarDate>().Value, type);
    case db::TVarType::Single:
    case db::TVarType::Double:
    case db::TVarType::Currency:
    case db::TVarType::Bcd: {
      // The module's number texts carry no thousands separator, only its decimal one.
      std::string text = db::VarToStr(value);
      std::replace(text.begin(), text.end(), db::FormatSettings().DecimalSeparator, ',');
      return text;
    }
    case db::TVarType::String:
    case db::TVarType::WideString: return TextCell(db::VarToStr(value));
    default: return db::VarToStr(value);
  }
}

// The grid read as the file's lines.
class TLogText {
 public:
  TLogText(const ui::TDataGrid& grid, db::TDataSet& taxList) : grid_(grid), taxList_(taxList) {
    for (const int index : grid.VisualColumnOrder())
      if (grid.Column(index).Visible()) columns_.push_back(index);
  }

  std::string Text() {
    std::string text = kByteOrderMark;
    AddHeader(text);
    for (const int row : grid_.ShownRows()) AddRow(text, row);
    return text;
  }

 private:
  void AddHeader(std::string& text) const {
    std::vector<std::string> fields;
    for (const int index : columns_) {
      const ui::TGridColumn& column = grid_.Column(index);
      fields.push_back(TextCell(column.Caption().toStdString()));
      if (column.Lookup())
        fields.push_back(TextCell(column.Caption().toStdString() + kNameCaption));
    }
    AddLine(text, fields);
  }

  void AddRow(std::string& text, int row) {
    const db::TMemTable* table = grid_.TableModel()->Table();
    std::vector<std::string> fields;
    for (const int index : columns_) {
      const ui::TGridColumn& column = grid_.Column(index);
      const db::TField* field = table ? table->FindField(column.FieldName()) : nullptr;
      const db::Variant value = grid_.TableModel()->Value(row, index);
      fields.push_back(CellText(value, field ? field->DataType() : db::ftUnknown));
      if (column.Lookup()) fields.push_back(TextCell(Name(*column.Lookup(), value)));
    }
    AddLine(text, fields);
  }

  static void AddLine(std::string& text, const std::vector<std::string>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) text += ';';
      text += CsvField(fields[i]);
    }
    text += kLineEnd;
  }

  // The name of a code in the tax list, read once per code; empty for a code it lacks.
  std::string Name(const ui::TLookupList& lookup, const db::Variant& code) {
    if (code.IsNullOrEmpty()) return {};
    const auto key = std::make_tuple(lookup.KeyField(), lookup.ListField(), db::VarToStr(code));
    auto found = names_.find(key);
    if (found == names_.end()) {
      const db::Variant name = taxList_.Lookup(lookup.KeyField(), code, lookup.ListField());
      found = names_.emplace(key, db::VarToStr(name)).first;
    }
    return found->second;
  }

  const ui::TDataGrid& grid_;
  db::TDataSet& taxList_;
  std::vector<int> columns_;
  std::map<std::tuple<std::string, std::string, std::string>, std::string> names_;
};

}  // namespace

ELogExportError::ELogExportError(const std::string& fileName, const std::string& cause)
    : std::runtime_error("Não foi possível gravar o ficheiro \"" + fileName + "\".\r\n" + cause),
      fileName_(fileName) {}

void ExportLog(const ui::TDataGrid& logGrid, db::TDataSet& taxList, const std::string& fileName) {
  const std::string text = TLogText(logGrid, taxList).Text();
  try {
    // Written beside the target and renamed over it: never a partial file, and an earlier
    // file stays whole when anything fails.
    settings::WriteFileReplacing(fileName, text);
  } catch (const settings::ESettingsError& error) {
    throw ELogExportError(fileName, error.what());
  }
}

}  // namespace conversion
