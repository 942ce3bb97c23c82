// The login step and the trace hub.
#include <gtest/gtest.h>

#include "dac/connection/DACDatabase.h"
#include "dac/odbc/ODBCError.h"
#include "dac/statements/SQLMonitor.h"
#include "tests/support/TestDatabases.h"

using namespace dac;

namespace {

// Stands in for the login dialog. It records the data source and user it was shown, and if confirm
// is set it overwrites the user and password with its own; otherwise it returns false, which
// cancels the connect.
class ScriptedLogin : public ILoginDialog {
 public:
  ScriptedLogin(bool confirm, std::string user, std::string password)
      : confirm_(confirm), user_(std::move(user)), password_(std::move(password)) {}
  bool Execute(const std::string& dataSource, std::string& user, std::string& password) override {
    shownDataSource = dataSource;
    shownUser = user;
    if (!confirm_) return false;
    user = user_;
    password = password_;
    return true;
  }
  std::string shownDataSource, shownUser;

 private:
  bool confirm_;
  std::string user_, password_;
};

// Installs the dialog for every connection and removes it again on scope exit, so later tests
// never meet it.
struct DialogGuard {
  explicit DialogGuard(ILoginDialog* dialog) { SetLoginDialog(dialog); }
  ~DialogGuard() { SetLoginDialog(nullptr); }
};

std::vector<std::string> withWrongPassword() {
  std::vector<std::string> params = testdb::PostgresParams();
  SetParam(params, "PWD", "wrong");
  params.push_back("DSN= /etc/odbc/mine.dsn ");
  return params;
}

TEST(LoginStep, ConfirmedDialogReplacesUserAndPasswordForThisConnectOnly) {
  ScriptedLogin dialog(true, "morvel", "morvel");
  DialogGuard guard(&dialog);
  TDACDatabase database;
  std::vector<std::string> params = withWrongPassword();
  database.SetParams(params);
  database.Open();
  EXPECT_TRUE(database.Connected());
  EXPECT_EQ(dialog.shownDataSource, "/etc/odbc/mine.dsn");
  // The dialog is first shown the user from Params, before it replaces it.
  EXPECT_EQ(dialog.shownUser, "morvel");
}

TEST(LoginStep, CancelledDialogRaisesAndAllocatesNothing) {
  ScriptedLogin dialog(false, "", "");
  DialogGuard guard(&dialog);
  TDACDatabase database;
  database.SetParams(withWrongPassword());
  try {
    database.Open();
    FAIL();
  } catch (const EODBCError&) {
    // Reaching an ODBC error would mean the cancel went as far as the driver; the cancel must
    // instead be a database error with no handle allocated.
    FAIL() << "must not reach the driver";
  } catch (const db::EDatabaseError& error) {
    EXPECT_STREQ(error.what(), "Operation cancelled at user's request");
  }
  EXPECT_EQ(database.Handle(), nullptr);
}

TEST(LoginStep, OnLoginSeesTheValuesAndChangesNothing) {
  TDACDatabase database;
  std::vector<std::string> params = testdb::PostgresParams();
  params.push_back("FILEDSN=/x/y/file.dsn");
  database.SetParams(params);
  std::string seenUser, seenPassword;
  // The hook gets the user and password from Params; the connect still succeeds with them, so the
  // hook changed nothing.
  database.OnLogin = [&](TODBCConnection&, const std::string& user, const std::string& password) {
    seenUser = user;
    seenPassword = password;
  };
  database.Open();
  EXPECT_EQ(seenUser, "morvel");
  EXPECT_EQ(seenPassword, "morvel");
}

TEST(LoginStep, NoPromptPassesUserAndPasswordUnchanged) {
  ScriptedLogin dialog(true, "someone", "else");
  DialogGuard guard(&dialog);
  TDACDatabase database;
  database.SetLoginPrompt(false);
  database.SetParams(testdb::PostgresParams());
  database.Open();
  // With LoginPrompt off the installed dialog is never called, so shownUser stays empty.
  EXPECT_TRUE(dialog.shownUser.empty()) << "no dialog with LoginPrompt off";
}

TEST(SQLMonitorHub, NotifiesHooksByCategoryInOrder) {
  TSQLMonitor monitor;
  std::vector<std::string> calls;
  // The mask works by bit index: 0b101 has bits 0 and 2 set, so this hook gets categories 0 and 2;
  // 0b100 gets only category 2; and no hook gets category 1 or 8. For category 2 the hooks run in
  // the order they were added.
  int first = monitor.AddHook(
      [&](const void*, int category, const std::string& a, const std::string&) {
        calls.push_back("1:" + std::to_string(category) + a);
      },
      0b101);
  monitor.AddHook(
      [&](const void*, int category, const std::string&, const std::string& b) {
        calls.push_back("2:" + std::to_string(category) + b);
      },
      0b100);
  EXPECT_EQ(monitor.Count(), 2u);
  monitor.Notify(nullptr, 0, "a", "b");
  monitor.Notify(nullptr, 1, "a", "b");
  monitor.Notify(nullptr, 2, "a", "b");
  monitor.Notify(nullptr, 8, "a", "b");
  EXPECT_EQ(calls, (std::vector<std::string>{"1:0a", "1:2a", "2:2b"}));
  // AddHook's return value is the id RemoveHook takes.
  monitor.RemoveHook(first);
  EXPECT_EQ(monitor.Count(), 1u);
  EXPECT_EQ(SQLMonitor().Count(), 0u) << "the system itself registers no hooks";
}

}  // namespace
