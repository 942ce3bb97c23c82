// The log export: the log grid of a real conversion window on a host database of the test's
// own, saved as CSV and read back byte by byte; places that cannot be written; an earlier
// file that a failed export must leave as it was. The QApplication is the window suite's
// (test_window.cpp), which shares this executable.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDateTime>
#include <QPushButton>
#include <QRegularExpression>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <utility>

#include "conversion/window/LogExport.h"
#include "conversion/window/UPlgExecute.h"
#include "tests/support/HostDatabase.h"
#include "tests/support/ScriptedAnswers.h"
#include "toolkit/db/DataLink.h"
#include "toolkit/db/DateUtils.h"
#include "toolkit/db/FormatSettings.h"
#include "toolkit/db/MemTable.h"
#include "toolkit/ui/DataGrid.h"

namespace {

namespace fs = std::filesystem;
using TRecord = std::vector<std::string>;

// Builds, for each test, a conversion window over its own host database, in which product 8's name
// holds a quote, a semicolon and a line break. Each test then previews, chooses three new codes
// and applies them, so the log grid holds three rows. ExportLog writes that grid to CSV, and the
// tests read the file back byte by byte with a small parser. Other tests point the export at
// places it cannot write, cut a write short with a file size limit, and export grids built by hand
// over in-memory tables to check the forms of numbers and dates and the handling of formula-like
// text. kBom holds the bytes every export must begin with. They are stripped before parsing.
const std::string kBom = "\xEF\xBB\xBF";

std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The records of a CSV text with ";" between fields, quoted fields and CR LF line ends.
std::vector<TRecord> ParseCsv(const std::string& text) {
  std::vector<TRecord> records;
  TRecord record;
  std::string field;
  bool quoted = false;
  // Quoting is a state: inside quotes, a doubled quote gives one quote character, a lone quote
  // ends the quoting, and ";" and line breaks are kept as text. For example, a;"b""c" followed by
  // CR LF gives the record {a, b"c}.
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c != '"')
        field += c;
      else if (i + 1 < text.size() && text[i + 1] == '"')
        field += text[++i];
      else
        quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ';') {
      record.push_back(std::exchange(field, {}));
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      record.push_back(std::exchange(field, {}));
      records.push_back(std::exchange(record, {}));
      ++i;
    } else {
      field += c;
    }
  }
  // A field or record left over means the last line had no CR LF. The test fails, but the records
  // parsed so far are still returned.
  EXPECT_TRUE(field.empty() && record.empty()) << "the text does not end with a line end";
  return records;
}

// Names in the folder, compared before and after an export to show that a failed export left
// nothing behind.
std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// A file size limit for the process while it lives: writes beyond it fail with EFBIG.
class TFileSizeLimit {
 public:
  // Saves the current limits first, so the destructor can restore them.
  explicit TFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the test
    // process.
    previousHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit is lowered; the hard limit stays as saved.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previousHandler_);
  }
  // Not copyable, so the saved limit and handler are restored exactly once.
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t previousHandler_ = SIG_DFL;
};

class LogExportTest : public testing::TestWithParam<testdb::Kind> {
 protected:
  void SetUp() override {
    folder = testdb::TempDir() + "/" + testdb::UniqueName("export");
    fs::create_directories(folder);
    // The settings folder sits beside the export folder rather than inside it, so the export
    // folder's listing only holds what the tests put there.
    setenv("XDG_CONFIG_HOME", (folder + "-config").c_str(), 1);
    host =
        std::make_unique<convtest::THostDatabase>(GetParam(), "tests/conversion/host_fixture.sql");
    // The name needs quoting for its semicolon and line break and doubling for its quotes, which
    // the first test checks in the raw bytes.
    host->Exec("UPDATE product SET name = 'Vinho \"Porto\"; 10\nanos' WHERE code = 8");
    window = std::make_unique<conversion::TPlgExecuteFRM>();
    window->Engine().Database.SetParams(host->Params());
    window->Engine().Database.SetConnected(true);
    window->show();
    Click("BTN_Preview");
    // Three products with one new code each, so the apply writes three log records.
    Choose(1, "NEW_TABLE_TAX", 3);
    Choose(8, "NEW_DIRECT_TAX", 1);
    Choose(6, "NEW_PURCHASE_TAX", 4);
    // Answers the message shown by the apply; it lives until the end of SetUp.
    TScriptedAnswers summary;  // the apply's message
    Click("BTN_Apply");
    ASSERT_EQ(window->Engine().MDModified.RecordCount(), 3);
  }
  void TearDown() override {
    window.reset();
    fs::remove_all(folder);
    fs::remove_all(folder + "-config");
  }

