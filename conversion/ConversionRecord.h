#pragma once
// What one committed conversion changed, kept as a file beside the others in the record
// folder: for each applied product its codes and its prices without tax per region before and
// after, each family price converted, when, by whom and on which database. It opens in a
// spreadsheet (the conversion's CSV dialect) and is complete enough to revert from.
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace conversion {

struct TRecordedPrice {
  int32_t Region = 0;
  double Before = 0, After = 0;
};

struct TRecordedProduct {
  int32_t Code = 0;
  std::string UserCode, Name;
  // Table service, direct sale, purchase; nullopt where the database held no code.
  std::array<std::optional<int32_t>, 3> TaxesBefore, TaxesAfter;
  std::vector<TRecordedPrice> Prices;
};

struct TRecordedFamily {
  int32_t Family = 0, Subfamily = 0;
  TRecordedPrice Price;
};

struct TConversionRecord {
  std::string Time;      // yyyy-mm-dd hh:nn:ss, local
  std::string User;      // the operating system's
  std::string Database;  // the connection lines, passwords left out
  bool NetPricesKept = false;
  std::vector<TRecordedProduct> Products;
  std::vector<TRecordedFamily> Families;
};

// A record that cannot be written or read; the message names the file and the cause.
class ERecordError : public std::runtime_error {
 public:
  explicit ERecordError(const std::string& message) : std::runtime_error(message) {}
};

std::string RecordText(const TConversionRecord& record);
// Raises ERecordError for a text that is not a record (IsRecordText tells first).
TConversionRecord ReadRecordText(const std::string& text, const std::string& fileName);
bool IsRecordText(const std::string& text);

// Writes the record as a new file of the folder (made when missing), whole or not at all;
// answers its path.
std::string WriteRecordFile(const std::string& folder, const TConversionRecord& record);
TConversionRecord ReadRecordFile(const std::string& path);
// Whether the file starts as a record does (false for one that cannot be read).
bool IsRecordFile(const std::string& path);

// The conversions folder under the user's XDG data folder.
std::string DefaultRecordFolder();
// The local time now in a strftime format.
std::string LocalTimeText(const char* format);
// The operating system's name of the user running the process.
std::string OperatingSystemUser();
// Connection lines joined for the record, any password left out.
std::string DatabaseText(const std::vector<std::string>& connectionLines);

}  // namespace conversion
