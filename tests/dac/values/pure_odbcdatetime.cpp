/*
 * Tests the conversions between ODBC date, time and timestamp structs and a double whose integer
 * part counts days from 1899-12-30 and whose fraction is the time of day. Fields out of range
 * raise db::EConvertError. Timestamps go both ways and keep only whole milliseconds of the
 * nanosecond fraction.
 */
#include <gtest/gtest.h>

#include "dac/values/ODBCDateTime.h"
#include "toolkit/db/DateUtils.h"

namespace {

using db::EConvertError;

// Zero-initialises the struct, then casts each field to its own ODBC integer type.
SQL_TIMESTAMP_STRUCT Stamp(int y, int mo, int d, int h, int mi, int s, SQLUINTEGER fraction) {
  SQL_TIMESTAMP_STRUCT t{};
  t.year = SQLSMALLINT(y);
  t.month = SQLUSMALLINT(mo);
  t.day = SQLUSMALLINT(d);
  t.hour = SQLUSMALLINT(h);
  t.minute = SQLUSMALLINT(mi);
  t.second = SQLUSMALLINT(s);
  t.fraction = fraction;
  return t;
}

// One millisecond as a fraction of a day: 86,400,000 milliseconds per day.
constexpr double kMsec = 1.0 / 86400000;

TEST(ODBCDateTime, DateStructGivesTheDayNumber) {
  EXPECT_EQ(dac::DateStructToDateTime(SQL_DATE_STRUCT{1899, 12, 30}), 0);
  EXPECT_EQ(dac::DateStructToDateTime(SQL_DATE_STRUCT{1899, 12, 29}), -1);
  // 2024-02-29 lies 45351 days after 1899-12-30. 2023-02-29, month 13 and year 0 are refused.
  EXPECT_EQ(dac::DateStructToDateTime(SQL_DATE_STRUCT{2024, 2, 29}), 45351);
  EXPECT_EQ(dac::DateStructToDateTime(SQL_DATE_STRUCT{1, 1, 1}), -693593);
  EXPECT_THROW(dac::DateStructToDateTime(SQL_DATE_STRUCT{2023, 2, 29}), EConvertError);
  EXPECT_THROW(dac::DateStructToDateTime(SQL_DATE_STRUCT{2024, 13, 1}), EConvertError);
  EXPECT_THROW(dac::DateStructToDateTime(SQL_DATE_STRUCT{0, 1, 1}), EConvertError);
}

TEST(ODBCDateTime, TimeStructGivesTheTimeOfDay) {
  // 06:00 is a quarter of a day, exactly 0.25.
  EXPECT_EQ(dac::TimeStructToDateTime(SQL_TIME_STRUCT{6, 0, 0}), 0.25);
  EXPECT_DOUBLE_EQ(dac::TimeStructToDateTime(SQL_TIME_STRUCT{23, 59, 59}), 86399.0 / 86400);
  EXPECT_THROW(dac::TimeStructToDateTime(SQL_TIME_STRUCT{24, 0, 0}), EConvertError);
  EXPECT_THROW(dac::TimeStructToDateTime(SQL_TIME_STRUCT{12, 60, 0}), EConvertError);
}

struct StampCase {
  SQL_TIMESTAMP_STRUCT stamp;
  double value;
};

class TimestampTest : public testing::TestWithParam<StampCase> {};

TEST_P(TimestampTest, ConvertsBothWays) {
  const StampCase& c = GetParam();
  // Allows a tenth of a millisecond for floating-point error.
  EXPECT_NEAR(dac::TimestampStructToDateTime(c.stamp), c.value, kMsec / 10);
  SQL_TIMESTAMP_STRUCT back = dac::DateTimeToTimestampStruct(c.value);
  SQL_TIMESTAMP_STRUCT expected = c.stamp;
  // The fraction is in nanoseconds, so integer division drops everything below a millisecond:
  // 123456789 becomes 123000000.
  expected.fraction = expected.fraction / 1000000 * 1000000;  // milliseconds survive
  EXPECT_EQ(back.year, expected.year);
  EXPECT_EQ(back.month, expected.month);
  EXPECT_EQ(back.day, expected.day);
  EXPECT_EQ(back.hour, expected.hour);
  EXPECT_EQ(back.minute, expected.minute);
  EXPECT_EQ(back.second, expected.second);
  EXPECT_EQ(back.fraction, expected.fraction);
}

// The time counts away from zero on negative days: 1899-12-29 06:00 is -1 - 0.25 = -1.25, and
// 1800-01-01 18:00 is -36522.75.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimestampTest,
    testing::Values(StampCase{Stamp(1899, 12, 30, 0, 0, 0, 0), 0},
                    StampCase{Stamp(1899, 12, 30, 6, 0, 0, 0), 0.25},
                    // Before day 0 the time of day is subtracted.
                    StampCase{Stamp(1899, 12, 29, 6, 0, 0, 0), -1.25},
                    StampCase{Stamp(1800, 1, 1, 18, 0, 0, 0), -36522.75},
                    StampCase{Stamp(2024, 2, 29, 12, 0, 0, 500000000), 45351.5 + 500 * kMsec},
                    StampCase{Stamp(2024, 2, 29, 12, 0, 0, 123456789), 45351.5 + 123 * kMsec},
                    StampCase{Stamp(2000, 1, 1, 23, 59, 59, 999000000), 36526 + 86399999 * kMsec},
                    StampCase{Stamp(9999, 12, 31, 0, 0, 0, 0), 2958465}));

TEST(ODBCDateTime, TimestampRejectsInvalidFields) {
  EXPECT_THROW(dac::TimestampStructToDateTime(Stamp(2024, 4, 31, 0, 0, 0, 0)), EConvertError);
  EXPECT_THROW(dac::TimestampStructToDateTime(Stamp(2024, 4, 1, 0, 0, 60, 0)), EConvertError);
  EXPECT_THROW(dac::TimestampStructToDateTime(Stamp(2024, 4, 1, 0, 0, 0, 1000000000)),
               EConvertError);
}

TEST(ODBCDateTime, DateStructTakesTheCalendarDateOnly) {
  // The fraction is dropped, so 45351.99 is still 2024-02-29, and -1.75 stays on day -1,
  // 1899-12-29.
  SQL_DATE_STRUCT d = dac::DateTimeToDateStruct(45351.99);
  EXPECT_EQ(d.year, 2024);
  EXPECT_EQ(d.month, 2);
  EXPECT_EQ(d.day, 29);
  d = dac::DateTimeToDateStruct(-1.75);
  EXPECT_EQ(d.year, 1899);
  EXPECT_EQ(d.month, 12);
  EXPECT_EQ(d.day, 29);
  // A day number far outside the calendar raises db::EConvertError.
  EXPECT_THROW(dac::DateTimeToDateStruct(1e300), EConvertError);
}

TEST(ODBCDateTime, TimestampRoundsToTheMillisecond) {
  // Just short of midnight rounds into the next day rather than to 24:00:00.
  SQL_TIMESTAMP_STRUCT t = dac::DateTimeToTimestampStruct(1 - kMsec / 4);
  // 1 - kMsec/4 rounds to 1.0, which is day 1, 1899-12-31, at 00:00:00.000.
  EXPECT_EQ(t.day, 31);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.fraction, 0u);
}

}  // namespace