  void Click(const char* button) {
    window->findChild<QPushButton*>(button)->click();
    QApplication::processEvents();
  }
  // A new code chosen as the grid's editor would post it: the row gets its mark.
  void Choose(int productCode, const char* field, int tax) {
    db::TMemTable& products = window->Engine().MDProducts;
    // A failed ASSERT returns from Choose only; the edit is then skipped and the record count
    // checked at the end of SetUp fails.
    ASSERT_TRUE(products.Locate("PRODUCT_CODE", db::Variant(int32_t(productCode))));
    products.Edit();
    products.FieldByName(field).SetAsInteger(tax);
    products.Post();
  }
  ui::TDataGrid& Log() { return *window->findChild<ui::TDataGrid*>("GridModified"); }
  void Export(const std::string& fileName) {
    // The tax list is passed so the export can add a description column beside each tax code
    // column.
    conversion::ExportLog(Log(), window->Engine().QLkIvas, fileName);
  }

  std::string folder;
  std::unique_ptr<convtest::THostDatabase> host;
  std::unique_ptr<conversion::TPlgExecuteFRM> window;
};

TEST_P(LogExportTest, WritesTheShownRowsAndColumnsWithTaxNamesAndFullTimes) {
  ui::TDataGrid& log = Log();
  // Hidden columns, the moved column and the sort must show up in the file as the grid shows them.
  log.ColumnByField("ID")->SetVisible(false);
  const int time = log.ColumnByField("TIME_MODIFIED")->Index();
  log.Header()->moveSection(log.Header()->visualIndex(time), 0);
  log.SetSort("PRODUCT_USERCODE", Qt::DescendingOrder);
  // Keeps only A06 and A08. With the descending sort, the records are the header, then A08, then
  // A06.
  log.SetColumnFilter("PRODUCT_USERCODE", {QSet<QString>{"A06", "A08"}, QString()});
  const std::string file = folder + "/registo.csv";
  Export(file);

  const std::string bytes = ReadBytes(file);
  ASSERT_EQ(bytes.substr(0, 3), kBom);
  // In the raw bytes, the name is quoted whole and its quotes are doubled.
  EXPECT_NE(bytes.find("\"Vinho \"\"Porto\"\"; 10\nanos\""), std::string::npos);
  const std::vector<TRecord> records = ParseCsv(bytes.substr(3));
  ASSERT_EQ(records.size(), 3u);
  const TRecord header = {"Hora Modificação",
                          "Cód. Artigo",
                          "Artigo",
                          "Categoria",
                          "Sub-Categoria",
                          "Família",
                          "Sub-Família",
                          "IVA Mesa",
                          "IVA Mesa (descrição)",
                          "IVA Directo",
                          "IVA Directo (descrição)",
                          "IVA Compra",
                          "IVA Compra (descrição)",
                          "Novo IVA Mesa",
                          "Novo IVA Mesa (descrição)",
                          "Novo IVA Directo",
                          "Novo IVA Directo (descrição)",
                          "Novo IVA Compra",
                          "Novo IVA Compra (descrição)"};
  EXPECT_EQ(records[0], header);
  const TRecord& a08 = records[1];
  const TRecord& a06 = records[2];
  ASSERT_EQ(a08.size(), header.size());
  ASSERT_EQ(a06.size(), header.size());
  EXPECT_EQ(TRecord(a08.begin() + 1, a08.begin() + 3),
            (TRecord{"A08", "Vinho \"Porto\"; 10\nanos"}));
  // Fields from the sixth onward. A new code of 0 is written as 0 with an empty description.
  EXPECT_EQ(TRecord(a08.begin() + 5, a08.end()),
            (TRecord{"Bebidas", "Licores e Vinhos", "3", "Normal", "3", "Normal", "3", "Normal",
                     "0", "", "1", "Reduzida", "0", ""}));
  // A code the tax list lacks keeps its code and gets no name; 0 stands for "no new code".
  EXPECT_EQ(TRecord(a06.begin() + 1, a06.begin() + 3), (TRecord{"A06", "Taxa Desconhecida"}));
  EXPECT_EQ(TRecord(a06.begin() + 5, a06.end()),
            (TRecord{"Pastelaria", "Bolos Tradicionais de Todas as Regiões", "9", "", "9", "", "9",
                     "", "0", "", "0", "", "4", "Isenta"}));

  // The whole date and time of the apply, to the second.
  const QRegularExpression dateTime(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d$)");
  for (const TRecord* record : {&a08, &a06}) {
    const QString text = QString::fromStdString(record->front());
    ASSERT_TRUE(dateTime.match(text).hasMatch()) << record->front();
    const QDateTime applied = QDateTime::fromString(text, "dd/MM/yyyy HH:mm:ss");
    // Within ten minutes of now, which also shows that the date was not read with day and month
    // swapped.
    EXPECT_LE(std::abs(applied.secsTo(QDateTime::currentDateTime())), 600) << record->front();
  }
}

