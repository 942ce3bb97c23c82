/*
 * Writes and reads the CSV record of a commit: a byte order mark, metadata lines (the marker with
 * its format, time, user, database, which prices were kept), the column titles, then each product
 * followed by its price rows, then the family prices. RecordText and ReadRecordText mirror each
 * other through the Column indexes, and every reading failure becomes an ERecordError naming the
 * file and the line. WriteRecordFile reserves a free file name by an exclusive create before
 * writing into it. The helpers at the end supply the default folder, the local time, the system
 * user and a database description with passwords left out.
 */
#include "conversion/ConversionRecord.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "conversion/CsvText.h"
#include "dac/connection/ParamLines.h"
#include "settings/SettingsError.h"
#include "settings/TextFile.h"
#include "toolkit/db/NumberText.h"

namespace conversion {

namespace {

// IsRecordText recognises a record only by this text at the start of the file, so changing it
// means files written with the present text are no longer recognised.
const char kMarker[] = "Registo de conversão";
const char kFormat[] = "1";
// The first cell of each data line; Data matches these exactly, and a kept-prices value other than
// kKeptNet reads back as gross.
const char kKindProduct[] = "Artigo";
const char kKindPrice[] = "Preço";
const char kKindFamily[] = "Preço família";
const char kKeptGross[] = "com IVA";
const char kKeptNet[] = "sem IVA";

// Built once; its size is the width of every written row and the fewest fields a data line may
// have, and its first cell is how ReadRecordText finds the title line.
const std::vector<std::string>& Header() {
  static const std::vector<std::string> header = {
      "Tipo",          "Código",          "Cód. Artigo",      "Artigo",
      "Família",       "Sub-Família",     "Região",           "IVA Mesa antes",
      "IVA Directo antes", "IVA Compra antes", "IVA Mesa depois", "IVA Directo depois",
      "IVA Compra depois", "Preço sem IVA antes", "Preço sem IVA depois"};
  return header;
}
// Each tax group spans three columns: taxes before are 7 to 9, taxes after are 10 to 12, then the
// price before is 13 and the price after is 14, the last of the 15 titles.
enum Column { kKind, kCode, kUserCode, kName, kFamily, kSubfamily, kRegion, kTaxesBefore,
              kTaxesAfter = kTaxesBefore + 3, kPriceBefore = kTaxesAfter + 3, kPriceAfter };

// An absent tax code becomes an empty cell, which OptionalInteger reads back as no code.
std::string CodeText(const std::optional<int32_t>& code) {
  return code ? std::to_string(*code) : std::string();
}

// Every row carries all 15 cells, empty except its kind, so each line has as many fields as the
// title line.
std::vector<std::string> EmptyRow(const char* kind) {
  std::vector<std::string> row(Header().size());
  row[kKind] = kind;
  return row;
}

// Prices go through CsvNumber so that CsvReadNumber reads back the same value.
void AddPrice(std::vector<std::string>& row, const TRecordedPrice& price) {
  row[kRegion] = std::to_string(price.Region);
  row[kPriceBefore] = CsvNumber(price.Before);
  row[kPriceAfter] = CsvNumber(price.After);
}

void AddProduct(std::string& text, const TRecordedProduct& product) {
  std::vector<std::string> row = EmptyRow(kKindProduct);
  row[kCode] = std::to_string(product.Code);
  row[kUserCode] = CsvTextCell(product.UserCode);
  row[kName] = CsvTextCell(product.Name);
  for (size_t i = 0; i < 3; ++i) {
    row[kTaxesBefore + i] = CodeText(product.TaxesBefore[i]);
    row[kTaxesAfter + i] = CodeText(product.TaxesAfter[i]);
  }
  text += CsvLine(row);
  // Each price row repeats its product's code, which the reader checks against the product read
  // just before it.
  for (const TRecordedPrice& price : product.Prices) {
    std::vector<std::string> priceRow = EmptyRow(kKindPrice);
    priceRow[kCode] = row[kCode];
    priceRow[kUserCode] = row[kUserCode];
    AddPrice(priceRow, price);
    text += CsvLine(priceRow);
  }
}

}  // namespace

// Metadata must come before the title line, since the reader takes every line before it as
// metadata and every line after it as data.
std::string RecordText(const TConversionRecord& record) {
  std::string text = kCsvByteOrderMark;
  text += CsvLine({kMarker, kFormat});
  text += CsvLine({"Data", record.Time});
  text += CsvLine({"Utilizador", CsvTextCell(record.User)});
  text += CsvLine({"Base de dados", CsvTextCell(record.Database)});
  text += CsvLine({"Preços mantidos", record.NetPricesKept ? kKeptNet : kKeptGross});
  text += CsvLine(Header());
  for (const TRecordedProduct& product : record.Products) AddProduct(text, product);
  for (const TRecordedFamily& family : record.Families) {
    std::vector<std::string> row = EmptyRow(kKindFamily);
    row[kFamily] = std::to_string(family.Family);
    row[kSubfamily] = std::to_string(family.Subfamily);
    AddPrice(row, family.Price);
    text += CsvLine(row);
  }
  return text;
}

namespace {

// Reads the data lines of a record, each a product, a product price or a family price.
class TRecordReader {
 public:
  TRecordReader(TConversionRecord& record, const std::string& fileName)
      : record_(record), fileName_(fileName) {}

