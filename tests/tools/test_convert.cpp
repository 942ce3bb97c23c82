// morvel-convert as a scheduled job runs it: plans applied in one transaction or not at all,
// dry runs that write nothing, refusals that list every faulty row, records and reverts; on
// both real databases, judged from a second connection.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/ConversionFixture.h"
#include "tests/support/HostDatabase.h"
#include "tests/tools/RunProgram.h"

using toolstest::RunProgram;
using toolstest::TProgramRun;

namespace {

const char kPlanHeader[] = "\xEF\xBB\xBF" "Cód. Artigo;Novo IVA Mesa;Novo IVA Directo;Novo IVA Compra\r\n";
// Four products moved to other rates, on every tax.
const char kPlan[] = "A01;3;;\r\nA02;3;1;\r\nA03;1;;3\r\nA08;2;;\r\n";

// Each parameter, a database kind, gets a host database freshly built from the same SQL fixture
// and a directory of its own holding params.txt, plan.csv and the records folder.
class ConvertCommand : public testing::TestWithParam<testdb::Kind> {
 protected:
  void SetUp() override {
    // The host is rebuilt in each test, so every test starts from the fixture's tables whatever
    // the one before wrote.
    host = std::make_unique<convtest::THostDatabase>(GetParam(), "tests/conversion/host_fixture.sql");
    dir = testdb::TempDir() + "/" + testdb::UniqueName("convert");
    std::filesystem::create_directories(dir);
    // The program reads its connection from this file, one parameter per line, through
    // --params-file.
    std::ofstream params(dir + "/params.txt");
    for (const std::string& line : host->Params()) params << line << "\n";
  }
  // Removing the directory also removes every plan and record the test wrote.
  void TearDown() override { std::filesystem::remove_all(dir); }

  // The fixed options come first and the test's own arguments after them; an empty records
  // argument means the fixture's Records() folder, and the revert test passes a folder that cannot
  // be created.
  TProgramRun Convert(std::vector<std::string> arguments, const std::string& records = "") {
    std::vector<std::string> command = {MORVEL_CONVERT, "--params-file", dir + "/params.txt",
                                        "--record-dir", records.empty() ? Records() : records};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProgram(command);
  }
  std::string Plan(const std::string& rows) {
    const std::string path = dir + "/plan.csv";
    // Binary mode keeps the CRLF row ends byte for byte; each call overwrites the same plan.csv.
    std::ofstream(path, std::ios::binary) << kPlanHeader << rows;
    return path;
  }
  std::string Records() const { return dir + "/records"; }
  // A run that never creates the records folder counts as zero, the same as an empty folder, which
  // is how the tests show that nothing was recorded.
  size_t RecordCount() const {
    if (!std::filesystem::exists(Records())) return 0;
    return size_t(std::distance(std::filesystem::directory_iterator(Records()), {}));
  }
  // The record the run named.
  static std::string RecordOf(const TProgramRun& run) {
    // The path runs from just after the 9 characters of "Registo: " up to the next newline, so
    // "Registo: /t/r1\n" gives "/t/r1"; without that text the result is empty and the exists check
    // fails.
    const size_t at = run.Out.find("Registo: ");
    if (at == std::string::npos) return "";
    return run.Out.substr(at + 9, run.Out.find('\n', at) - at - 9);
  }