TEST_P(LogExportTest, UnwritablePlacesGiveTheErrorAndLeaveNoFile) {
  std::ofstream(folder + "/plain.txt") << "a file, not a folder";
  fs::create_directory(folder + "/registo.csv");
  // No folder, a file where the folder should be, a folder where the file should be.
  std::vector<std::string> targets = {folder + "/missing/registo.csv",
                                      folder + "/plain.txt/registo.csv", folder + "/registo.csv"};
  // Only checked for other users, since root can write into a 0555 folder.
  if (geteuid() != 0) {  // root writes into read-only folders
    fs::create_directory(folder + "/readonly");
    chmod((folder + "/readonly").c_str(), 0555);
    targets.push_back(folder + "/readonly/registo.csv");
  }
  const std::set<std::string> entries = Entries(folder);
  for (const std::string& target : targets) {
    try {
      Export(target);
      ADD_FAILURE() << "no error for " << target;
    } catch (const conversion::ELogExportError& error) {
      EXPECT_EQ(error.FileName(), target);
      const std::string opening = "Não foi possível gravar o ficheiro \"" + target + "\".\r\n";
      // rfind from position 0 returning 0 means the message begins with the opening line.
      EXPECT_EQ(std::string(error.what()).rfind(opening, 0), 0u) << error.what();
    }
    // The listing must match the one taken before any attempt: no partial or spare file left
    // behind.
    EXPECT_EQ(Entries(folder), entries) << target;
  }
  // The folder that stood in the target's place is still there and still empty.
  EXPECT_TRUE(fs::is_directory(folder + "/registo.csv"));
  EXPECT_TRUE(fs::is_empty(folder + "/registo.csv"));
  EXPECT_EQ(ReadBytes(folder + "/plain.txt"), "a file, not a folder");
  if (geteuid() != 0) {
    EXPECT_TRUE(fs::is_empty(folder + "/readonly"));
  }
}

TEST_P(LogExportTest, AFailedWriteKeepsTheEarlierFileAndASuccessfulOneReplacesIt) {
  const std::string file = folder + "/registo.csv";
  std::ofstream(file) << "earlier export";
  {
    // Scoped, so the limit of 64 bytes is lifted before the successful export below.
    TFileSizeLimit limit(64);
    EXPECT_THROW(Export(file), conversion::ELogExportError);
  }
  // The failed export must leave the earlier file's contents untouched.
  EXPECT_EQ(ReadBytes(file), "earlier export");
  EXPECT_EQ(Entries(folder), std::set<std::string>{"registo.csv"});

  Export(file);
  const std::string bytes = ReadBytes(file);
  EXPECT_EQ(bytes.substr(0, 3), kBom);
  // No filter this time: one header and the three applied records.
  EXPECT_EQ(ParseCsv(bytes.substr(3)).size(), 4u);
  EXPECT_EQ(Entries(folder), std::set<std::string>{"registo.csv"});
}