  void Meta(const TCsvLine& line) {
    // A key with no value reads as empty, and unknown keys are ignored; the marker line itself
    // lands here without effect.
    const std::string value = line.Fields.size() > 1 ? CsvCellText(line.Fields[1]) : "";
    const std::string& key = line.Fields[0];
    if (key == "Data") record_.Time = value;
    if (key == "Utilizador") record_.User = value;
    if (key == "Base de dados") record_.Database = value;
    if (key == "Preços mantidos") record_.NetPricesKept = value == kKeptNet;
  }

  void Data(const TCsvLine& line) {
    std::vector<std::string> row = line.Fields;
    // Checked before any column is indexed; longer rows are accepted.
    if (row.size() < Header().size()) Fail(line.Number, "faltam campos.");
    const std::string& kind = row[kKind];
    if (kind == kKindProduct) {
      TRecordedProduct& product = record_.Products.emplace_back();
      product.Code = Integer(row[kCode], line.Number);
      product.UserCode = CsvCellText(row[kUserCode]);
      product.Name = CsvCellText(row[kName]);
      for (size_t i = 0; i < 3; ++i) {
        product.TaxesBefore[i] = OptionalInteger(row[kTaxesBefore + i], line.Number);
        product.TaxesAfter[i] = OptionalInteger(row[kTaxesAfter + i], line.Number);
      }
    } else if (kind == kKindPrice) {
      // A price line belongs to the last product line read, so price rows must follow their
      // product directly.
      if (record_.Products.empty() ||
          record_.Products.back().Code != Integer(row[kCode], line.Number))
        Fail(line.Number, "preço fora do seu artigo.");
      record_.Products.back().Prices.push_back(Price(row, line.Number));
    } else if (kind == kKindFamily) {
      record_.Families.push_back({Integer(row[kFamily], line.Number),
                                  Integer(row[kSubfamily], line.Number), Price(row, line.Number)});
    } else {
      Fail(line.Number, "tipo de linha desconhecido \"" + kind + "\".");
    }
  }

  // Never returns; every reading error leaves through here with the file name and the line number.
  [[noreturn]] void Fail(int line, const std::string& cause) const {
    throw ERecordError("O registo \"" + fileName_ + "\" não pode ser lido: linha " +
                       std::to_string(line) + ": " + cause);
  }

 private:
  // An empty cell means no code; anything else must parse as an integer or the read fails.
  std::optional<int32_t> OptionalInteger(const std::string& field, int line) const {
    if (field.empty()) return std::nullopt;
    int32_t value = 0;
    if (!db::TryStrToInt(field, value)) Fail(line, "\"" + field + "\" não é um código.");
    return value;
  }
  int32_t Integer(const std::string& field, int line) const {
    const std::optional<int32_t> value = OptionalInteger(field, line);
    if (!value) Fail(line, "falta um código.");
    return *value;
  }
  TRecordedPrice Price(const std::vector<std::string>& row, int line) const {
    try {
      const std::optional<double> before = CsvReadNumber(row[kPriceBefore], line);
      const std::optional<double> after = CsvReadNumber(row[kPriceAfter], line);
      if (!before || !after) Fail(line, "falta um preço.");
      return {Integer(row[kRegion], line), *before, *after};
    } catch (const ECsvError& error) {
      Fail(line, error.what());
    }
  }

