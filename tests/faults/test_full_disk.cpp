// A real full disk under an SQLite host database: the file-size limit of this process makes
// every write past it fail as a full disk does (SIGXFSZ ignored, the write answers EFBIG),
// and SQLite then ends the whole transaction by itself. The apply notices, undoes the run in
// the list and the log, and the next apply holds its writes in a new transaction: nothing
// reaches the database without OK, judged by checksums of the three host tables from a
// connection of their own.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <iostream>

#include "conversion/Conversion.h"
#include "tests/faults/TableChecksums.h"
#include "tests/support/TestDatabases.h"
#include "tools/hostgen/HostBuilder.h"

namespace {

// Files this process writes cannot grow past bytes while it lives.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

// Every product gets another table tax when wanted; the others lose their choices.
void ChooseFirst(db::TMemTable& products, int count) {
  db::TField& current = products.FieldByName("ACT_TABLE_TAX");
  int row = 0;
  for (products.First(); !products.Eof(); products.Next(), ++row) {
    products.Edit();
    if (row < count) {
      products.FieldByName("NEW_TABLE_TAX").SetAsInteger(current.AsInteger() % 3 + 1);
    } else {
      products.FieldByName("NEW_TABLE_TAX").SetAsVariant(db::Variant());
      products.FieldByName("MODIFY").SetAsInteger(0);
    }
    products.Post();
  }
}

class FullDisk : public testing::Test {
 protected:
  void SetUp() override {
    file_ = testdb::TempDir() + "/" + testdb::UniqueName("full_disk") + ".sqlite";
    const hostgen::THostTarget target = hostgen::THostTarget::SqliteFile(file_);
    hostgen::THostShape shape;
    shape.Products = 3000;
    hostgen::BuildHost(target, shape, std::string(MORVEL_SOURCE_DIR) + "/demo/schema.sql");
    params_ = target.ConnectParams();
  }
  void TearDown() override {
    std::filesystem::remove(file_);
    std::filesystem::remove(file_ + "-journal");
  }

  std::string file_;
  std::vector<std::string> params_;
};

// Row by row, products are applied before the disk fills and are undone; in set-based chunks
// (the automatic way) the first chunk already meets the full disk and cannot be taken back.
// Either way the error tells the disk's failure and nothing reaches the database.
class FullDiskApply : public FullDisk, public testing::WithParamInterface<int> {};

TEST_P(FullDiskApply, TheApplyUndoesTheRunAndTheNextApplyWaitsForOK) {
  const faults::TTableChecksums before = faults::ReadChecksums(params_);
  conversion::TConversion engine;
  engine.SetApplyChunkSize(GetParam());
  engine.Database.SetParams(params_);
  engine.Database.SetConnected(true);
  engine.LoadProducts();
  const int products = engine.MDProducts.RecordCount();
  ChooseFirst(engine.MDProducts, products);
  {
    // Room for a few pages of the rollback journal, far fewer than the apply dirties.
    TFileSizeLimit full(64 * 1024);
    try {
      engine.ApplyConversion();
      FAIL() << "the apply wrote " << products << " products on a full disk";
    } catch (const conversion::EConversionError& error) {
      std::cout << "the apply answered: " << error.what() << std::endl;
      // SQLite reports the refused write (EFBIG) as an I/O error.
      EXPECT_NE(error.Cause().find("disk I/O error"), std::string::npos) << error.Cause();
    }
  }
  const conversion::TUndoneWork undone = engine.TakeUndone();
  std::cout << "undone: " << undone.Products
            << " products, list read again: " << undone.ListReloaded << std::endl;
  ASSERT_TRUE(undone.Happened) << "SQLite kept the transaction: nothing to undo";
  if (GetParam() == 1) {
    EXPECT_GT(undone.Products, 0);
  }
  EXPECT_TRUE(undone.ListReloaded);
  EXPECT_EQ(engine.MDModified.RecordCount(), 0);
  EXPECT_EQ(engine.MDProducts.RecordCount(), products);
  EXPECT_EQ(faults::ReadChecksums(params_), before);

  // Room again: a few products apply, and stay in the transaction until OK, which never comes.
  ChooseFirst(engine.MDProducts, 20);
  engine.ApplyConversion();
  EXPECT_EQ(engine.LastApplied(), 20);
  EXPECT_EQ(faults::ReadChecksums(params_), before) << "committed without OK";
  engine.CloseAll();
  EXPECT_EQ(faults::ReadChecksums(params_), before) << "committed without OK";
}

INSTANTIATE_TEST_SUITE_P(RowByRowAndInChunks, FullDiskApply,
                         testing::Values(1, conversion::TConversion::kAutomaticChunks),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(info.param == 1 ? "RowByRow" : "Automatic");
                         });

}  // namespace
