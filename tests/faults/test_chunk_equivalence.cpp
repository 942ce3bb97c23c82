// An apply that a row of the database refuses ends the same whether the rows are written one
// by one or in chunks, through parameter arrays or statement by statement after the chunk's
// savepoint: the same tables once committed, the same log, the same marks left and the same
// error.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "conversion/Conversion.h"
#include "dac/statements/SQLMonitor.h"
#include "tests/faults/TableChecksums.h"
#include "tests/support/HostDatabase.h"
#include "toolkit/db/VariantConvert.h"

namespace {

using testdb::Kind;

// Where the database refuses an update: a product, a product price, a family price.
struct TRefusal {
  const char* name;
  const char* table;
  const char* condition;  // on NEW, in SQL that both databases read
};
const TRefusal kRefusals[] = {
    {"Product", "product", "NEW.code = 1234"},
    {"ProductPrice", "productprice", "NEW.product_code = 777 AND NEW.fiscalregion_code = 2"},
    {"FamilyPrice", "familyprice",
     "NEW.family_code = 40 AND NEW.family_subcode = 2 AND NEW.fiscalregion_code = 3"}};

// Chunks that end on no particular row, and the default.
const int kChunkSizes[] = {7, conversion::TConversion::kServerApplyChunkSize};
using Writes = conversion::TConversion::TChunkWrites;
const Writes kChunkWrites[] = {Writes::Arrays, Writes::Statements, Writes::Sets};

std::string WritesText(Writes writes) {
  switch (writes) {
    case Writes::Arrays: return ", by arrays";
    case Writes::Sets: return ", set-based";
    default: return ", statement by statement";
  }
}

void Refuse(convtest::THostDatabase& host, const TRefusal& refusal) {
  const std::string table = refusal.table, condition = refusal.condition;
  if (host.Kind() == Kind::SQLite) {
    host.Exec("CREATE TRIGGER refuse BEFORE UPDATE ON " + table + " WHEN " + condition +
              " BEGIN SELECT RAISE(ABORT, 'linha bloqueada'); END");
    return;
  }
  host.Exec("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN IF " + condition +
            " THEN RAISE EXCEPTION 'linha bloqueada'; END IF; RETURN NEW; END $$ "
            "LANGUAGE plpgsql");
  host.Exec("CREATE TRIGGER refuse BEFORE UPDATE ON " + table +
            " FOR EACH ROW EXECUTE FUNCTION refuse()");
}

// Every product gets another table-service tax, which converts prices in every region.
void MarkEveryProduct(db::TMemTable& products) {
  for (products.First(); !products.Eof(); products.Next()) {
    products.Edit();
    const int current = products.FieldByName("ACT_TABLE_TAX").AsInteger();
    products.FieldByName("NEW_TABLE_TAX").SetAsInteger(1 + current % 3);
    products.Post();
  }
}

// The rows of a table (only the marked ones, when asked), a line each.
std::string Rows(db::TMemTable& table, const std::vector<std::string>& fields,
                 bool markedOnly = false) {
  std::ostringstream text;
  for (table.First(); !table.Eof(); table.Next()) {
    if (markedOnly && table.FieldByName("MODIFY").AsInteger() != 1) continue;
    for (const std::string& field : fields) text << table.FieldByName(field).AsString() << '|';
    text << '\n';
  }
  return text.str();
}

struct TOutcome {
  std::string error, log, marked;
  faults::TTableChecksums tables;
};

// Connected to the host, every product listed and marked, chunks as asked.
void ReadyToApply(conversion::TConversion& engine, const convtest::THostDatabase& host, int chunk,
                  Writes writes) {
  engine.Database.SetParams(host.Params());
  engine.Database.SetConnected(true);
  engine.LoadProducts();
  MarkEveryProduct(engine.MDProducts);
  engine.SetApplyChunkSize(chunk);
  engine.SetApplyChunkWrites(writes);
}

// stopAfter: the rows applied after which OnProgress asks to stop (0: never).
TOutcome ApplyRefused(Kind kind, const TRefusal& refusal, int chunk,
                      Writes writes = Writes::Automatic, int stopAfter = 0) {
  convtest::THostDatabase host(kind, "tests/faults/many_products.sql");
  Refuse(host, refusal);
  conversion::TConversion engine;
  ReadyToApply(engine, host, chunk, writes);
  if (stopAfter > 0) engine.OnProgress = [stopAfter](int done, int) { return done != stopAfter; };
  TOutcome outcome;
  try {
    engine.ApplyConversion();
  } catch (const conversion::EConversionError& error) {
    outcome.error = error.what();
  }
  outcome.log =
      Rows(engine.MDModified, {"ID", "PRODUCT_USERCODE", "ACT_TABLE_TAX", "NEW_TABLE_TAX"});
  outcome.marked = Rows(engine.MDProducts, {"PRODUCT_USERCODE"}, true);
  engine.CommitChanges();
  outcome.tables = faults::ReadChecksums(host.Params());
  return outcome;
}

class ChunkEquivalence : public testing::TestWithParam<Kind> {};

TEST_P(ChunkEquivalence, ARefusedRowEndsTheApplyAsRowByRowDoes) {
  for (const TRefusal& refusal : kRefusals) {
    SCOPED_TRACE(refusal.name);
    const TOutcome oneByOne = ApplyRefused(GetParam(), refusal, 1);
    ASSERT_NE(oneByOne.error.find("linha bloqueada"), std::string::npos) << oneByOne.error;
    ASSERT_FALSE(oneByOne.log.empty());
    ASSERT_FALSE(oneByOne.marked.empty());
    for (int chunk : kChunkSizes) {
      for (Writes writes : kChunkWrites) {
        SCOPED_TRACE("rows per chunk: " + std::to_string(chunk) + WritesText(writes));
        const TOutcome chunked = ApplyRefused(GetParam(), refusal, chunk, writes);
        EXPECT_EQ(chunked.error, oneByOne.error);
        EXPECT_EQ(chunked.log, oneByOne.log);
        EXPECT_EQ(chunked.marked, oneByOne.marked);
        EXPECT_EQ(chunked.tables, oneByOne.tables)
            << chunked.tables.Text() << " / " << oneByOne.tables.Text();
      }
    }
  }
}

// A stop asked for after the last row before the refused one: row by row the apply ends there
// without an error; a chunk holding both rows fails, is written again row by row and ends at
// the same place.
TEST_P(ChunkEquivalence, AStopAskedJustBeforeTheRefusedRowEndsAsRowByRow) {
  const TRefusal& refusal = kRefusals[1];
  const TOutcome refused = ApplyRefused(GetParam(), refusal, 1);
  const int before = int(std::count(refused.log.begin(), refused.log.end(), '\n'));
  ASSERT_GT(before, 0);
  const TOutcome oneByOne = ApplyRefused(GetParam(), refusal, 1, Writes::Automatic, before);
  EXPECT_EQ(oneByOne.error, "");
  EXPECT_EQ(oneByOne.log, refused.log);
  for (int chunk : kChunkSizes) {
    for (Writes writes : kChunkWrites) {
      SCOPED_TRACE("rows per chunk: " + std::to_string(chunk) + WritesText(writes));
      const TOutcome chunked = ApplyRefused(GetParam(), refusal, chunk, writes, before);
      EXPECT_EQ(chunked.error, "");
      EXPECT_EQ(chunked.log, oneByOne.log);
      EXPECT_EQ(chunked.marked, oneByOne.marked);
      EXPECT_EQ(chunked.tables, oneByOne.tables)
          << chunked.tables.Text() << " / " << oneByOne.tables.Text();
    }
  }
}

// The statements a set-based apply executes on the tables it writes, by kind.
struct TWritesSeen {
  int SetBased = 0, RowByRow = 0;
};

// Rates with fractions a double cannot hold exactly: the chunk's texts (SQLite) or arrays
// (PostgreSQL) must carry the very values the row-by-row statements bind.
TEST_P(ChunkEquivalence, SetBasedChunksWriteEachTableOncePerChunkAndTheSameDigitsAsRowByRow) {
  struct TRun {
    std::string tables, log;
    TWritesSeen seen;
    std::set<std::string> texts;
  };
  const auto apply = [&](int chunk, Writes writes) {
    convtest::THostDatabase host(GetParam(), "tests/faults/many_products.sql");
    host.Exec("UPDATE fiscalregion_tax SET taxvalue = taxvalue + 0.85 WHERE fiscalregion_code = 2");
    host.Exec("UPDATE fiscalregion_tax SET taxvalue = taxvalue + 0.1 WHERE fiscalregion_code = 3");
    // Codes the products have none of: the chunk's check must match them as row by row.
    host.Exec("UPDATE product SET direct_tax = NULL WHERE code % 7 = 0");
    host.Exec("UPDATE product SET purchase_tax = NULL WHERE code % 11 = 0");
    conversion::TConversion engine;
    ReadyToApply(engine, host, chunk, writes);
    TRun run;
    const int hook = dac::SQLMonitor().AddHook(
        [&](const void*, int, const std::string& text, const std::string&) {
          if (text.find("UPDATE product") == std::string::npos &&
              text.find("UPDATE familyprice") == std::string::npos)
            return;
          run.texts.insert(text);
          const bool setBased = text.find("FROM (VALUES") != std::string::npos ||
                                text.find("FROM unnest(") != std::string::npos;
          ++(setBased ? run.seen.SetBased : run.seen.RowByRow);
        },
        uint8_t(1u << 1));
    engine.ApplyConversion();
    dac::SQLMonitor().RemoveHook(hook);
    run.log = Rows(engine.MDModified, {"ID", "PRODUCT_USERCODE", "ACT_TABLE_TAX", "NEW_TABLE_TAX"});
    engine.CommitChanges();
    run.tables = host.TablesText();
    return run;
  };
  const TRun oneByOne = apply(1, Writes::Automatic);
  const TRun sets = apply(conversion::TConversion::kServerApplyChunkSize, Writes::Sets);
  EXPECT_EQ(sets.tables, oneByOne.tables);
  EXPECT_EQ(sets.log, oneByOne.log);
  // 1,980 products listed: ten chunks, each an update of products, of their prices and of the
  // family prices it is the first to convert.
  const int chunks = 10;
  EXPECT_EQ(sets.seen.RowByRow, 0);
  EXPECT_GE(sets.seen.SetBased, 2 * chunks + 1);
  EXPECT_LE(sets.seen.SetBased, 3 * chunks);
  EXPECT_GT(oneByOne.seen.RowByRow, 3 * 1980);
  // On PostgreSQL the rows travel as array parameters: one text per table, prepared once.
  if (GetParam() == testdb::Kind::PostgreSQL) {
    EXPECT_EQ(sets.texts.size(), 3u);
  }
}

INSTANTIATE_TEST_SUITE_P(RealDrivers, ChunkEquivalence,
                         testing::Values(Kind::SQLite, Kind::PostgreSQL), [](const auto& info) {
                           return std::string(info.param == Kind::SQLite ? "SQLite" : "PostgreSQL");
                         });

}  // namespace
