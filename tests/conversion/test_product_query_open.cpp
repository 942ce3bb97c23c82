// The product query of the conversion window, built line by line in a query on the window's
// database and transaction, opened on both drivers over the demo database and transferred
// into an in-memory table like MDProducts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/ProductQuery.h"
#include "dac/connection/DACTransaction.h"
#include "dac/datasets/DACQuery.h"
#include "dac/statements/SQLMonitor.h"
#include "tests/support/DacSupport.h"
#include "toolkit/db/MemTable.h"
#include "toolkit/db/TextUtils.h"

using namespace dac;
using dactest::RealDatabaseTest;

namespace {

const std::vector<std::string>& kProductQuery = conversion::ProductQueryLines();

// The statements of demo/schema.sql and demo/demo.sql, comments dropped.
std::vector<std::string> DemoStatements() {
  // Schema first, then demo data, so the tables exist before the demo rows are inserted; only
  // lines that begin with "--" are dropped, whole.
  std::string text, line;
  for (const char* name : {"schema.sql", "demo.sql"}) {
    const auto path = std::filesystem::path(MORVEL_SOURCE_DIR) / "demo" / name;
    std::ifstream file(path);
    // A missing file makes SetUp throw instead of running the test on an empty database.
    if (!file) throw std::runtime_error("cannot read " + path.string());
    while (std::getline(file, line))
      if (line.rfind("--", 0) != 0) text += line + "\n";
  }
  // Each ';' ends a statement; the piece after the last ';', holding only whitespace, is skipped
  // by the find_first_not_of check.
  std::vector<std::string> statements;
  std::stringstream all(text);
  std::string statement;
  while (std::getline(all, statement, ';'))
    if (statement.find_first_not_of(" \r\n\t") != std::string::npos)
      statements.push_back(statement);
  return statements;
}

// The product table of the conversion window, fields as it defines them.
void DefineProducts(db::TMemTable& table) {
  using db::ftInteger;
  using db::ftString;
  const std::pair<const char*, db::TFieldType> fields[] = {
      {"PRODUCT_CODE", ftInteger},         {"PRODUCT_USERCODE", ftString},
      {"PRODUCT_NAME", ftString},          {"CATEGORY_CODE", ftInteger},
      {"SUBCATEGORY_CODE", ftInteger},     {"FAMILY_CODE", ftInteger},
      {"SUBFAMILY_CODE", ftInteger},       {"CATEGORY_NAME", ftString},
      {"SUBCATEGORY_NAME", ftString},      {"FAMILY_NAME", ftString},
      {"SUBFAMILY_NAME", ftString},        {"ACT_TABLE_TAX", ftInteger},
      {"ACT_DIRECT_TAX", ftInteger},       {"ACT_PURCHASE_TAX", ftInteger},
      {"ACT_TABLE_TAX_NAME", ftString},    {"ACT_DIRECT_TAX_NAME", ftString},
      {"ACT_PURCHASE_TAX_NAME", ftString}, {"NEW_TABLE_TAX", ftInteger},
      {"NEW_DIRECT_TAX", ftInteger},       {"NEW_PURCHASE_TAX", ftInteger},
  };
  // String fields get width 40, except PRODUCT_USERCODE with 20; integer fields pass 0. The width
  // 40 is why product 26's longer name comes back cut.
  for (const auto& [name, type] : fields)
    table.AddField(name, type,
                   type == ftString ? (std::string(name) == "PRODUCT_USERCODE" ? 20 : 40) : 0);
  // MODIFY is added after the query's fields and stays null after the load, as the loop on the
  // product with code 13 checks.
  table.AddField("MODIFY", db::ftSmallint);
}

// Each test gets freshly loaded demo data, on PostgreSQL in a schema of its own that TearDown
// drops.
class ProductLoading : public RealDatabaseTest {
 protected:
  void SetUp() override {
    // A copy, so only the test connection gets the search_path setting; the admin connections use
    // Params() as it stands.
    std::vector<std::string> params = Params();
    if (IsPostgres()) {
      // The demo tables go into a schema of this test's own.
      schema = testdb::UniqueName("prod");
      // The schema must exist before the test connection opens with a search_path that names it.
      TDACDatabase admin;
      admin.SetLoginPrompt(false);
      admin.SetParams(params);
      admin.Open();
      dactest::ExecDirect(admin, "CREATE SCHEMA " + schema);
      params.push_back("ConnSettings=SET search_path TO " + schema);
    }
    database.SetLoginPrompt(false);
    database.SetParams(params);
    database.Open();
    // Run on the test connection, so on PostgreSQL the demo tables land in the new schema.
    for (const std::string& statement : DemoStatements()) dactest::ExecDirect(database, statement);
    transaction.SetDefaultDatabase(&database);
  }
  void TearDown() override {
    // The transaction is ended before its database closes.
    transaction.SetActive(false);
    database.Close();
    // Empty on SQLite, so only PostgreSQL drops; CASCADE takes the demo tables with the schema.
    if (!schema.empty()) {
      TDACDatabase admin;
      admin.SetLoginPrompt(false);
      admin.SetParams(Params());
      admin.Open();
      dactest::ExecDirect(admin, "DROP SCHEMA " + schema + " CASCADE");
    }
  }

