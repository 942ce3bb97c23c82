// The host database generator on both real databases: the tables hold the shape asked for,
// the same shape gives the same data, and the conversion engine loads what it built.
#include <gtest/gtest.h>

#include <memory>

#include "conversion/Conversion.h"
#include "tests/support/DacSupport.h"
#include "tests/tools/RunProgram.h"
#include "tools/hostgen/HostBuilder.h"
#include "tools/hostgen/HostNames.h"

namespace {

// The schema file's path is built from the source folder the build defines.
const std::string kSchemaFile = MORVEL_SOURCE_DIR "/demo/schema.sql";

// Most tests share this shape; the data test changes only Families, to 11, to show that a
// different shape gives different statements.
hostgen::THostShape SmallShape() {
  hostgen::THostShape shape;
  shape.Products = 1200;
  shape.Families = 10;  // more than the themes: names repeat with a section number
  shape.SubFamilies = 3;
  shape.Regions = 4;  // one past Continente, Madeira and Açores
  return shape;
}

// The target depends on the database: PostgreSQL gets a unique schema on the test connection,
// SQLite a file target; checker_ is a separate connection that reads what was built.
class HostGenerator : public dactest::RealDatabaseTest {
 protected:
  void SetUp() override {
    const std::vector<std::string> params = testdb::ParamsFor(GetParam());
    if (IsPostgres()) {
      target_.Params = params;
      target_.Schema = testdb::UniqueName("hostgen");
    } else {
      // Strips the "Database=" prefix from the second parameter, so "Database=/tmp/h.db" leaves
      // "/tmp/h.db".
      target_ = hostgen::THostTarget::SqliteFile(params[1].substr(std::string("Database=").size()));
    }
  }
  void TearDown() override {
    // The checker is closed before the schema is dropped; only a PostgreSQL target has a schema to
    // drop, and CASCADE removes every generated table with it.
    checker_.Close();
    if (target_.Schema.empty()) return;
    dac::TDACDatabase admin;
    admin.SetLoginPrompt(false);
    admin.SetParams(target_.Params);
    admin.Open();
    dactest::ExecDirect(admin, "DROP SCHEMA " + target_.Schema + " CASCADE");
  }
  // The checker is closed before each build, since a build replaces the tables, and reopened with
  // ConnectParams, which for PostgreSQL also carries the search_path setting.
  void Build(const hostgen::THostShape& shape) {
    checker_.Close();
    hostgen::BuildHost(target_, shape, kSchemaFile);
    checker_.SetLoginPrompt(false);
    checker_.SetParams(target_.ConnectParams());
    checker_.Open();
  }
  // Runs a query with one value and parses it as a number; a non-numeric answer makes std::stol
  // throw.
  long Count(const std::string& sql) { return std::stol(dactest::QueryScalar(checker_, sql)); }

