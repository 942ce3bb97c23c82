#pragma once
// Helpers of the transaction and connection tests.
#include <string>
#include <vector>

#include "dac/connection/DACTransaction.h"
#include "dac/statements/DACSQL.h"
#include "tests/support/DacSupport.h"

namespace dactest {

// A database component connected to the test server (or to the database of params).
inline void OpenDatabase(dac::TDACDatabase& database, const std::vector<std::string>& params) {
  database.SetLoginPrompt(false);
  database.SetParams(params);
  database.Open();
}

// Runs a statement in the transaction through the layer's own statement component.
inline void ExecIn(dac::TDACTransaction& transaction, const std::string& sql) {
  dac::TDACSQL statement;
  statement.SetTransaction(&transaction);
  statement.SetSQLText(sql);
  statement.ExecQuery();
}

// A PostgreSQL login role of its own for the test, dropped at the end.
class TemporaryRole {
 public:
  TemporaryRole(dac::TODBCConnection& admin, const std::string& prefix, const std::string& password)
      : admin_(admin), name_(testdb::UniqueName(prefix)) {
    ExecDirect(admin_, "CREATE ROLE " + name_ + " LOGIN PASSWORD '" + password + "'");
  }
  ~TemporaryRole() {
    try {
      ExecDirect(admin_, "DROP ROLE " + name_);
    } catch (...) {
    }
  }
  TemporaryRole(const TemporaryRole&) = delete;
  TemporaryRole& operator=(const TemporaryRole&) = delete;
  const std::string& Name() const { return name_; }
  // The test server's parameters, logging in as this role.
  std::vector<std::string> Params(const std::string& password) const {
    std::vector<std::string> params = testdb::PostgresParams();
    dac::SetParam(params, "UID", name_);
    dac::SetParam(params, "PWD", password);
    return params;
  }

 private:
  dac::TODBCConnection& admin_;
  std::string name_;
};

}  // namespace dactest
