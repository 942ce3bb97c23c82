// Buffer sizes of result columns from what the driver declares, without a database.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "dac/ODBCTypeMaps.h"

namespace {

struct TDecimalSizeCase {
  SQLSMALLINT sqlType;
  SQLULEN columnSize;
  int64_t bufferSize;
};

// The expected sizes keep a floor of 34 bytes for column sizes 0 through 30 and add four bytes
// above that (31 gives 35, 38 gives 42). They stop at 1004 from 1000 digits on.
TEST(DecimalBufferSize, HoldsEveryDigitWithSignZeroSeparatorAndTerminator) {
  // Even the largest SQLULEN must give 1004, so the size is capped, never taken from the column
  // size.
  const SQLULEN huge = std::numeric_limits<SQLULEN>::max();
  for (const TDecimalSizeCase& c : {TDecimalSizeCase{SQL_NUMERIC, 10, 34},
                                    TDecimalSizeCase{SQL_DECIMAL, 0, 34},
                                    TDecimalSizeCase{SQL_NUMERIC, 30, 34},
                                    TDecimalSizeCase{SQL_NUMERIC, 31, 35},
                                    TDecimalSizeCase{SQL_NUMERIC, 40, 44},
                                    TDecimalSizeCase{SQL_DECIMAL, 38, 42},
                                    TDecimalSizeCase{SQL_NUMERIC, 1000, 1004},
                                    TDecimalSizeCase{SQL_NUMERIC, SQLULEN(1) << 31, 1004},
                                    TDecimalSizeCase{SQL_DECIMAL, huge, 1004}}) {
    SCOPED_TRACE(c.columnSize);
    EXPECT_EQ(dac::SQLTypeBufferSize(c.sqlType, c.columnSize), c.bufferSize);
  }
}

}  // namespace
