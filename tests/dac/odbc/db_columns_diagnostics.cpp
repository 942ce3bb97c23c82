// Diagnostic records of the real drivers read whole: long messages with accented characters
// arrive complete, as one record, and always as valid UTF-8.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "dac/odbc/ODBCError.h"
#include "dac/statements/ODBCStmt.h"
#include "tests/support/DacSupport.h"

using namespace dac;
using dactest::RealDatabaseTest;

namespace {

const std::string kCedilla = "\xc3\xa7";  // "ç"

std::string Repeat(const std::string& text, size_t count) {
  std::string result;
  for (size_t i = 0; i < count; ++i) result += text;
  return result;
}

// glibc's converter refuses every byte sequence that is not UTF-8.
bool IsValidUtf8(const std::string& text) {
  iconv_t converter = iconv_open("UTF-8", "UTF-8");
  std::string copy = text, out(text.size() + 4, '\0');
  char* in = copy.data();
  char* to = out.data();
  size_t inLeft = copy.size(), outLeft = out.size();
  const bool valid = iconv(converter, &in, &inLeft, &to, &outLeft) != size_t(-1) && inLeft == 0;
  iconv_close(converter);
  return valid;
}

// The longest run of "ç" in text.
size_t LongestCedillaRun(const std::string& text) {
  size_t longest = 0, run = 0;
  for (size_t i = 0; i + 1 < text.size();) {
    if (text.compare(i, 2, kCedilla) == 0) {
      longest = std::max(longest, ++run);
      i += 2;
    } else {
      run = 0;
      ++i;
    }
  }
  return longest;
}

class DiagnosticsTest : public RealDatabaseTest {
 protected:
  void SetUp() override {
    Prepare(database);
    database.Open();
    statement.SetConnection(&database);
  }
  // The error of a statement that fails with a message holding count times "ç".
  EODBCError FailWith(size_t count) {
    const std::string text = Repeat(kCedilla, count);
    statement.Close();
    statement.SetSQLText(IsPostgres() ? "DO $$BEGIN RAISE EXCEPTION '%', repeat('" + kCedilla +
                                            "', " + std::to_string(count) + "); END$$"
                                      : "SELECT * FROM \"" + text + "\"");
    try {
      statement.Execute();
    } catch (const EODBCError& error) {
      return error;
    }
    throw std::runtime_error("the statement did not fail");
  }

  TDACDatabase database;
  TODBCStatement statement;
};

TEST_P(DiagnosticsTest, LongAccentedMessageArrivesWholeAsOneRecord) {
  for (size_t count : {size_t(124), size_t(200), size_t(3000)}) {
    SCOPED_TRACE(count);
    const EODBCError error = FailWith(count);
    ASSERT_EQ(error.DiagRecs().size(), 1u);
    const TDiagRec& record = error.DiagRecs()[0];
    EXPECT_EQ(record.SqlState, IsPostgres() ? "P0001" : "HY000");
    EXPECT_TRUE(IsValidUtf8(record.Message));
    EXPECT_TRUE(IsValidUtf8(error.what()));
    EXPECT_NE(std::string(error.what()).find(record.Message), std::string::npos);
    // Each driver keeps a message up to a size of its own (psqlODBC 4095 bytes, the SQLite
    // driver 512); every character it kept arrives.
    const size_t driverBytes = IsPostgres() ? 4095 : 512;
    const size_t driverLimit = (driverBytes - record.Message.find(kCedilla)) / 2;
    EXPECT_EQ(LongestCedillaRun(record.Message), std::min(count, driverLimit));
  }
}

INSTANTIATE_FOR_BOTH_DATABASES(DiagnosticsTest);

}  // namespace
