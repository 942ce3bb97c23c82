// Buffer sizes of result columns from what the driver declares, without a database.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "dac/values/ODBCTypeMaps.h"

namespace {

struct TDecimalSizeCase {
  SQLSMALLINT sqlType;
  SQLULEN columnSize;
  int64_t bufferSize;
};

// The buffer is the column size plus 4 (sign, leading zero, separator, terminator). Sizes up to
// 30, including 0, get 34, and sizes are capped at 1000 digits, so 31 gives 35 while 2^31 and the
// largest SQLULEN give 1004.
TEST(DecimalBufferSize, HoldsEveryDigitWithSignZeroSeparatorAndTerminator) {
  const SQLULEN huge = std::numeric_limits<SQLULEN>::max();
  for (const TDecimalSizeCase& c :
       {TDecimalSizeCase{SQL_NUMERIC, 10, 34}, TDecimalSizeCase{SQL_DECIMAL, 0, 34},
        TDecimalSizeCase{SQL_NUMERIC, 30, 34}, TDecimalSizeCase{SQL_NUMERIC, 31, 35},
        TDecimalSizeCase{SQL_NUMERIC, 40, 44}, TDecimalSizeCase{SQL_DECIMAL, 38, 42},
        TDecimalSizeCase{SQL_NUMERIC, 1000, 1004},
        TDecimalSizeCase{SQL_NUMERIC, SQLULEN(1) << 31, 1004},
        TDecimalSizeCase{SQL_DECIMAL, huge, 1004}}) {
    // Labels each failure with the column size, since the loop runs every case in one test.
    SCOPED_TRACE(c.columnSize);
    EXPECT_EQ(dac::SQLTypeBufferSize(c.sqlType, c.columnSize), c.bufferSize);
  }
}

struct TRemapCase {
  SQLSMALLINT sqlType;
  SQLULEN columnSize;
  SQLSMALLINT remapped;
};

// Text types whose size is 0 or above kMaxBoundCharacters turn into their long variants, while
// exactly kMaxBoundCharacters stays bound. Wide types turn into the wide long type.
TEST(RemapHugeSQLType, UnknownAndHugeTextSizesBecomeLongTypes) {
  const SQLULEN huge = std::numeric_limits<SQLULEN>::max();
  // Going through int64_t gives the value that a negative 32-bit size takes after sign extension,
  // which must count as huge.
  const SQLULEN signExtended = SQLULEN(int64_t(INT32_MIN));
  for (const TRemapCase& c :
       {TRemapCase{SQL_VARCHAR, 255, SQL_VARCHAR},
        TRemapCase{SQL_CHAR, dac::kMaxBoundCharacters, SQL_CHAR},
        TRemapCase{SQL_VARCHAR, dac::kMaxBoundCharacters + 1, SQL_LONGVARCHAR},
        TRemapCase{SQL_VARCHAR, 0, SQL_LONGVARCHAR},
        TRemapCase{SQL_CHAR, 2147483647, SQL_LONGVARCHAR},
        TRemapCase{SQL_VARCHAR, huge, SQL_LONGVARCHAR},
        TRemapCase{SQL_VARCHAR, signExtended, SQL_LONGVARCHAR},
        TRemapCase{SQL_WVARCHAR, 40, SQL_WVARCHAR}, TRemapCase{SQL_WVARCHAR, 0, SQL_WLONGVARCHAR},
        TRemapCase{SQL_WCHAR, huge, SQL_WLONGVARCHAR},
        // long, fixed-size and decimal types keep theirs
        TRemapCase{SQL_LONGVARCHAR, 2147483647, SQL_LONGVARCHAR},
        TRemapCase{SQL_VARBINARY, huge, SQL_VARBINARY}, TRemapCase{SQL_INTEGER, 0, SQL_INTEGER},
        TRemapCase{SQL_NUMERIC, huge, SQL_NUMERIC}}) {
    SCOPED_TRACE(testing::Message() << c.sqlType << " of " << c.columnSize);
    SQLSMALLINT sqlType = c.sqlType;
    dac::RemapHugeSQLType(sqlType, c.columnSize);
    EXPECT_EQ(sqlType, c.remapped);
  }
}

}  // namespace
