/*
 * Creates a host database per test: PostgreSQL gets a fresh schema made over an admin connection,
 * SQLite a fresh file from ParamsFor. Both get the host tables and then the test's script through
 * checker_, the class's own connection. The engine connects separately with Params(); the
 * destructor closes checker_ and drops the schema.
 */
#include "tests/support/HostDatabase.h"

#include <filesystem>
#include <stdexcept>

#include "tests/support/DacSupport.h"
#include "tools/hostgen/HostData.h"

namespace convtest {

namespace {

// A build macro, so paths resolve against the source tree whatever the working directory.
std::filesystem::path SourceRoot() { return MORVEL_SOURCE_DIR; }

void Connect(dac::TDACDatabase& database, const std::vector<std::string>& params) {
  database.SetLoginPrompt(false);
  database.SetParams(params);
  database.Open();
}

}  // namespace

std::vector<std::string> ScriptStatements(const std::string& relativePath) {
  return hostgen::ScriptFileStatements((SourceRoot() / relativePath).string());
}

THostDatabase::THostDatabase(testdb::Kind kind, const std::string& script) : kind_(kind) {
  params_ = testdb::ParamsFor(kind);
  if (kind == testdb::Kind::PostgreSQL) {
    // Unique to process and call, so parallel suites do not share tables.
    schema_ = testdb::UniqueName("host");
    dac::TDACDatabase admin;
    Connect(admin, params_);
    dactest::ExecDirect(admin, "CREATE SCHEMA " + schema_);
    // Kept as the last line: the destructor pops it to connect outside the schema before dropping
    // it.
    params_.push_back("ConnSettings=SET search_path TO " + schema_);
  }
  Connect(checker_, params_);
  // The host schema runs before the test's script, statement by statement.
  for (const std::string& name : {std::string("demo/schema.sql"), script})
    for (const std::string& statement : ScriptStatements(name)) Exec(statement);
}

THostDatabase::~THostDatabase() {
  // Any failure in cleanup is swallowed, since a destructor must not throw; a schema whose drop
  // fails stays behind.
  try {
    checker_.Close();
    if (schema_.empty()) return;
    dac::TDACDatabase admin;
    std::vector<std::string> params = params_;
    params.pop_back();
    Connect(admin, params);
    dactest::ExecDirect(admin, "DROP SCHEMA " + schema_ + " CASCADE");
  } catch (...) {
  }
}

void THostDatabase::Exec(const std::string& sql) { dactest::ExecDirect(checker_, sql); }

std::string THostDatabase::Scalar(const std::string& sql) {
  return dactest::QueryScalar(checker_, sql);
}

double THostDatabase::Number(const std::string& sql) {
  const std::string text = Scalar(sql);
  // Both null ("") and a missing row end in an exception rather than a number that could pass as a
  // price.
  if (text.empty() || text == "<no row>") throw std::runtime_error("no number from: " + sql);
  return std::stod(text);
}

std::string THostDatabase::TablesText() {
  const bool sqlite = kind_ == testdb::Kind::SQLite;
  // %.17g prints a double with enough digits to round-trip, so the texts differ whenever the
  // stored values do.
  const std::string price = sqlite ? "printf('%.17g', price_wo_tax)" : "price_wo_tax::text";
  const auto all = [&](const std::string& row, const std::string& table,
                       const std::string& order) {
    // SQLite orders in a subquery before group_concat, PostgreSQL inside string_agg; rows are
    // joined with '|'.
    return Scalar(sqlite ? "SELECT group_concat(r, '|') FROM (SELECT " + row + " AS r FROM " +
                               table + " ORDER BY " + order + ")"
                         : "SELECT string_agg(" + row + ", '|' ORDER BY " + order + ") FROM " +
                               table);
  };
  // On SQLite, || with a null gives null, so null codes are coalesced to empty text.
  const std::string codes = sqlite ? "code || '/' || coalesce(table_tax, '') || '/' || "
                                     "coalesce(direct_tax, '') || '/' || coalesce(purchase_tax, '')"
                                   : "concat_ws('/', code, table_tax, direct_tax, purchase_tax)";
  return all(codes, "product", "code") + "\n" +
         all("product_code || '/' || fiscalregion_code || '=' || " + price, "productprice",
             "product_code, fiscalregion_code") +
         "\n" +
         all("family_code || '/' || family_subcode || '/' || fiscalregion_code || '=' || " + price,
             "familyprice", "family_code, family_subcode, fiscalregion_code");
}

}  // namespace convtest