  TConversionRecord& record_;
  const std::string& fileName_;
};

}  // namespace

// An optional three-byte byte order mark is skipped before the marker is compared.
bool IsRecordText(const std::string& text) {
  std::string_view start(text);
  if (start.substr(0, 3) == kCsvByteOrderMark) start.remove_prefix(3);
  return start.substr(0, std::strlen(kMarker)) == kMarker;
}

TConversionRecord ReadRecordText(const std::string& text, const std::string& fileName) {
  TConversionRecord record;
  TRecordReader reader(record, fileName);
  if (!IsRecordText(text)) reader.Fail(1, "não é um registo de conversão.");
  std::vector<TCsvLine> lines;
  try {
    lines = ReadCsvLines(text);
  } catch (const ECsvError& error) {
    reader.Fail(error.Line(), error.what());
  }
  bool data = false;
  // The switch to data happens at the first line whose first cell is the "Tipo" title; metadata
  // after it would be read as data and fail as an unknown kind.
  for (const TCsvLine& line : lines) {
    if (data)
      reader.Data(line);
    else if (line.Fields[0] == Header()[kKind])
      data = true;
    else
      reader.Meta(line);
  }
  // Without a title line the failure names the last line.
  if (!data) reader.Fail(int(lines.size()), "falta a linha de títulos.");
  return record;
}

namespace {

// A name no other record has: the file is made empty here, so that two commits in the same
// second (two users, two runs) never write over each other.
std::string ReserveName(const std::string& folder) {
  // The name has second resolution, conversao-YYYYMMDD-HHMMSS.csv; on a clash the loop tries -2,
  // -3 and so on.
  const std::string stem = folder + "/conversao-" + LocalTimeText("%Y%m%d-%H%M%S");
  for (int n = 1;; ++n) {
    const std::string path = stem + (n == 1 ? "" : "-" + std::to_string(n)) + ".csv";
    // O_EXCL makes test and creation one step: an existing name fails with EEXIST and the next
    // number is tried, while any other error ends the loop.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST)
      throw ERecordError("O registo da conversão não pode ser criado em \"" + folder +
                         "\": " + std::strerror(errno));
  }
}

}  // namespace

std::string WriteRecordFile(const std::string& folder, const TConversionRecord& record) {
  std::error_code error;
  // With an error code, an existing folder is not an error and nothing throws here.
  std::filesystem::create_directories(folder, error);
  if (error)
    throw ERecordError("A pasta dos registos \"" + folder + "\" não pode ser criada: " +
                       error.message());
  const std::string path = ReserveName(folder);
  try {
    // If the write fails, the reserved empty file is removed so no empty record remains.
    settings::WriteFileReplacing(path, RecordText(record));
  } catch (const settings::ESettingsError& failure) {
    ::unlink(path.c_str());
    throw ERecordError("O registo da conversão não pôde ser gravado: " +
                       std::string(failure.what()));
  }
  return path;
}

TConversionRecord ReadRecordFile(const std::string& path) {
  // Binary mode hands the byte order mark and line endings to the parser unchanged.
  std::ifstream file(path, std::ios::binary);
  if (!file) throw ERecordError("O registo \"" + path + "\" não pode ser aberto.");
  std::stringstream content;
  content << file.rdbuf();
  return ReadRecordText(content.str(), path);
}

bool IsRecordFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // At most 64 bytes are read, enough for the mark and the marker; gcount trims the buffer for
  // shorter files.
  std::string start(64, '\0');
  file.read(start.data(), std::streamsize(start.size()));
  start.resize(size_t(file.gcount()));
  return IsRecordText(start);
}

std::string DefaultRecordFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  std::string base;
  // XDG_DATA_HOME counts only when it is absolute; otherwise HOME/.local/share is used, which
  // becomes "/.local/share" when HOME is unset.
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home ? home : "") + "/.local/share";
  }
  return base + "/morvel/conversions";
}

std::string LocalTimeText(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // The reentrant localtime_r fills a local struct rather than shared static storage.
  localtime_r(&now, &local);
  char text[64];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

std::string OperatingSystemUser() {
  // The effective user's password entry comes first, then USER, and the numeric uid when both are
  // missing.
  if (const passwd* entry = ::getpwuid(::geteuid())) return entry->pw_name;
  const char* user = std::getenv("USER");
  return user ? user : std::to_string(::geteuid());
}

// A line may itself be a whole connection string ("DRIVER=...;PWD=..."): every part of it is
// looked at.
std::string DatabaseText(const std::vector<std::string>& connectionLines) {
  // Only key=value parts with a non-empty key and value are kept, PWD and PASSWORD dropped
  // whatever their case, and the rest joined with "; ": "DRIVER=x;PWD=s; Database=d" gives
  // "DRIVER=x; Database=d".
  std::string text;
  for (const std::string& line : connectionLines) {
    std::stringstream parts(line);
    for (std::string part; std::getline(parts, part, ';');) {
      const size_t equals = part.find('=');
      const std::string key = dac::TrimSpacesAndControls(part.substr(0, equals));
      const bool hasValue =
          equals != std::string::npos && !dac::TrimSpacesAndControls(part.substr(equals + 1)).empty();
      if (key.empty() || !hasValue || strcasecmp(key.c_str(), "PWD") == 0 ||
          strcasecmp(key.c_str(), "PASSWORD") == 0)
        continue;
      text += (text.empty() ? "" : "; ") + dac::TrimSpacesAndControls(part);
    }
  }
  return text;
}

}  // namespace conversion
