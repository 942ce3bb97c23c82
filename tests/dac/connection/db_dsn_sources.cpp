// Connecting by a data source registered in odbc.ini instead of a driver line: the database's
// kind comes from the driver the driver manager has registered for the data source. Each test
// writes an odbc.ini of its own and points ODBCINI at it (the driver manager reads that file
// at every lookup and connect); the machine's data sources are never used.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "dac/connection/DACDatabase.h"
#include "tests/support/DacSupport.h"
#include "toolkit/db/DBTypes.h"
#include "toolkit/db/TextUtils.h"

using namespace dac;
using dactest::RealDatabaseTest;

namespace {

const char kUnknownDriver[] = "Acme Data Driver";

class DataSourceTest : public RealDatabaseTest {
 protected:
  void SetUp() override {
    if (const char* previous = std::getenv("ODBCINI")) previousIni_ = previous;
    hadIni_ = std::getenv("ODBCINI") != nullptr;
    iniFile_ = testdb::TempDir() + "/" + testdb::UniqueName("odbc") + ".ini";
    dataSource_ = testdb::UniqueName("loja");
    otherSource_ = testdb::UniqueName("outra");
    WriteIni(SectionFor(dataSource_) + "[" + otherSource_ + "]\nDriver=" + kUnknownDriver + "\n");
    setenv("ODBCINI", iniFile_.c_str(), 1);
  }

  void TearDown() override {
    if (hadIni_)
      setenv("ODBCINI", previousIni_.c_str(), 1);
    else
      unsetenv("ODBCINI");
    std::filesystem::remove(iniFile_);
    for (const std::string& file : databaseFiles_) std::filesystem::remove(file);
  }

  // The data source's section, built from the parameters the other tests connect with; its
  // Driver entry names the registered driver unless driverEntry is given.
  std::string SectionFor(const std::string& name, std::string driverEntry = "") {
    const std::vector<std::string> params = Params();
    std::string section = "[" + name + "]\n";
    if (driverEntry.empty()) driverEntry = RegisteredDriver();
    if (IsPostgres()) {
      return section + "Driver=" + driverEntry + "\nServername=" + LookupParam(params, "Server") +
             "\nPort=" + LookupParam(params, "Port") +
             "\nDatabase=" + LookupParam(params, "Database") + "\n";
    }
    databaseFiles_.push_back(LookupParam(params, "Database"));
    return section + "Driver=" + driverEntry + "\nDatabase=" + databaseFiles_.back() + "\n";
  }

  std::string RegisteredDriver() const { return IsPostgres() ? "PostgreSQL Unicode" : "SQLite3"; }

  void WriteIni(const std::string& text, std::ios::openmode mode = std::ios::trunc) {
    std::ofstream file(iniFile_, std::ios::out | mode);
    file << text;
    ASSERT_TRUE(file.good()) << iniFile_;
  }

  // DSN plus the login the server asks for; no Driver line.
  std::vector<std::string> DataSourceParams(const std::string& name) const {
    std::vector<std::string> params{"DSN=" + name};
    if (IsPostgres()) {
      const std::vector<std::string> server = Params();
      params.push_back("UID=" + LookupParam(server, "UID"));
      params.push_back("PWD=" + LookupParam(server, "PWD"));
    }
    return params;
  }

  TDBMSKind ExpectedKind() const { return IsPostgres() ? dbmsPostgreSQL : dbmsSQLite; }

  std::string iniFile_, dataSource_, otherSource_, previousIni_;
  std::vector<std::string> databaseFiles_;
  bool hadIni_ = false;
};

TEST_P(DataSourceTest, ConnectsByDataSourceNameAndRunsAQuery) {
  for (const std::string& name : {dataSource_, db::Utf8UpperCase(dataSource_)}) {
    SCOPED_TRACE(name);
    TDACDatabase database;
    database.SetLoginPrompt(false);
    database.SetParams(DataSourceParams(name));
    EXPECT_EQ(database.DBMSKind(), ExpectedKind());
    database.Open();
    ASSERT_TRUE(database.Connected());
    EXPECT_EQ(CurrentDriverKind(), IsPostgres() ? dkPostgreSQL : dkSQLite);
    EXPECT_EQ(dactest::QueryScalar(database, "SELECT 6*7"), "42");
    // The data source's own entries were used: its database, not some default one.
    if (IsPostgres())
      EXPECT_EQ(dactest::QueryScalar(database, "SELECT current_database()"),
                LookupParam(Params(), "Database"));
    else
      EXPECT_TRUE(std::filesystem::exists(databaseFiles_.front()));
    database.Close();
    // The completed parameters still name the data source, and connect again by it.
    EXPECT_TRUE(LookupParam(database.Params(), "Driver").empty());
    EXPECT_EQ(database.DBMSKind(), ExpectedKind());
    database.Open();
    EXPECT_TRUE(database.Connected());
  }
}

TEST_P(DataSourceTest, UnknownDataSourcesAreRefusedBeforeConnecting) {
  struct Case {
    const char* what;
    std::vector<std::string> params;
  };
  const Case cases[] = {
      {"not registered", {"DSN=" + testdb::UniqueName("nosuch")}},
      {"registered for an unknown driver", {"DSN=" + otherSource_}},
      {"empty name", {"DSN= "}},
      // A Driver line decides alone, as before.
      {"unknown driver line beside a known source",
       {std::string("Driver=") + kUnknownDriver, "DSN=" + dataSource_}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDACDatabase database;
    database.SetLoginPrompt(false);
    database.SetParams(c.params);
    EXPECT_EQ(database.DBMSKind(), dbmsUnknown);
    try {
      database.Open();
      ADD_FAILURE() << "connected";
    } catch (const db::EDatabaseError& error) {
      ADD_FAILURE() << "a database error instead of the general one: " << error.what();
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "Unspecified odbc driver.");
    }
    EXPECT_FALSE(database.Connected());
    EXPECT_EQ(database.Params(), c.params);
  }
}

// odbcinst accepts a driver's file path instead of its registered name.
TEST_P(DataSourceTest, DriverEntryMayBeTheDriversFilePath) {
  const std::string file = testdb::RegisteredDriverFile(RegisteredDriver());
  ASSERT_EQ(file.rfind('/', 0), 0u)
      << "no driver file found for " << RegisteredDriver() << ": " << file;
  const std::string name = testdb::UniqueName("ficheiro");
  WriteIni(SectionFor(name, file), std::ios::app);
  TDACDatabase database;
  database.SetLoginPrompt(false);
  database.SetParams(DataSourceParams(name));
  EXPECT_EQ(database.DBMSKind(), ExpectedKind());
  database.Open();
  EXPECT_EQ(CurrentDriverKind(), IsPostgres() ? dkPostgreSQL : dkSQLite);
  EXPECT_EQ(dactest::QueryScalar(database, "SELECT 6*7"), "42");
}

// The registration is read when the kind is asked for, not once per process.
TEST_P(DataSourceTest, DataSourceRegisteredLaterIsFound) {
  std::string later = testdb::UniqueName("depois");
  TDACDatabase database;
  database.SetLoginPrompt(false);
  database.SetParams(DataSourceParams(later));
  EXPECT_EQ(database.DBMSKind(), dbmsUnknown);
  WriteIni(SectionFor(later), std::ios::app);
  EXPECT_EQ(database.DBMSKind(), ExpectedKind());
  database.Open();
  EXPECT_EQ(dactest::QueryScalar(database, "SELECT 6*7"), "42");
}

INSTANTIATE_FOR_BOTH_DATABASES(DataSourceTest);

}  // namespace
