// Diagnostics, parameter lines and server version texts.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "dac/connection/DACDatabase.h"
#include "dac/connection/ParamLines.h"
#include "dac/odbc/ODBCApi.h"
#include "dac/odbc/ODBCError.h"

using namespace dac;

namespace {

// Each entry point is the driver manager's own function of that name, not merely some address.
TEST(ODBCBinding, EveryEntryPointIsTheManagersFunctionOfItsName) {
  ASSERT_TRUE(ODBCLibraryLoaded());
  // RTLD_NOLOAD yields a handle only to a library already in the process, proving that the layer
  // loaded this very file; the handle adds a reference, which the dlclose below drops.
  void* manager = dlopen(ODBCLibraryName().c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(manager, nullptr) << "the layer's manager is not loaded";
// Each name must be bound, and to the same address dlsym gives for that name, so a pointer wired
// to a neighbouring entry point fails.
#define EXPECT_BOUND(name)                    \
  EXPECT_NE(odbcapi::name, nullptr) << #name; \
  EXPECT_EQ(reinterpret_cast<void*>(odbcapi::name), dlsym(manager, #name)) << #name;
  // The list macro expands EXPECT_BOUND once for each entry point the layer binds, so a newly
  // listed function is checked with no edit here.
  MORVEL_ODBC_ENTRY_POINTS(EXPECT_BOUND)
#undef EXPECT_BOUND
  dlclose(manager);
}

struct RetCodeCase {
  SQLRETURN retCode;
  bool passes;
  const char* message;
};

class RetCodes : public testing::TestWithParam<RetCodeCase> {};

TEST_P(RetCodes, CheckPassesOnlySuccessAndRaisesTheFixedTexts) {
  ASSERT_TRUE(ODBCLibraryLoaded());
  const RetCodeCase& c = GetParam();
  if (c.passes) {
    EXPECT_NO_THROW(ODBCCheck(SQL_HANDLE_ENV, SQL_NULL_HANDLE, c.retCode));
    return;
  }
  try {
    ODBCCheck(SQL_HANDLE_ENV, SQL_NULL_HANDLE, c.retCode);
    // If ODBCCheck does not throw, FAIL() records a fatal failure and returns; any exception other
    // than EODBCError escapes the catch, and gtest reports it.
    FAIL() << "passed return code " << c.retCode;
  } catch (const EODBCError& error) {
    EXPECT_EQ(error.RetCode(), c.retCode);
    EXPECT_STREQ(error.what(), c.message);
    // A null handle has nothing to ask for diagnostics, so the error carries only the fixed text
    // for its code.
    EXPECT_TRUE(error.DiagRecs().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RetCodes,
    testing::Values(RetCodeCase{SQL_SUCCESS, true, ""},
                    RetCodeCase{SQL_SUCCESS_WITH_INFO, true, ""},
                    RetCodeCase{SQL_NO_DATA, false, "No data found"},
                    RetCodeCase{SQL_NEED_DATA, false, "Need data"},
                    RetCodeCase{SQL_STILL_EXECUTING, false, "Still executing"},
                    RetCodeCase{SQL_INVALID_HANDLE, false, "Invalid handle"},
                    // No records on a null handle: the fallback text.
                    RetCodeCase{SQL_ERROR, false,
                                "ODBC Return Code: -1\r\nNo ODBC diagnostic info available"},
                    RetCodeCase{7, false, "Unknown return code: 7"},
                    RetCodeCase{-5, false, "Unknown return code: -5"}));

TEST(DiagnosticMessage, TwoRecordsGiveSixLinesInDriverOrder) {
  // Each record becomes its message, a SQLSTATE line and a native code line, each ending in CR LF,
  // kept in the order given.
  std::vector<TDiagRec> records = {{"42000", 7, "first"}, {"01004", -3, "second"}};
  EODBCError error(records, SQL_ERROR);
  EXPECT_STREQ(error.what(),
               "first\r\nSQLSTATE : 42000\r\nNative error code: 7\r\n"
               "second\r\nSQLSTATE : 01004\r\nNative error code: -3\r\n");
  ASSERT_EQ(error.DiagRecs().size(), 2u);
  EXPECT_EQ(error.DiagRecs()[1].SqlState, "01004");
}

// Only SQLite's busy error (code 5, its own words) means another program holds the file.
TEST(DiagnosticMessage, ADatabaseInUseIsSaidInPlainWordsBeforeTheDriversText) {
  const std::string inUse =
      "A base de dados está a ser usada por outro programa. Tente novamente dentro de "
      "momentos.\r\n";
  const std::string driverText =
      "[SQLite]database is locked\r\nSQLSTATE : HY000\r\nNative error code: 5\r\n";
  EODBCError busy({{"HY000", 5, "[SQLite]database is locked"}}, SQL_ERROR);
  EXPECT_TRUE(busy.DatabaseInUse());
  // what() is the sentence in inUse followed by the unchanged DriverText, so the driver's own
  // words can still be shown or logged.
  EXPECT_EQ(busy.what(), inUse + driverText);
  EXPECT_EQ(busy.DriverText(), driverText);
  // Each near miss changes one thing: code 6 with SQLite's words, code 5 with another driver's
  // words, or another state; none may get the sentence.
  const TDiagRec others[] = {{"HY000", 6, "[SQLite]database table is locked"},
                             {"HY000", 5, "could not receive data from server"},
                             {"55P03", 7, "ERROR: canceling statement due to lock timeout"}};
  for (const TDiagRec& other : others) {
    EODBCError error({other}, SQL_ERROR);
    EXPECT_FALSE(error.DatabaseInUse()) << other.Message;
    EXPECT_EQ(error.what(), error.DriverText());
  }
}

TEST(DiagnosticMessage, AllocatingUnderAnInvalidParentReportsOnTheParent) {
  ASSERT_TRUE(ODBCLibraryLoaded());
  TODBCHandle connection(SQL_HANDLE_DBC);
  try {
    // Allocating under SQL_NULL_HANDLE must raise SQL_INVALID_HANDLE with its fixed text and leave
    // the object testing false.
    connection.Allocate(SQL_NULL_HANDLE);
    FAIL();
  } catch (const EODBCError& error) {
    EXPECT_EQ(error.RetCode(), SQL_INVALID_HANDLE);
    EXPECT_STREQ(error.what(), "Invalid handle");
  }
  EXPECT_FALSE(connection);
}

struct LookupCase {
  std::vector<std::string> lines;
  const char* key;
  const char* expected;
};

class ParamLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(ParamLookup, KeysIgnoreCaseButNotBlanks) {
  EXPECT_EQ(LookupParam(GetParam().lines, GetParam().key), GetParam().expected);
}

// A key matches case-insensitively, but a blank before = belongs to the key. The value is
// everything after the first =, with blanks and semicolons kept. Of two matching lines the first
// wins, and a line without = or an empty list gives empty text.
INSTANTIATE_TEST_SUITE_P(Table, ParamLookup,
                         testing::Values(LookupCase{{"dbname=x"}, "DbName", "x"},
                                         LookupCase{{"DbName =x"}, "DbName", ""},
                                         LookupCase{{"PWD= a;b "}, "pwd", " a;b "},
                                         LookupCase{{"A=1", "a=2"}, "A", "1"},
                                         LookupCase{{"A=1=2"}, "A", "1=2"},
                                         LookupCase{{"A"}, "A", ""}, LookupCase{{}, "A", ""}));

TEST(ParamSetting, ReplacesAppendsAndRemoves) {
  std::vector<std::string> lines = {"uid=a", "PWD=b"};
  // SetParam replaces a matching line in place under the new key spelling and appends an unknown
  // key at the end. An empty value removes the line, or does nothing when the key is missing.
  SetParam(lines, "UID", "x");
  EXPECT_EQ(lines, (std::vector<std::string>{"UID=x", "PWD=b"}));
  SetParam(lines, "Port", "5432");
  EXPECT_EQ(lines.back(), "Port=5432");
  SetParam(lines, "pwd", "");
  EXPECT_EQ(lines, (std::vector<std::string>{"UID=x", "Port=5432"}));
  SetParam(lines, "Missing", "");
  EXPECT_EQ(lines.size(), 2u);
}

TEST(ParamText, SplitsLinesOfAnyBreak) {
  // CR LF, LF and a lone CR each end one line; a trailing break adds no empty line, while an empty
  // line between two others is kept.
  EXPECT_EQ(TextToLines("a=1\r\nb=2\nc=3\rd=4\n"),
            (std::vector<std::string>{"a=1", "b=2", "c=3", "d=4"}));
  EXPECT_EQ(TextToLines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_TRUE(TextToLines("").empty());
}

struct VersionCase {
  const char* text;
  uint64_t expected;
};

class ServerVersion : public testing::TestWithParam<VersionCase> {};

TEST_P(ServerVersion, PartsOfSixteenBits) {
  EXPECT_EQ(ServerVersionFromText(GetParam().text), GetParam().expected);
}

// Each dot-separated part takes 16 bits, the last part lowest: 02.01.0150 gives
// (2<<32)+(1<<16)+150. Only the first four parts count, blanks are skipped, a part that is not a
// number counts as 0, and empty text gives 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ServerVersion,
    testing::Values(VersionCase{"02.01.0150", (2ull << 32) + (1ull << 16) + 150},
                    VersionCase{"2.5", (2ull << 16) + 5}, VersionCase{"", 0},
                    VersionCase{"15.0.18", (15ull << 32) + 18},
                    VersionCase{"3.40.1", (3ull << 32) + (40ull << 16) + 1},
                    VersionCase{"1.2.3.4.5", (1ull << 48) + (2ull << 32) + (3ull << 16) + 4},
                    VersionCase{"  7 .  8", (7ull << 16) + 8}, VersionCase{"\"a b\".2", 2},
                    VersionCase{"x.3", 3}, VersionCase{"02.00.0149", (2ull << 32) + 149}));

}  // namespace
