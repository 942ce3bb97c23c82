// A large SQLite apply while another program reads the file (a second window left open holds
// a read transaction): the apply runs through at its own pace instead of waiting out the busy
// timeout at every page it writes, and the OK that meets the reader fails within the bound
// saying that the database is in use. Prices are judged by a second connection afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>

#include "conversion/Conversion.h"
#include "dac/odbc/ODBCError.h"
#include "tests/faults/TimedRun.h"
#include "tests/support/DacSupport.h"
#include "tests/support/SqliteLockHolder.h"
#include "tools/hostgen/HostBuilder.h"

namespace {

using std::chrono::milliseconds;

// Far above an apply at full speed (under a second here, several times that under the
// sanitizers), far below one that waits out the busy timeout at the pages it writes once the
// page cache is full (most rows here).
constexpr milliseconds kHang{60000};
const char kInUse[] = "A base de dados está a ser usada por outro programa.";
const char kReading[] = "BEGIN; SELECT COUNT(*) FROM productprice;";

// Each price with tax, by the product's table tax in its region.
const char kWithTax[] =
    "SELECT pp.product_code, pp.fiscalregion_code, p.table_tax,"
    " pp.price_wo_tax * (1 + t.taxvalue / 100.0) AS with_tax"
    " FROM productprice pp JOIN product p ON p.code = pp.product_code"
    " JOIN fiscalregion_tax t ON t.tax_code = p.table_tax"
    " AND t.fiscalregion_code = pp.fiscalregion_code";

class ReaderDuringApply : public testing::Test {
 protected:
  void SetUp() override {
    const std::string file = testdb::TempDir() + "/" + testdb::UniqueName("reader") + ".db";
    hostgen::THostShape shape;
    shape.Products = 4000;
    const hostgen::THostTarget target = hostgen::THostTarget::SqliteFile(file);
    hostgen::BuildHost(target, shape, MORVEL_SOURCE_DIR "/demo/schema.sql");
    params_ = target.ConnectParams();
    file_ = file;
    checker_.SetLoginPrompt(false);
    checker_.SetParams(params_);
    checker_.Open();
    // A host whose file asks for a small page cache: a transaction that writes to the file
    // as its cache fills meets the reader at nearly every row.
    dactest::ExecDirect(checker_, "PRAGMA default_cache_size = 10");
    dactest::ExecDirect(checker_, std::string("CREATE TABLE before_prices AS ") + kWithTax);
    dactest::ExecDirect(checker_,
                        "CREATE TABLE before_taxes AS SELECT code, table_tax FROM product");
    checker_.Close();  // a schema read by an open connection would be stale for the engine

    engine_ = std::make_unique<conversion::TConversion>();
    engine_->Database.SetParams(params_);
    engine_->Database.SetConnected(true);
    engine_->LoadProducts();
    marked_ = MarkTableTaxes();
    ASSERT_GT(marked_, 3000);
  }

  // Table tax 2 becomes 3 and 3 becomes 2, as the grid's drop-down would post it.
  int MarkTableTaxes() {
    db::TMemTable& products = engine_->MDProducts;
    db::TField& current = products.FieldByName("ACT_TABLE_TAX");
    db::TField& chosen = products.FieldByName("NEW_TABLE_TAX");
    int marked = 0;
    for (products.First(); !products.Eof(); products.Next()) {
      const int tax = current.AsInteger();
      if (tax != 2 && tax != 3) continue;
      products.Edit();
      chosen.SetAsInteger(5 - tax);
      products.Post();
      ++marked;
    }
    return marked;
  }

  // The apply, within the hang bound; past it the reader lets go, so that the test can tell a
  // crawling apply from a stopped one.
  milliseconds Apply(testdb::TSqliteLockHolder& reader) {
    return faults::TimedRun([this] { engine_->ApplyConversion(); }, kHang,
                            [&reader] { reader.Release(); });
  }

  long Scalar(const std::string& sql) {
    if (!checker_.Connected()) checker_.Open();
    return std::stol(dactest::QueryScalar(checker_, sql));
  }
  long ProductsWithNewTax() {
    return Scalar(
        "SELECT COUNT(*) FROM before_taxes b JOIN product p ON p.code = b.code"
        " WHERE p.table_tax <> b.table_tax");
  }

  std::vector<std::string> params_;
  std::string file_;
  dac::TDACDatabase checker_;
  std::unique_ptr<conversion::TConversion> engine_;
  int marked_ = 0;
};

TEST_F(ReaderDuringApply, RunsThroughAndOKOnceTheReaderIsGoneKeepsEveryPriceWithTax) {
  testdb::TSqliteLockHolder reader(file_, kReading);
  const milliseconds took = Apply(reader);
  EXPECT_LT(took, kHang) << "the apply waited on the reader";
  std::cout << "apply of " << marked_ << " products beside a reader: " << took.count() << " ms"
            << std::endl;
  EXPECT_EQ(engine_->MDModified.RecordCount(), marked_);
  reader.Release();
  engine_->CommitChanges();
  engine_.reset();

  EXPECT_EQ(ProductsWithNewTax(), marked_);
  // Every converted price keeps its price with tax (the half cent the host rounds to).
  const std::string compared =
      std::string(" FROM before_prices b JOIN (") + kWithTax +
      ") a ON a.product_code = b.product_code AND a.fiscalregion_code = b.fiscalregion_code"
      " WHERE a.table_tax <> b.table_tax";
  EXPECT_GT(Scalar("SELECT COUNT(*)" + compared), 2L * marked_);
  EXPECT_EQ(Scalar("SELECT COUNT(*)" + compared + " AND ABS(a.with_tax - b.with_tax) >= 0.005"), 0);
}

TEST_F(ReaderDuringApply, OKWhileTheReaderStaysFailsWithinTheBoundSayingTheDatabaseIsInUse) {
  testdb::TSqliteLockHolder reader(file_, kReading);
  EXPECT_LT(Apply(reader), kHang) << "the apply waited on the reader";
  std::string failure;
  const milliseconds took = faults::TimedRun(
      [&] {
        try {
          engine_->CommitChanges();
        } catch (const dac::EODBCError& error) {
          EXPECT_TRUE(error.DatabaseInUse()) << error.what();
          failure = error.what();
        }
      },
      milliseconds(30000), [&reader] { reader.Release(); });
  EXPECT_LT(took, milliseconds(30000)) << "OK waited on the reader";
  EXPECT_EQ(failure.rfind(kInUse, 0), 0u) << failure;
  reader.Release();
  engine_.reset();
  EXPECT_EQ(ProductsWithNewTax(), 0) << "a failed OK committed";
}

}  // namespace