INSTANTIATE_TEST_SUITE_P(RealDrivers, LogExportTest,
                         testing::Values(testdb::Kind::SQLite, testdb::Kind::PostgreSQL),
                         [](const auto& info) {
                           return std::string(testdb::KindName(info.param));
                         });

// Values the log does not hold today, through a grid of the same kind over a table of its own.
TEST(LogExportValues, NumbersTakeADecimalCommaAndDatesAndTimesTheirOwnForms) {
  // The format setting is set to '.', so the decimal commas in the expected text must come from
  // the export itself.
  db::FormatSettings().DecimalSeparator = '.';
  db::TMemTable taxes, table;
  taxes.AddField("CODE", db::ftInteger);
  taxes.AddField("NAME", db::ftString, 40);
  taxes.Open();
  taxes.Append();
  taxes.FieldByName("CODE").SetAsInteger(7);
  taxes.FieldByName("NAME").SetAsString("Taxa; \"sete\"");
  taxes.Post();
  const std::pair<const char*, db::TFieldType> fields[] = {
      {"PRICE", db::ftFloat}, {"AMOUNT", db::ftCurrency}, {"COUNT", db::ftInteger},
      {"DAY", db::ftDate},    {"AT", db::ftTime},         {"WHEN", db::ftDateTime},
      {"TAX", db::ftInteger}};
  // Each column is labelled with its field name, so the header line reads as the field names.
  for (const auto& [name, type] : fields) table.AddField(name, type).SetDisplayLabel(name);
  table.Open();
  table.Append();
  table.FieldByName("PRICE").SetAsFloat(-1234.5);
  // The expected text shows this value exported as 12,3456.
  table.FieldByName("AMOUNT").SetAsCurrency(db::TCurrency{123456});
  table.FieldByName("COUNT").SetAsInteger(1000000);
  table.FieldByName("DAY").SetAsDateTime(db::EncodeDate(2024, 1, 5));
  table.FieldByName("AT").SetAsDateTime(db::EncodeTime(7, 8, 9, 0));
  table.FieldByName("WHEN").SetAsDateTime(db::EncodeDate(2024, 12, 31) +
                                          db::EncodeTime(23, 59, 58, 0));
  table.FieldByName("TAX").SetAsInteger(7);
  table.Post();
  // A second record with no values set: each of the 8 fields in the file (7 columns plus the
  // description) is empty.
  table.Append();
  table.Post();

  db::TDataSource taxSource(&taxes), source(&table);
  auto grid = std::make_unique<ui::TDataGrid>();
  grid->SetDataSource(&source);
  for (const auto& [name, type] : fields) grid->AddColumn(name, name);
  // A column with a lookup gets an extra "(descrição)" column. Its name holds a semicolon and
  // quotes, so it is quoted with the quotes doubled.
  grid->ColumnByField("TAX")->SetLookup(&taxSource, "CODE", "NAME");
  const std::string file = testdb::TempDir() + "/" + testdb::UniqueName("values") + ".csv";
  conversion::ExportLog(*grid, taxes, file);
  EXPECT_EQ(ReadBytes(file), kBom +
                                 "PRICE;AMOUNT;COUNT;DAY;AT;WHEN;TAX;TAX (descrição)\r\n"
                                 "-1234,5;12,3456;1000000;05/01/2024;07:08:09;31/12/2024 23:59:58;"
                                 "7;\"Taxa; \"\"sete\"\"\"\r\n"
                                 ";;;;;;;\r\n");
  fs::remove(file);
}