  std::string schema;
  TDACDatabase database;
  TDACTransaction transaction;
};

TEST_P(ProductLoading, EveryProductNotDeletedTransfersIntoTheProductTable) {
  TDACQuery query;
  query.SetBufferChunks(100);
  query.SetDatabase(&database);
  query.SetTransaction(&transaction);
  for (const std::string& line : kProductQuery) query.AddSQL(line);
  // AddSQL keeps each line as given: the query's SQL list must equal the source lines exactly.
  ASSERT_EQ(query.SQL(), kProductQuery);
  // Checked before and after Open, so opening adds no parameters either.
  EXPECT_EQ(query.ParamCount(), 0u);

  int executions = 0;
  // Only statements sent by this query's own statement object are counted and compared, so the
  // fixture's traffic is ignored.
  const int hook = SQLMonitor().AddHook(
      [&](const void* sender, int, const std::string& text, const std::string&) {
        if (sender == &query.Statement()) {
          ++executions;
          // The text sent is the lines joined, with a trailing newline.
          EXPECT_EQ(text, testdb::JoinLines(kProductQuery) + "\n");
        }
      },
      uint8_t(1u << 1));
  query.Open();
  EXPECT_EQ(query.Params().Count(), 0u);

  db::TMemTable products;
  DefineProducts(products);
  products.Open();
  // The transfer runs while the hook is still installed, so an execution during it would be
  // counted too; a count of 1 shows one execution served both open and transfer.
  products.LoadFromDataSet(query);
  SQLMonitor().RemoveHook(hook);
  EXPECT_EQ(executions, 1);

  // The demo holds 27 products; the deleted one is left out by the query.
  ASSERT_EQ(products.RowCount(), 26);  // 27 products, one of them deleted
  std::vector<std::string> userCodes;
  for (products.First(); !products.Eof(); products.Next())
    userCodes.push_back(products.FieldByName("PRODUCT_USERCODE").AsString());
  // Rows keep the query's order, which the test expects to be by user code.
  EXPECT_TRUE(std::is_sorted(userCodes.begin(), userCodes.end()));
  EXPECT_EQ(std::count(userCodes.begin(), userCodes.end(), "0024"), 0) << "deleted";
  // A product whose deleted value is empty, not set, must still be listed, once.
  EXPECT_EQ(std::count(userCodes.begin(), userCodes.end(), "0004"), 1) << "deleted is empty";

  // Locate moves the current row; the text lambda reads from whichever row is current.
  ASSERT_TRUE(products.Locate("PRODUCT_CODE", int32_t(13)));
  auto text = [&](const char* name) { return products.FieldByName(name).AsString(); };
  EXPECT_EQ(text("PRODUCT_NAME"), "Pão de Ló de Ovar");
  EXPECT_EQ(text("CATEGORY_NAME"), "Pastelaria");
  EXPECT_EQ(text("SUBCATEGORY_NAME"), "Bolos");
  EXPECT_EQ(text("FAMILY_NAME"), "Restauração");
  EXPECT_EQ(text("SUBFAMILY_NAME"), "Balcão");
  EXPECT_EQ(products.FieldByName("CATEGORY_CODE").AsInteger(), 20);
  EXPECT_EQ(products.FieldByName("SUBFAMILY_CODE").AsInteger(), 2);
  EXPECT_EQ(products.FieldByName("ACT_TABLE_TAX").AsInteger(), 2);
  EXPECT_EQ(text("ACT_TABLE_TAX_NAME"), "Taxa Intermédia");
  EXPECT_EQ(text("ACT_PURCHASE_TAX_NAME"), "Taxa Reduzida");
  for (const char* name : {"NEW_TABLE_TAX", "NEW_DIRECT_TAX", "NEW_PURCHASE_TAX", "MODIFY"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(products.FieldByName(name).IsNull());
  }
  // A null integer reads as 0 through AsInteger, so only IsNull tells a missing choice from a code
  // 0.
  EXPECT_EQ(products.FieldByName("NEW_TABLE_TAX").AsInteger(), 0);

  ASSERT_TRUE(products.Locate("PRODUCT_CODE", int32_t(26)));
  const std::string longName = "Serviço de Mesa (couvert com pão, manteiga e azeitonas)";
  // The cut counts UTF-8 characters, not bytes: accented letters count once, so the stored name is
  // exactly 40 characters long.
  EXPECT_EQ(text("PRODUCT_NAME"), db::Utf8CutToChars(longName, 40));
  EXPECT_EQ(db::Utf8Length(text("PRODUCT_NAME")), 40u);

  ASSERT_TRUE(products.Locate("PRODUCT_CODE", int32_t(27)));
  EXPECT_EQ(products.FieldByName("ACT_TABLE_TAX").AsInteger(), 7);
  // Tax code 7 has no tax row, yet the product is still listed, with its code and a null name.
  EXPECT_TRUE(products.FieldByName("ACT_TABLE_TAX_NAME").IsNull()) << "tax 7 has no row";
}

// Each TEST_P runs once per driver.
INSTANTIATE_FOR_BOTH_DATABASES(ProductLoading);

}  // namespace
