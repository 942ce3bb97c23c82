// Executes the conversion's price statement 10,000 times in one transaction, once through
// TDACSQL as the conversion does and once through plain ODBC calls (prepare once, bind once,
// execute in a loop), on SQLite and on PostgreSQL, and prints the time of each and the ratio.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_args.h"
#include "bench_server.h"
#include "dac/connection/DACDatabase.h"
#include "dac/connection/DACTransaction.h"
#include "dac/odbc/ODBCApi.h"
#include "dac/odbc/ODBCError.h"
#include "dac/odbc/ODBCHandle.h"
#include "dac/statements/DACSQL.h"
#include "dac/statements/ParamParser.h"

namespace {

// Products 1 to 100 times 3 regions make 300 rows. Execution i updates product 1 + i % 100 in
// region 1 + i % 3, a pair that always exists, so each execution changes exactly one row.
constexpr int kExecutions = 10000;
constexpr int kRounds = 5;
constexpr int kProducts = 100;

// The parameters are named with colons in the layer's syntax. The plain way rewrites them into
// markers with ParseParamMarkers and binds them by position in their order of appearance:
// old_taxvalue, new_taxvalue, fiscalregion, product_code.
const std::vector<std::string> kUpdatePrices = {
    "UPDATE productprice SET price_wo_tax = (price_wo_tax * (1 + (:old_taxvalue/100)) ) / (1 + "
    "(:new_taxvalue/100))",
    "WHERE fiscalregion_code = :fiscalregion", "AND productprice.product_code = :product_code"};

std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Each statement gets a handle of its own, freed when the TODBCHandle goes out of scope.
// SQL_NO_DATA, which ODBC returns for an UPDATE or DELETE that affects no rows, is not treated as
// a failure.
void execDirect(SQLHDBC connection, const std::string& sql) {
  dac::TODBCHandle statement(SQL_HANDLE_STMT);
  statement.Allocate(connection);
  SQLRETURN rc = odbcapi::SQLExecDirect(
      statement.Get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
  if (rc != SQL_NO_DATA) dac::ODBCCheck(SQL_HANDLE_STMT, statement.Get(), rc);
}

// The table is rebuilt from nothing on every call, with every price at 100. The index on the two
// columns the UPDATE's WHERE tests lets each execution reach its row without a full scan.
void createTable(dac::TODBCConnection& connection) {
  execDirect(connection.Handle(), "DROP TABLE IF EXISTS productprice");
  execDirect(connection.Handle(),
             "CREATE TABLE productprice (product_code integer, fiscalregion_code integer, "
             "price_wo_tax numeric(15,4))");
  execDirect(connection.Handle(),
             "CREATE INDEX productprice_key ON productprice "
             "(product_code, fiscalregion_code)");
  for (int product = 1; product <= kProducts; ++product)
    for (int region = 1; region <= 3; ++region)
      execDirect(connection.Handle(), "INSERT INTO productprice VALUES (" +
                                          std::to_string(product) + ", " + std::to_string(region) +
                                          ", 100)");
}

double seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The conversion's way: values set by name for every row, then ExecQuery.
double runThroughLayer(dac::TDACDatabase& database) {
  // The transaction rolls back both by default and explicitly at the end, so each round starts
  // from the same 300 prices of 100.
  dac::TDACTransaction transaction;
  transaction.SetDefaultDatabase(&database);
  transaction.SetParams({"read_committed", "nowait"});
  transaction.SetDefaultAction(dac::TARollback);
  dac::TDACSQL statement;
  statement.SetDatabase(&database);
  statement.SetTransaction(&transaction);
  statement.SetSQL(kUpdatePrices);
  transaction.StartTransaction();
  double elapsed = seconds([&] {
    for (int i = 0; i < kExecutions; ++i) {
      // All four values are set by name before every execution, as the conversion does, so lookup
      // and conversion costs are part of the layer's time.
      statement.ParamByName("OLD_TAXVALUE").SetAsFloat(13);
      statement.ParamByName("NEW_TAXVALUE").SetAsFloat(23);
      statement.ParamByName("FISCALREGION").SetAsInteger(1 + i % 3);
      statement.ParamByName("PRODUCT_CODE").SetAsInteger(1 + i % kProducts);
      statement.ExecQuery();
    }
  });
  transaction.Rollback();
  return elapsed;
}

// Plain ODBC on a connection of its own: prepare once, bind once, execute in a loop.
double runPlainODBC(const std::vector<std::string>& params) {
  dac::TODBCConnection connection;
  connection.SetLoginPrompt(false);
  connection.SetParams(params);
  connection.Open();
  SQLHDBC dbc = connection.Handle();
  // The driver's defaults: a statement prepared on the server, and on PostgreSQL psqlODBC's own
  // savepoint before each statement of a transaction, which costs the round trip that the
  // layer's own guard costs.
  dac::ODBCCheck(SQL_HANDLE_DBC, dbc,
                 odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT,
                                            reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                                            SQL_IS_UINTEGER));
  dac::TODBCHandle statement(SQL_HANDLE_STMT);
  statement.Allocate(dbc);
  SQLHSTMT st = statement.Get();
  // The SQL is prepared once and bound once. Between executions only the bound variables change,
  // and the driver reads them at each SQLExecute.
  std::string sql = dac::ParseParamMarkers(joinLines(kUpdatePrices), nullptr);
  auto check = [st](SQLRETURN rc) {
    if (rc != SQL_NO_DATA) dac::ODBCCheck(SQL_HANDLE_STMT, st, rc);
  };
  check(odbcapi::SQLPrepare(st, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS));
  double oldTax = 13, newTax = 23;
  SQLINTEGER region = 1, product = 1;
  // The indicators are 0 rather than SQL_NULL_DATA, so no value is ever sent as null. The buffer
  // lengths 8 and 4 are the sizes of double and SQLINTEGER.
  SQLLEN zero[4] = {0, 0, 0, 0};
  check(odbcapi::SQLBindParameter(st, 1, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &oldTax,
                                  8, &zero[0]));
  check(odbcapi::SQLBindParameter(st, 2, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &newTax,
                                  8, &zero[1]));
  check(odbcapi::SQLBindParameter(st, 3, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &region,
                                  4, &zero[2]));
  check(odbcapi::SQLBindParameter(st, 4, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &product,
                                  4, &zero[3]));
  double elapsed = seconds([&] {
    for (int i = 0; i < kExecutions; ++i) {
      region = 1 + i % 3;
      product = 1 + i % kProducts;
      check(odbcapi::SQLExecute(st));
    }
  });
  // Rolling back leaves the prices as createTable set them for the next round.
  dac::ODBCCheck(SQL_HANDLE_DBC, dbc, odbcapi::SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK));
  return elapsed;
}

