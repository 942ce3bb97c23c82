// The module's entry points, called as a host calls them: through dlopen and dlsym.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "plugin/UPluginCommon.h"
#include "settings/VersionText.h"
#include "tests/plugin/MessageBoxAnswerer.h"
#include "tests/support/SqliteLockHolder.h"
#include "tests/support/TestDatabases.h"

namespace {

class PluginModule : public testing::Test {
 protected:
  // Runs once for the whole suite, so every test shares one loaded module and one application
  // object. QApplication keeps references to argc and argv, which is why they are statics that
  // outlive it; the instance() check avoids making a second application when one already exists.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "plugin_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    // RTLD_NOW resolves every undefined symbol at load time, so a module that lacks a symbol fails
    // here with dlerror's text rather than at a later call. RTLD_LOCAL keeps the module's symbols
    // out of the global namespace.
    module_ = dlopen(MORVEL_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module_, nullptr) << dlerror();
    // A missing export leaves its pointer null; the first test checks each of the three.
    getInfo_ = reinterpret_cast<TPluginGetInfoProc>(dlsym(module_, "Plugin_GetInfo"));
    execute_ = reinterpret_cast<TPluginExecuteProc>(dlsym(module_, "Plugin_Execute"));
    runInBackground_ =
        reinterpret_cast<TPluginRunInBackgroundProc>(dlsym(module_, "Plugin_RunInBackground"));
  }

  // Builds the record the way a host passes it. It is value-initialised, so every field not set
  // here is zero. ConnectionParams points into params, which stays alive for the whole call.
  int32_t Execute(int32_t action, int32_t site, const std::string& params) {
    TPluginExecParams record{};
    record.Action = action;
    record.SiteCode = site;
    record.ConnectionParams = params.c_str();
    return execute_(&record);
  }

  static inline void* module_ = nullptr;
  static inline TPluginGetInfoProc getInfo_ = nullptr;
  static inline TPluginExecuteProc execute_ = nullptr;
  static inline TPluginRunInBackgroundProc runInBackground_ = nullptr;
};

TEST_F(PluginModule, ExportsExactlyTheThreeEntryPoints) {
  ASSERT_NE(getInfo_, nullptr);
  ASSERT_NE(execute_, nullptr);
  ASSERT_NE(runInBackground_, nullptr);
  // Apart from the three entry points, LoadResString must not be visible from outside, neither
  // under its C name nor under its C++ mangled name.
  EXPECT_EQ(dlsym(module_, "LoadResString"), nullptr);
  EXPECT_EQ(dlsym(module_, "_Z13LoadResStringPK13TResStringRec"), nullptr);
}

TEST_F(PluginModule, GetInfoTwiceWritesIdenticalRecordsWithStablePointers) {
  TPluginInfo first, second;
  // The two records get different fill bytes, so any byte the call leaves unwritten, padding
  // included, keeps its fill and makes the memcmp below fail. The memcmp also compares the string
  // pointers, so both calls must hand out the same addresses.
  std::memset(&first, 0xAB, sizeof first);
  std::memset(&second, 0xCD, sizeof second);
  TPluginInfo* pointer = &first;
  EXPECT_EQ(getInfo_(&pointer), 0);
  pointer = &second;
  EXPECT_EQ(getInfo_(&pointer), 0);
  EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
  EXPECT_STREQ(first.PluginCode, "PLG_MORVEL");
  EXPECT_STREQ(first.DisplayTitle, "Morvel");
  // Copies: the packed fields are not aligned for a reference.
  int32_t number = first.Number, extra1 = first.Extra1, extra2 = first.Extra2;
  uint8_t extraFlag = first.ExtraFlag;
  EXPECT_EQ(number, 4800);
  EXPECT_EQ(extra1, 0);
  EXPECT_EQ(extraFlag, 0);
  EXPECT_EQ(extra2, 0);
}

TEST_F(PluginModule, GetInfoRestoresACodeTheHostOverwrote) {
  TPluginInfo info{};
  TPluginInfo* pointer = &info;
  getInfo_(&pointer);
  // Writes ten characters, the length of PLG_MORVEL, through the pointer the module handed out, so
  // it stays inside that buffer. The next call must write the code back.
  std::strcpy(const_cast<char*>(info.PluginCode), "XXXXXXXXXX");
  getInfo_(&pointer);
  EXPECT_STREQ(info.PluginCode, "PLG_MORVEL");
}

TEST_F(PluginModule, CarriesTheProjectVersion) {
  // The version text read from the built module file must equal the version the build passes in.
  EXPECT_EQ(settings::GetVersionText(MORVEL_PLUGIN_PATH), MORVEL_PROJECT_VERSION);
}

TEST_F(PluginModule, RunInBackgroundAnswersZero) { EXPECT_EQ(runInBackground_(), 0); }

// One row of the refusal table. The name becomes the test's name, action and site go into the
// record, and message is the only text expected on screen.
struct RefusalCase {
  const char* name;
  int32_t action;
  int32_t site;
  const char* message;
};

class PluginRefusal : public PluginModule, public testing::WithParamInterface<RefusalCase> {};

