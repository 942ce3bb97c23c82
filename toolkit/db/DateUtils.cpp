/*
 * Converts between calendar dates and times and TDateTime, a double whose integer part counts days
 * from 30 December 1899 and whose fraction is the time of day, and reads and writes their text
 * forms. Encoding goes through TryEncodeDate and TryEncodeTime, which check ranges before
 * computing anything. Decoding first splits a value into whole days and milliseconds with
 * SplitDateTime, then turns the days into a year, month and day by counting off 400-, 100-, 4- and
 * 1-year cycles. StrToDateTime parses with small readers that advance a shared position through
 * the text. DateTimeToStr and the readers both take their separators from FormatSettings(), so
 * changing those settings changes what is written and what is accepted.
 */
#include "toolkit/db/DateUtils.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "toolkit/db/FormatSettings.h"
#include "toolkit/db/TextUtils.h"

namespace db {

namespace {

constexpr int64_t kMSecsPerDay = 86400000;
// Days from 1 January of year 1 to 30 December 1899, the day numbered 0.
constexpr int kDateDelta = 693594;

// Gregorian rule: 1900 is not a leap year but 2000 is.
bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// The day number counts days in earlier years (y*365 plus the leap days y/4 - y/100 + y/400), adds
// the day of the year and subtracts kDateDelta. For 1 January 1900: y = 1899, 693135 + 474 - 18 +
// 4 + 1 = 693596, minus 693594 gives 2.
bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return false;
  int dayOfYear = day;
  for (int m = 1; m < month; ++m) dayOfYear += DaysInMonth(year, m);
  int y = year - 1;
  result = double(y * 365 + y / 4 - y / 100 + y / 400 + dayOfYear - kDateDelta);
  return true;
}

// Gives the time as a fraction of a day, e.g. 12:00:00 is 43200 / 86400 = 0.5. The fraction of a
// second must lie in [0, 1).
bool TryEncodeTime(int hour, int minute, int second, double fraction, double& result) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      fraction < 0 || fraction >= 1)
    return false;
  result = (hour * 3600 + minute * 60 + second + fraction) / 86400.0;
  return true;
}

// A date before day 0 carries its time of day with the sign of the date: -1.25 is
// 29 December 1899 at 06:00.
TDateTime CombineDateTime(TDateTime date, double time) {
  return date < 0 ? date - time : date + time;
}

// Whole days (towards zero) and the time of day in milliseconds, rounded to the millisecond.
void SplitDateTime(TDateTime value, int64_t& days, int64_t& msecs) {
  // NaN, infinity and values beyond 3e6 days either way are rejected before the value is scaled to
  // milliseconds.
  if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
    throw EConvertError("Invalid argument to date encode");
  // Rounding the whole value to milliseconds first lets a time of 23:59:59.9996 carry into the
  // next day rather than decode as 24:00. Division truncates towards zero and the remainder is
  // taken from the magnitude: -1.25 gives total -108000000, days -1 and msecs 21600000 (06:00).
  int64_t total = std::llround(value * kMSecsPerDay);
  days = total / kMSecsPerDay;
  msecs = (total < 0 ? -total : total) % kMSecsPerDay;
}