void benchmark(const char* name, const std::vector<std::string>& params) {
  dac::TDACDatabase database;
  database.SetLoginPrompt(false);
  database.SetParams(params);
  database.Open();
  createTable(database);
  // Alternate the two ways and keep each one's best round, so that neither pays for warming
  // the server or the page cache alone.
  double layer = 1e9, plain = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    // The plain side opens a new connection with the same parameters every round, while the layer
    // reuses database. The connection's open is outside its timed loop.
    plain = std::min(plain, runPlainODBC(database.Params()));
    layer = std::min(layer, runThroughLayer(database));
  }
  // Times are per execution in microseconds. For example, a best round of 0.25 s gives 0.25 × 1e6
  // / 10000 = 25.00 us/exec. A ratio above 1 means the layer was slower than plain ODBC.
  std::printf("%-10s  TDACSQL %8.2f us/exec   plain ODBC %8.2f us/exec   ratio %.3f\n", name,
              layer * 1e6 / kExecutions, plain * 1e6 / kExecutions, layer / plain);
  execDirect(database.Handle(), "DROP TABLE productprice");
}

}  // namespace

int main(int argc, char** argv) {
  const char* const usage =
      "usage: bench_statements [sqlite|postgresql]\n"
      "Times QUpdatePrices executed through TDACSQL against plain ODBC (both databases by\n"
      "default).\n";
  return RunBenchmark("bench_statements", usage, argc, argv, [&] {
    // At most one argument is accepted, and it must name one of the two databases. With none, both
    // run in turn.
    const std::string only = argc > 1 ? argv[1] : "";
    if (!only.empty() && only != "sqlite" && only != "postgresql") RefuseArgument(only);
    if (argc > 2) RefuseArgument(argv[2]);
    dac::RequireODBCLibrary();
    std::printf("QUpdatePrices, %d executions in one transaction, best of %d rounds\n", kExecutions,
                kRounds);
    // The SQLite file is named after the process id in the temporary folder and removed after its
    // run. The PostgreSQL server's TBenchServer stops a server it started when its block ends.
    std::string file = (std::filesystem::temp_directory_path() /
                        ("morvel-bench-" + std::to_string(getpid()) + ".sqlite"))
                           .string();
    if (only.empty() || only == "sqlite") {
      benchmark("SQLite", {"Driver=SQLite3", "Database=" + file});
      std::filesystem::remove(file);
    }
    if (only.empty() || only == "postgresql") {
      TBenchServer server;
      benchmark("PostgreSQL", server.Params());
    }
  });
}