  hostgen::THostTarget target_;
  dac::TDACDatabase checker_;
};

TEST_P(HostGenerator, TablesHoldTheShapeAskedFor) {
  const hostgen::THostShape shape = SmallShape();
  Build(shape);
  // CountsOf gives the derived counts the generator must produce for this shape, such as deleted
  // products and family rows.
  const hostgen::THostCounts counts = hostgen::CountsOf(shape);
  EXPECT_EQ(Count("SELECT count(*) FROM product"), shape.Products);
  EXPECT_EQ(Count("SELECT count(*) FROM product WHERE deleted = 1"), counts.Deleted);
  EXPECT_GT(Count("SELECT count(*) FROM product WHERE deleted IS NULL"), 0);
  // As many distinct user codes as products means that no user code repeats.
  EXPECT_EQ(Count("SELECT count(DISTINCT user_code) FROM product"), shape.Products);
  EXPECT_EQ(Count("SELECT count(*) FROM family"), counts.FamilyRows);
  // Top-level families are the rows with subcode 0: one per requested family, each with a distinct
  // name even where themes repeat.
  EXPECT_EQ(Count("SELECT count(*) FROM family WHERE subcode = 0"), shape.Families);
  EXPECT_EQ(Count("SELECT count(DISTINCT name) FROM family WHERE subcode = 0"), shape.Families);
  // One tax row per theme, whatever the shape.
  EXPECT_EQ(Count("SELECT count(*) FROM tax"), long(hostgen::TaxThemes().size()));
  EXPECT_EQ(Count("SELECT count(*) FROM fiscalregion_tax"), counts.TaxValues);
  EXPECT_EQ(Count("SELECT count(DISTINCT fiscalregion_code) FROM fiscalregion_tax"), shape.Regions);
  // Every product that has prices has one per region: with 1200 products and 4 regions, (1200 -
  // WithoutPrices) * 4 rows.
  EXPECT_EQ(Count("SELECT count(*) FROM productprice"),
            long(shape.Products - counts.WithoutPrices) * shape.Regions);
  EXPECT_EQ(Count("SELECT count(*) FROM familyprice"), long(counts.FamilyRows) * shape.Regions);
  // Every product's families exist; a few tax codes name no tax, as in a host that lost one.
  EXPECT_EQ(Count("SELECT count(*) FROM product p LEFT JOIN family f ON f.code = p.fo_family_code "
                  "AND f.subcode = p.fo_subfamily_code WHERE f.code IS NULL"),
            0);
  // At least one product points at a tax code that is not in the tax table, on any of its three
  // taxes.
  EXPECT_GT(Count("SELECT count(*) FROM product WHERE table_tax NOT IN (SELECT code FROM tax) "
                  "OR direct_tax NOT IN (SELECT code FROM tax) "
                  "OR purchase_tax NOT IN (SELECT code FROM tax)"),
            0);
  // Names up to the column's 60 characters, many longer than the 40 the product table shows.
  EXPECT_GT(Count("SELECT count(*) FROM product WHERE length(name) > 40"), shape.Products / 20);
  // No name may pass 60 characters, while the check above needs more than 1200 / 20 = 60 names
  // longer than 40.
  EXPECT_EQ(Count("SELECT count(*) FROM product WHERE length(name) > 60"), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM productprice WHERE price_wo_tax <= 0"), 0);
}

// The engine loads every product except those marked deleted, so the count is the shape's products
// less CountsOf's Deleted.
TEST_P(HostGenerator, TheEngineLoadsEveryProductNotDeleted) {
  const hostgen::THostShape shape = SmallShape();
  Build(shape);
  conversion::TConversion engine;
  engine.Database.SetParams(target_.ConnectParams());
  engine.Database.SetConnected(true);
  engine.LoadProducts();
  EXPECT_EQ(engine.MDProducts.RecordCount(), shape.Products - hostgen::CountsOf(shape).Deleted);
  engine.MDProducts.First();
  // A non-empty family name on the first record shows the products are joined to the generated
  // families.
  EXPECT_FALSE(engine.MDProducts.FieldByName("FAMILY_NAME").AsString().empty());
}

// A second build with 30 products must leave 30 rows, not 1230, so a build replaces rather than
// adds.
TEST_P(HostGenerator, BuildingAgainReplacesTheTables) {
  hostgen::THostShape shape = SmallShape();
  Build(shape);
  shape.Products = 30;
  Build(shape);
  EXPECT_EQ(Count("SELECT count(*) FROM product"), 30);
}

INSTANTIATE_FOR_BOTH_DATABASES(HostGenerator);

// GenerateHostData hands each statement to the callback in turn; collecting them twice shows the
// output depends only on the shape.
TEST(HostGeneratorData, TheSameShapeGivesTheSameStatements) {
  auto statements = [](const hostgen::THostShape& shape) {
    std::vector<std::string> all;
    hostgen::GenerateHostData(shape,
                              [&all](const std::string& statement) { all.push_back(statement); });
    return all;
  };
  hostgen::THostShape shape = SmallShape();
  const auto first = statements(shape);
  EXPECT_EQ(first, statements(shape));
  shape.Families = 11;
  EXPECT_NE(first, statements(shape));
}

// Each case breaks a single field: negative products, one past ten million products, zero
// families, negative subfamilies and zero regions.
TEST(HostGeneratorData, ShapesThatCannotBeBuiltAreRefused) {
  struct Case {
    int products, families, subFamilies, regions;
  };
  for (const Case& c : {Case{-1, 1, 1, 1}, Case{10000001, 1, 1, 1}, Case{1, 0, 1, 1},
                        Case{1, 1, -1, 1}, Case{1, 1, 1, 0}}) {
    hostgen::THostShape shape;
    shape.Products = c.products;
    shape.Families = c.families;
    shape.SubFamilies = c.subFamilies;
    shape.Regions = c.regions;
    // Problem names the fault, and generating from the same shape throws std::invalid_argument.
    EXPECT_FALSE(shape.Problem().empty());
    EXPECT_THROW(hostgen::GenerateHostData(shape, [](const std::string&) {}),
                 std::invalid_argument);
  }
  // The shape used elsewhere must raise no problem.
  EXPECT_TRUE(SmallShape().Problem().empty());
}

// Region 3 keeps its fixed name and region 4 gets a numbered one; the normal rate of 23 on region
// 1 falls to 22 on region 4.
TEST(HostGeneratorData, RegionsPastTheThreeTakeLowerRates) {
  const hostgen::TTaxTheme& normal = hostgen::TaxThemes()[2];
  EXPECT_EQ(hostgen::RegionName(3), "Açores");
  EXPECT_EQ(hostgen::RegionName(4), "Região Fiscal 4");
  EXPECT_DOUBLE_EQ(hostgen::TaxRate(normal, 1), 23);
  EXPECT_DOUBLE_EQ(hostgen::TaxRate(normal, 4), 22);
  EXPECT_DOUBLE_EQ(hostgen::TaxRate(hostgen::TaxThemes()[3], 7), 0);  // exempt stays exempt
  EXPECT_LT(hostgen::TaxRate(hostgen::TaxThemes()[4], 1), 0);         // none on the mainland
}

// Connection splits the text at semicolons and drops the empty piece after the last one;
// ConnectParams adds the search_path setting for the schema.
TEST(HostGeneratorTarget, ConnectionTextAndSchemaName) {
  const hostgen::THostTarget target = hostgen::THostTarget::Connection(
      "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=5432;", "shop_2");
  EXPECT_EQ(target.Params, (std::vector<std::string>{"Driver={PostgreSQL Unicode}",
                                                     "Server=127.0.0.1", "Port=5432"}));
  EXPECT_EQ(target.ConnectParams().back(), "ConnSettings=SET search_path TO shop_2");
  // A schema name holding a semicolon and spaces is refused with std::invalid_argument.
  EXPECT_THROW(hostgen::THostTarget::Connection("Driver=x", "shop; DROP TABLE tax"),
               std::invalid_argument);
}

// The connection lines hostgen prints for the host never show the password.
TEST(HostgenCommand, PrintsNoPasswordOnPostgreSQL) {
  const std::vector<std::string> params = testdb::PostgresParams();
  std::string text;
  // The parameters are joined with ';' into the single text that --odbc takes.
  for (const std::string& line : params) text += line + ";";
  const std::string password = dac::LookupParam(params, "PWD");
  // Without a password the check below could not show anything.
  ASSERT_FALSE(password.empty());
  // A unique schema keeps runs apart; it is dropped at the end through a separate admin
  // connection.
  const std::string schema = testdb::UniqueName("hostgen_cli");
  const toolstest::TProgramRun run = toolstest::RunProgram(
      {MORVEL_HOSTGEN, "--products", "30", "--odbc", text, "--pg-schema", schema});
  EXPECT_EQ(run.Status, 0) << run.Err;
  // The printed lines show a placeholder in place of the password.
  EXPECT_NE(run.Out.find("PWD=(the password given)"), std::string::npos) << run.Out;
  EXPECT_EQ(run.Out.find("PWD=" + password), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("ConnSettings=SET search_path TO " + schema), std::string::npos);
  dac::TDACDatabase admin;
  admin.SetLoginPrompt(false);
  admin.SetParams(params);
  admin.Open();
  dactest::ExecDirect(admin, "DROP SCHEMA " + schema + " CASCADE");
}

}  // namespace