// 3652059 is the day count up to the end of year 9999. Worked example for day 0: d = 693593, y400
// = 4 leaves 109205, y100 = 2 leaves 36157, y4 = 24 leaves 1093, y1 = 2 leaves 363, year 1899,
// then the month loop gives 30 December. The min(..., 3) caps keep the last day of a 400-year or
// 4-year cycle inside its leap year.
void DecodeDays(int64_t days, int& year, int& month, int& day) {
  int64_t d = days + kDateDelta - 1;  // 0 = 1 January of year 1
  if (d < 0 || d >= 3652059) throw EConvertError("Invalid argument to date encode");
  int64_t y400 = d / 146097;
  d %= 146097;
  int64_t y100 = std::min<int64_t>(d / 36524, 3);
  d -= y100 * 36524;
  int64_t y4 = d / 1461;
  d %= 1461;
  int64_t y1 = std::min<int64_t>(d / 365, 3);
  d -= y1 * 365;
  year = int(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
  month = 1;
  while (d >= DaysInMonth(year, month)) d -= DaysInMonth(year, month++);
  day = int(d + 1);
}

// Reads 1..maxDigits decimal digits at pos.
bool ReadNumber(std::string_view text, size_t& pos, size_t maxDigits, int& value) {
  size_t start = pos;
  value = 0;
  while (pos < text.size() && pos - start < maxDigits && text[pos] >= '0' && text[pos] <= '9')
    value = value * 10 + (text[pos++] - '0');
  return pos > start;
}

bool Expect(std::string_view text, size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

// Date part: dd/mm/yyyy with the date separator, or ISO yyyy-mm-dd.
bool ReadDate(std::string_view text, size_t& pos, TDateTime& date) {
  size_t start = pos;
  int a = 0, b = 0, c = 0;
  if (!ReadNumber(text, pos, 4, a)) return false;
  if (pos - start == 4) {
    return Expect(text, pos, '-') && ReadNumber(text, pos, 2, b) && Expect(text, pos, '-') &&
           ReadNumber(text, pos, 2, c) && TryEncodeDate(a, b, c, date);
  }
  char sep = FormatSettings().DateSeparator;
  if (pos - start > 2 || !Expect(text, pos, sep) || !ReadNumber(text, pos, 2, b) ||
      !Expect(text, pos, sep))
    return false;
  size_t yearStart = pos;
  return ReadNumber(text, pos, 4, c) && pos - yearStart == 4 && TryEncodeDate(c, b, a, date);
}

// Time part: hh:nn[:ss[.fff...]] with the time separator (or ':').
bool ReadTime(std::string_view text, size_t& pos, double& time) {
  char sep = FormatSettings().TimeSeparator;
  // At each position either the configured separator or ':' is accepted.
  auto expectSep = [&] { return Expect(text, pos, sep) || Expect(text, pos, ':'); };
  int hour = 0, minute = 0, second = 0;
  double fraction = 0;
  if (!ReadNumber(text, pos, 2, hour) || !expectSep() || !ReadNumber(text, pos, 2, minute))
    return false;
  // Seconds are optional, so hh:nn ends here.
  if (pos < text.size() && expectSep()) {
    if (!ReadNumber(text, pos, 2, second)) return false;
    // Either '.' or the decimal separator starts the fraction. Digits beyond the millisecond still
    // count before rounding.
    if (pos < text.size() && (text[pos] == '.' || text[pos] == FormatSettings().DecimalSeparator)) {
      double scale = 0.1;
      size_t start = ++pos;
      for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos, scale /= 10)
        fraction += (text[pos] - '0') * scale;
      if (pos == start) return false;
      // Rounded to the millisecond, the precision of the date-time value.
      fraction = std::min(std::round(fraction * 1000) / 1000, 0.999);
    }
  }
  return TryEncodeTime(hour, minute, second, fraction, time);
}

}  // namespace

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime result = 0;
  if (!TryEncodeDate(year, month, day, result))
    throw EConvertError("Invalid argument to date encode");
  return result;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  double result = 0;
  // Milliseconds are checked here because TryEncodeTime only sees the fraction they become.
  if (millisecond < 0 || millisecond > 999 ||
      !TryEncodeTime(hour, minute, second, millisecond / 1000.0, result))
    throw EConvertError("Invalid argument to time encode");
  return result;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  int64_t days = 0, msecs = 0;
  SplitDateTime(value, days, msecs);
  DecodeDays(days, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond) {
  int64_t days = 0, msecs = 0;
  SplitDateTime(value, days, msecs);
  hour = int(msecs / 3600000);
  minute = int(msecs / 60000 % 60);
  second = int(msecs / 1000 % 60);
  millisecond = int(msecs % 1000);
}

std::string DateTimeToStr(TDateTime value) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, second, msec);
  const TFormatSettings& fs = FormatSettings();
  char buffer[48];
  int n = std::snprintf(buffer, sizeof buffer, "%02d%c%02d%c%04d", day, fs.DateSeparator, month,
                        fs.DateSeparator, year);
  // The time part is left out only at exact midnight. Milliseconds are never written, but a
  // nonzero millisecond alone still produces " 00:00:00".
  if (hour != 0 || minute != 0 || second != 0 || msec != 0)
    std::snprintf(buffer + n, sizeof buffer - n, " %02d%c%02d%c%02d", hour, fs.TimeSeparator,
                  minute, fs.TimeSeparator, second);
  return buffer;
}

TDateTime StrToDateTime(const std::string& text) {
  // White space around the text is ignored.
  std::string_view s = TrimWhiteSpace(text);
  size_t pos = 0;
  TDateTime date = 0;
  double time = 0;
  if (!ReadDate(s, pos, date)) RaiseNotValid(text, "date and time");
  if (pos < s.size()) {
    // After the date only blanks or 'T' may follow. Several blanks, a blank then 'T', or 'T' alone
    // are all accepted; any text left after the time is rejected by the pos check below.
    if (s[pos] != ' ' && s[pos] != 'T') RaiseNotValid(text, "date and time");
    while (pos < s.size() && s[pos] == ' ') ++pos;
    if (pos < s.size() && s[pos] == 'T') ++pos;
    if (!ReadTime(s, pos, time) || pos != s.size()) RaiseNotValid(text, "date and time");
  }
  return CombineDateTime(date, time);
}

TDateTime Now() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const time_t seconds = system_clock::to_time_t(now);
  // The milliseconds come from the same clock reading as the seconds, so the two agree.
  const int millisecond =
      static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  tm local{};
  localtime_r(&seconds, &local);
  return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         EncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), millisecond);
}

}  // namespace db