TEST_P(PluginRefusal, ShowsItsMessageAndTouchesNoDatabase) {
  const RefusalCase& c = GetParam();
  // A fresh, empty folder. SQLite creates a database file when it opens one, so a file appearing
  // here would mean a connection was tried.
  std::string folder = testdb::TempDir() + "/" + testdb::UniqueName("refusal");
  std::string file = folder + "/never.db";
  std::filesystem::create_directories(folder);
  MessageBoxAnswerer answerer;
  EXPECT_EQ(Execute(c.action, c.site, testdb::JoinLines(testdb::SqliteParams(file))), 0);
  // Exactly one box: the refusal is the whole run.
  ASSERT_EQ(answerer.Shown().size(), 1u);
  const ShownMessage& shown = answerer.Shown()[0];
  EXPECT_EQ(shown.text.toStdString(), c.message);
  EXPECT_EQ(shown.caption.toStdString(), "Atenção");
  EXPECT_EQ(shown.icon, QMessageBox::Information);
  EXPECT_FALSE(std::filesystem::exists(file)) << "the database was opened";
}

const char* kHeadquarters = "Este plugin só pode ser executado na Sede!";
const char* kUnsupported = "Este plugin não suporta este tipo de acção!";

// Any non-zero site, negative included, refuses with the headquarters message whatever the action.
// On site 0, action 2 has its own message and actions 1, 3 and -1 are unsupported. Action 0 on
// site 0 goes on to the database, which the tests below use.
INSTANTIATE_TEST_SUITE_P(
    Table, PluginRefusal,
    testing::Values(RefusalCase{"SiteRun", 0, 5, kHeadquarters},
                    RefusalCase{"SiteConfigure", 2, 5, kHeadquarters},
                    RefusalCase{"NegativeSiteUnknownAction", 7, -1, kHeadquarters},
                    RefusalCase{"Configure", 2, 0,
                                "Este plugin não possui opções de configuração!"},
                    RefusalCase{"ActionOne", 1, 0, kUnsupported},
                    RefusalCase{"ActionThree", 3, 0, kUnsupported},
                    RefusalCase{"ActionMinusOne", -1, 0, kUnsupported}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PluginModule, UnreachableDatabaseShowsTheConnectionMessageAndReturnsCancel) {
  std::vector<std::string> params = testdb::PostgresParams();
  // The third line of the Postgres parameters becomes port 1, so the connection cannot be made.
  params[2] = "Port=1";
  MessageBoxAnswerer answerer;
  // 2 is the cancel result the test's name speaks of; the refusals above return 0.
  EXPECT_EQ(Execute(0, 0, testdb::JoinLines(params)), 2);
  ASSERT_GE(answerer.Shown().size(), 1u);
  const ShownMessage& shown = answerer.Shown()[0];
  EXPECT_EQ(shown.text.toStdString(), "Ocorreu um erro na abertura da base de dados!");
  EXPECT_EQ(shown.caption.toStdString(), "Atenção");
  EXPECT_EQ(shown.icon, QMessageBox::Warning);
  // A plain connection failure shows the bare message, with no informative or detailed text,
  // unlike the locked-file case below.
  EXPECT_TRUE(shown.stayOnTop);
  EXPECT_TRUE(shown.informativeText.isEmpty());
  EXPECT_TRUE(shown.detailedText.isEmpty());
  // The window opens unconnected all the same; its close box ends the run.
  EXPECT_EQ(answerer.WindowsClosed(), 1);
}

TEST_F(PluginModule, EmptyOrGarbageParamsEndInTheConnectionMessage) {
  // Three inputs that never give a connection: nothing at all, bytes that form no key lines, and
  // an SQLite file in a folder that does not exist.
  for (const std::string& params : {std::string(), std::string("garbage\n\x01\x02"),
                                    std::string("Driver=SQLite3\nDatabase=/no/such/dir/x.db")}) {
    MessageBoxAnswerer answerer;
    EXPECT_EQ(Execute(0, 0, params), 2);
    ASSERT_GE(answerer.Shown().size(), 1u);
    EXPECT_EQ(answerer.Shown()[0].text.toStdString(),
              "Ocorreu um erro na abertura da base de dados!");
  }
}

// Another program holds the database file: the run gives up within a bound, far below the
// driver's own 100 s, and the connection message says why, with the driver's words behind it.
TEST_F(PluginModule, DatabaseAnotherProgramHoldsIsToldAsInUse) {
  const std::string file = testdb::TempDir() + "/" + testdb::UniqueName("held") + ".db";
  // The holder creates the file with one table and keeps an exclusive transaction open while it
  // lives, so the plugin's open runs into SQLite's lock.
  testdb::TSqliteLockHolder holder(file, "CREATE TABLE tax (code INTEGER); BEGIN EXCLUSIVE;");
  MessageBoxAnswerer answerer;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Execute(0, 0, testdb::JoinLines(testdb::SqliteParams(file))), 2);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  ASSERT_GE(answerer.Shown().size(), 1u);
  const ShownMessage& shown = answerer.Shown()[0];
  EXPECT_EQ(shown.text.toStdString(), "Ocorreu um erro na abertura da base de dados!");
  EXPECT_EQ(shown.informativeText.toStdString(),
            "A base de dados está a ser usada por outro programa. Tente novamente dentro de "
            "momentos.");
  EXPECT_TRUE(shown.detailedText.contains("database is locked"))
      << shown.detailedText.toStdString();
  EXPECT_EQ(shown.icon, QMessageBox::Warning);
  EXPECT_EQ(answerer.WindowsClosed(), 1);
}

// A null record must be answered with 0 rather than read.
TEST_F(PluginModule, NullRecordIsRefused) { EXPECT_EQ(execute_(nullptr), 0); }

}  // namespace