  std::unique_ptr<convtest::THostDatabase> host;
  std::string dir;
};

// The program's result is compared with a second database that the engine converts directly with
// the same choices, so the command must reach exactly the engine's end state.
TEST_P(ConvertCommand, APlanGivesTheEndStateOfTheSameChoicesInTheEngineAndARecord) {
  const TProgramRun run = Convert({"--plan", Plan(kPlan)});
  ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
  EXPECT_NE(run.Out.find("Foram aplicados 4 artigos."), std::string::npos) << run.Out;
  EXPECT_TRUE(std::filesystem::exists(RecordOf(run))) << run.Out;

  // Built from the same fixture, so both databases start equal and any difference in the end comes
  // from the conversion.
  convtest::THostDatabase other(GetParam(), "tests/conversion/host_fixture.sql");
  {
    conversion::TConversion engine;
    engine.SetRecordFolder("");
    engine.Database.SetParams(other.Params());
    engine.Database.SetConnected(true);
    engine.LoadProducts();
    // Each row is a product code and then the table, direct and purchase rates, matching kPlan row
    // by row with an empty column written as 0.
    const int choices[][4] = {{1, 3, 0, 0}, {2, 3, 1, 0}, {3, 1, 0, 3}, {8, 2, 0, 0}};
    for (const auto& choice : choices) {
      ASSERT_TRUE(engine.MDProducts.Locate("PRODUCT_CODE", db::Variant(choice[0])));
      engine.MDProducts.Edit();
      const char* fields[] = {"NEW_TABLE_TAX", "NEW_DIRECT_TAX", "NEW_PURCHASE_TAX"};
      // A zero leaves that field as it was loaded, just as an empty column in the plan does.
      for (int i = 0; i < 3; ++i)
        if (choice[i + 1]) engine.MDProducts.FieldByName(fields[i]).SetAsInteger(choice[i + 1]);
      engine.MDProducts.Post();
    }
    // The comparison below needs the changes applied and then committed, since the tables are read
    // through another connection.
    engine.ApplyConversion();
    engine.CommitChanges();
  }
  // The table text of the host changed by the command must equal the engine's.
  EXPECT_EQ(host->TablesText(), other.TablesText());
}

TEST_P(ConvertCommand, ADryRunPrintsThePricesAndWritesNothingAtAll) {
  const std::string before = host->TablesText();
  // For SQLite the second parameter's value after '=' is taken as the database file, and its bytes
  // are checked as well, so a write that leaves the table text unchanged still shows; PostgreSQL
  // is judged by its tables alone.
  const std::string file = host->Kind() == testdb::Kind::SQLite
                               ? host->Params()[1].substr(host->Params()[1].find('=') + 1)
                               : "";
  const std::string bytes = file.empty() ? "" : toolstest::ReadWholeFile(file);
  const TProgramRun run = Convert({"--plan", Plan(kPlan), "--dry-run"});
  ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
  // A dry run reports what it would apply, not the "Foram aplicados" line of a real run.
  EXPECT_NE(run.Out.find("Artigos a aplicar: 4."), std::string::npos) << run.Out;
  // Water from 13 % to 23 % on the mainland: 100 without tax becomes 91,8699, 113 with tax stays.
  EXPECT_NE(run.Out.find("A01 - Água Mineral;1;100,0000;91,8699;113,00;113,00"),
            std::string::npos)
      << run.Out;
  EXPECT_EQ(host->TablesText(), before);
  if (!file.empty()) {
    EXPECT_EQ(toolstest::ReadWholeFile(file), bytes);
  }
  // A dry run also leaves no record behind.
  EXPECT_EQ(RecordCount(), 0u);
}

TEST_P(ConvertCommand, ARefusedPlanListsEveryFaultyRowAndWritesNothing) {
  const std::string before = host->TablesText();
  const TProgramRun run = Convert({"--plan", Plan("A01;3;;\r\nZ99;3;;\r\nA04;3;;\r\nA02;77;;\r\n")});
  // A refused plan ends with status 1, which is kept apart from the usage errors' status 2.
  EXPECT_EQ(run.Status, 1) << run.Out << run.Err;
  for (const char* line : {"Linha 3: Z99", "Linha 4: A04", "Linha 5: A02"})
    EXPECT_NE(run.Err.find(line), std::string::npos) << line << "\n" << run.Err;
  // The valid row must not be listed among the faults.
  EXPECT_EQ(run.Err.find("Linha 2"), std::string::npos) << run.Err;
  EXPECT_EQ(host->TablesText(), before);
  EXPECT_EQ(RecordCount(), 0u);
}

TEST_P(ConvertCommand, AProductRefusedOnTheWayLeavesEveryOtherUnwritten) {
  // Tax 6 exists with a value of 150 in regions 1 to 3, so the plan can name it, and the refusal
  // of A02 comes from the conversion itself.
  host->Exec("INSERT INTO tax (code, description) VALUES (6, 'Errada')");
  host->Exec("INSERT INTO fiscalregion_tax (tax_code, fiscalregion_code, taxvalue) VALUES "
             "(6, 1, 150), (6, 2, 150), (6, 3, 150)");
  // Taken after the inserts, so tax 6 counts as part of the state that must survive.
  const std::string before = host->TablesText();
  // A01 comes before the refused A02, so the checks show that its change is also left unwritten.
  const TProgramRun run = Convert({"--plan", Plan("A01;3;;\r\nA02;6;;\r\n")});
  EXPECT_EQ(run.Status, 1) << run.Out << run.Err;
  EXPECT_NE(run.Err.find("A02"), std::string::npos) << run.Err;
  EXPECT_NE(run.Err.find("Nada foi escrito"), std::string::npos) << run.Err;
  EXPECT_EQ(host->TablesText(), before);
  EXPECT_EQ(RecordCount(), 0u);
}

// The conversion is recorded first; the revert then reads that record back and must restore the
// starting tables.
TEST_P(ConvertCommand, ARevertGivesTheDatabaseBackAndARecordThatCannotBeWrittenIsSaid) {
  const std::string original = host->TablesText();
  const TProgramRun run = Convert({"--plan", Plan(kPlan)});
  ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
  const std::string record = RecordOf(run);
  // Records go under a plain file: none can be written; the revert stands all the same.
  std::ofstream(dir + "/file") << "x";
  // The revert reads the record kept from the first run; only the new record has nowhere to go.
  const TProgramRun revert = Convert({"--revert", record}, dir + "/file/records");
  ASSERT_EQ(revert.Status, 0) << revert.Out << revert.Err;
  EXPECT_NE(revert.Out.find("Preços repostos exactamente como estavam: "), std::string::npos)
      << revert.Out;
  // The record failure is reported on stderr, yet the status stays 0 because the revert itself
  // went through.
  EXPECT_NE(revert.Err.find("A conversão ficou gravada, mas"), std::string::npos) << revert.Err;
  EXPECT_EQ(host->TablesText(), original);
}

// Each argument set is wrong in a different way: no connection, no plan or revert, a plan together
// with a revert, and a --keep value the program rejects.
TEST(ConvertCommandLine, UsageErrorsAreRefusedWithStatusTwo) {
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--plan", "p.csv"},
                                             {"--param", "DSN=x"},
                                             {"--param", "DSN=x", "--plan", "p", "--revert", "r"},
                                             {"--param", "DSN=x", "--plan", "p", "--keep", "all"}}) {
    std::vector<std::string> command = {MORVEL_CONVERT};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const TProgramRun run = RunProgram(command);
    // The last argument is printed with a failure so the reader can tell which case broke.
    EXPECT_EQ(run.Status, 2) << arguments.back() << run.Err;
    EXPECT_NE(run.Err.find("usage: "), std::string::npos);
  }
}

// Every ConvertCommand test runs once on SQLite and once on PostgreSQL, with names given by
// convtest::DatabaseName.
INSTANTIATE_TEST_SUITE_P(RealDrivers, ConvertCommand,
                         testing::Values(testdb::Kind::SQLite, testdb::Kind::PostgreSQL),
                         convtest::DatabaseName);

}  // namespace
