/*
 * Converts between the ODBC date, time and timestamp structures and date-time values through
 * db::EncodeDate, EncodeTime, DecodeDate and DecodeTime. A timestamp's nanosecond fraction maps to
 * and from whole milliseconds.
 */
#include "dac/values/ODBCDateTime.h"

#include "toolkit/db/DateUtils.h"

namespace dac {

namespace {
constexpr SQLUINTEGER kNanosecondsPerMillisecond = 1000000;
}

db::TDateTime DateStructToDateTime(const SQL_DATE_STRUCT& value) {
  return db::EncodeDate(value.year, value.month, value.day);
}

db::TDateTime TimeStructToDateTime(const SQL_TIME_STRUCT& value) {
  // The time structure has no fraction field, so the milliseconds are 0.
  return db::EncodeTime(value.hour, value.minute, value.second, 0);
}

db::TDateTime TimestampStructToDateTime(const SQL_TIMESTAMP_STRUCT& value) {
  db::TDateTime date = db::EncodeDate(value.year, value.month, value.day);
  // Integer division drops the nanoseconds below a millisecond: a fraction of 1999999 gives 1 ms.
  db::TDateTime time = db::EncodeTime(value.hour, value.minute, value.second,
                                      int(value.fraction / kNanosecondsPerMillisecond));
  // Example: a date of -1 with a time of 0.25 gives -1.25, not -0.75.
  return date < 0 ? date - time : date + time;
}

SQL_DATE_STRUCT DateTimeToDateStruct(db::TDateTime value) {
  int year = 0, month = 0, day = 0;
  db::DecodeDate(value, year, month, day);
  SQL_DATE_STRUCT result{};
  result.year = SQLSMALLINT(year);
  result.month = SQLUSMALLINT(month);
  result.day = SQLUSMALLINT(day);
  return result;
}

SQL_TIMESTAMP_STRUCT DateTimeToTimestampStruct(db::TDateTime value) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  db::DecodeDate(value, year, month, day);
  db::DecodeTime(value, hour, minute, second, msec);
  SQL_TIMESTAMP_STRUCT result{};
  result.year = SQLSMALLINT(year);
  result.month = SQLUSMALLINT(month);
  result.day = SQLUSMALLINT(day);
  result.hour = SQLUSMALLINT(hour);
  result.minute = SQLUSMALLINT(minute);
  result.second = SQLUSMALLINT(second);
  // Back to nanoseconds: 250 ms gives 250000000. Precision finer than a millisecond is not
  // recovered.
  result.fraction = SQLUINTEGER(msec) * kNanosecondsPerMillisecond;
  return result;
}

}  // namespace dac
