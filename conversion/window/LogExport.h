#pragma once
// The log grid saved as a CSV file in the conversion's dialect (CsvText.h), which spreadsheets
// set up for Portugal open directly.
#include <stdexcept>
#include <string>

namespace db {
class TDataSet;
}

namespace ui {
class TDataGrid;
}

namespace conversion {

// A log export that could not be written; the message names the file and the cause.
class ELogExportError : public std::runtime_error {
 public:
  ELogExportError(const std::string& fileName, const std::string& cause);
  const std::string& FileName() const { return fileName_; }

 private:
  std::string fileName_;
};

// Writes the rows the log grid shows, in its order, with its shown columns in their order and
// their captions as the header. A lookup column (the tax codes) gives two fields: the stored
// code, then its name read from taxList ("IVA Mesa", "IVA Mesa (descrição)"). Date-times
// are written whole (dd/mm/yyyy hh:nn:ss). Text that a spreadsheet would run as a formula
// (starting with "=", "+", "-", "@", a tab or a carriage return) is written behind an
// apostrophe, so that it opens as text. The file is replaced whole or not at all: on any
// failure ELogExportError is raised and an earlier file of that name is left as it was.
void ExportLog(const ui::TDataGrid& logGrid, db::TDataSet& taxList, const std::string& fileName);

}  // namespace conversion
