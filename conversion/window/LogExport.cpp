/*
 * Writes the log grid to a CSV file as the user sees it. TLogText walks the visible columns in
 * on-screen order and the shown rows. After every lookup column it adds a second column with the
 * name the tax list gives that code. Cells are formatted by their variant type: dates with fixed
 * separators, numbers with a comma decimal. ExportLog builds the whole text first, then writes it
 * and turns a settings error into an ELogExportError that names the file.
 */
#include "conversion/window/LogExport.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>
#include <vector>

#include "conversion/CsvText.h"
#include "settings/SettingsError.h"
#include "settings/TextFile.h"
#include "toolkit/db/DataSet.h"
#include "toolkit/db/DateUtils.h"
#include "toolkit/db/FormatSettings.h"
#include "toolkit/db/VariantConvert.h"
#include "toolkit/ui/DataGrid.h"

namespace conversion {

namespace {

// Appended to a lookup column's caption to head the column of names beside it.
const char kNameCaption[] = " (descrição)";

// Written with fixed separators: the module's date format is the grid's, not the file's.
std::string DateTimeText(db::TDateTime value, db::TFieldType type) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
  db::DecodeDate(value, year, month, day);
  db::DecodeTime(value, hour, minute, second, millisecond);
  char text[32];
  // ftDate gives 05/03/2024 and ftTime 14:07:09; any other type, ftUnknown included, gives both.
  // Milliseconds are always dropped.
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
      // Whatever the module's separator is, it becomes a comma, so 12.5 is written 12,5.
      std::replace(text.begin(), text.end(), db::FormatSettings().DecimalSeparator, ',');
      return text;
    }
    case db::TVarType::String:
    // Only string cells go through CsvTextCell; integers, nulls and other types are written as
    // VarToStr gives them.
    case db::TVarType::WideString: return CsvTextCell(db::VarToStr(value));
    default: return db::VarToStr(value);
  }
}

// The grid read as the file's lines.
class TLogText {
 public:
  TLogText(const ui::TDataGrid& grid, db::TDataSet& taxList) : grid_(grid), taxList_(taxList) {
    // Hidden columns are dropped once here, so the header and every row share one column list.
    for (const int index : grid.VisualColumnOrder())
      if (grid.Column(index).Visible()) columns_.push_back(index);
  }

  std::string Text() {
    // The text starts with the byte order mark, before the header.
    std::string text = kCsvByteOrderMark;
    AddHeader(text);
    for (const int row : grid_.ShownRows()) AddRow(text, row);
    return text;
  }

 private:
  void AddHeader(std::string& text) const {
    std::vector<std::string> fields;
    for (const int index : columns_) {
      const ui::TGridColumn& column = grid_.Column(index);
      fields.push_back(CsvTextCell(column.Caption().toStdString()));
      if (column.Lookup())
        fields.push_back(CsvTextCell(column.Caption().toStdString() + kNameCaption));
    }
    AddLine(text, fields);
  }

  void AddRow(std::string& text, int row) {
    const db::TMemTable* table = grid_.TableModel()->Table();
    std::vector<std::string> fields;
    for (const int index : columns_) {
      const ui::TGridColumn& column = grid_.Column(index);
      // With no table or no such field, the type is ftUnknown, and a date then gets the full
      // date-and-time form.
      const db::TField* field = table ? table->FindField(column.FieldName()) : nullptr;
      const db::Variant value = grid_.TableModel()->Value(row, index);
      fields.push_back(CellText(value, field ? field->DataType() : db::ftUnknown));
      // The name column follows its code column, in step with AddHeader.
      if (column.Lookup()) fields.push_back(CsvTextCell(Name(*column.Lookup(), value)));
    }
    AddLine(text, fields);
  }

  static void AddLine(std::string& text, const std::vector<std::string>& fields) {
    text += CsvLine(fields);
  }

  // The name of a code in the tax list, read once per code; empty for a code it lacks.
  std::string Name(const ui::TLookupList& lookup, const db::Variant& code) {
    if (code.IsNullOrEmpty()) return {};
    // The key includes the key and list fields, so two lookups over different fields never share
    // an entry. The code is keyed as text.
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

// The message names the file and appends the cause on a new line after CRLF.
ELogExportError::ELogExportError(const std::string& fileName, const std::string& cause)
    : std::runtime_error("Não foi possível gravar o ficheiro \"" + fileName + "\".\r\n" + cause),
      fileName_(fileName) {}

void ExportLog(const ui::TDataGrid& logGrid, db::TDataSet& taxList, const std::string& fileName) {
  // The text is built outside the try, so only errors from writing the file become
  // ELogExportError.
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