// How a spreadsheet takes a cell it opens: a number, a formula it runs, or text. A cell that
// starts with "=", "+", "-" or "@" (a tab or carriage return first counts the same) is a
// formula unless it reads as a number; an apostrophe first marks text.
enum class TCellKind { Number, Formula, Text };
// The number test comes first, so "-2,5" counts as a number, not as a formula, despite its leading
// '-'.
TCellKind SpreadsheetCell(const std::string& cell) {
  bool number = false;
  // Replacing commas first makes decimal-comma numbers parse, as in "-2,5", which parses as -2.5.
  QString::fromStdString(cell).replace(',', '.').toDouble(&number);
  if (number) return TCellKind::Number;
  if (!cell.empty() && std::string("=+-@\t\r").find(cell.front()) != std::string::npos)
    return TCellKind::Formula;
  return TCellKind::Text;
}

// Product and tax names that a spreadsheet would run open as text; numbers stay numbers.
TEST(LogExportValues, TextThatLooksLikeAFormulaOpensAsText) {
  const std::string names[] = {"=HYPERLINK(\"http://x\";\"Pão\")",
                               "+351 Sumo",
                               "-10% Bolo",
                               "@SUM(A1:A9)",
                               "\t=1+1",
                               "\r=1+1",
                               "Vinho =2+3",
                               "'Aspas'"};
  // The tax name "=1+1" checks that lookup descriptions get the same handling as product names.
  db::TMemTable taxes, table;
  taxes.AddField("CODE", db::ftInteger);
  taxes.AddField("NAME", db::ftString, 40);
  taxes.Open();
  taxes.Append();
  taxes.FieldByName("CODE").SetAsInteger(1);
  taxes.FieldByName("NAME").SetAsString("=1+1");
  taxes.Post();
  table.AddField("NAME", db::ftString, 40).SetDisplayLabel("Artigo");
  table.AddField("PRICE", db::ftFloat).SetDisplayLabel("Preço");
  table.AddField("TAX", db::ftInteger).SetDisplayLabel("IVA");
  table.Open();
  for (const std::string& name : names) {
    table.Append();
    table.FieldByName("NAME").SetAsString(name);
    // Every row has the price -2.5, which must stay a plain number in the file.
    table.FieldByName("PRICE").SetAsFloat(-2.5);
    table.FieldByName("TAX").SetAsInteger(1);
    table.Post();
  }
  db::TDataSource taxSource(&taxes), source(&table);
  auto grid = std::make_unique<ui::TDataGrid>();
  grid->SetDataSource(&source);
  for (const char* field : {"NAME", "PRICE", "TAX"}) grid->AddColumn(field, field);
  grid->ColumnByField("TAX")->SetLookup(&taxSource, "CODE", "NAME");
  const std::string file = testdb::TempDir() + "/" + testdb::UniqueName("formulas") + ".csv";
  conversion::ExportLog(*grid, taxes, file);
  const std::vector<TRecord> records = ParseCsv(ReadBytes(file).substr(kBom.size()));
  fs::remove(file);

  // The header plus one record for each name.
  ASSERT_EQ(records.size(), std::size(names) + 1);
  for (size_t i = 0; i < std::size(names); ++i) {
    const std::string& name = names[i];
    SCOPED_TRACE(name);
    const TRecord& record = records[i + 1];
    ASSERT_EQ(record.size(), 4u);
    for (const std::string& cell : record)
      EXPECT_NE(SpreadsheetCell(cell), TCellKind::Formula) << cell;
    const bool formula = std::string("=+-@\t\r").find(name.front()) != std::string::npos;
    // Names whose first character is one of = + - @ tab CR gain a leading apostrophe. "Vinho =2+3"
    // and "'Aspas'" do not start with one of these, so they are written as given.
    EXPECT_EQ(record[0], formula ? "'" + name : name);
    EXPECT_EQ(record[1], "-2,5");
    EXPECT_EQ(SpreadsheetCell(record[1]), TCellKind::Number);
    EXPECT_EQ(record[2], "1");
    // The tax code stays "1", while its description "=1+1" gains the apostrophe.
    EXPECT_EQ(record[3], "'=1+1");
  }
}

}  // namespace
