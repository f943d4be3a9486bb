/*
 * Converts between calendar dates, device seconds counted from 1990-01-01, the record time-stamp
 * text, user-typed times and date values counted from 1899-12-30. Calendar arithmetic goes through
 * std::chrono day counts since 1970. ToDeviceSeconds and ToCivil shift those counts by the 7305
 * days between the two origins. The parsers read digits at fixed positions through Digits, which
 * yields -1 for any non-digit, and leave the range checks to IsValidCivil, so every parse passes
 * through it before converting.
 */
#include "recorder/device_time.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace recorder {
namespace {

// Days from 1970-01-01 to 1990-01-01.
constexpr std::int64_t kUnixDaysAt1990 = 7305;

// Reads `count` decimal digits at `pos`; -1 when any is not a digit.
int Digits(std::string_view s, std::size_t pos, std::size_t count) {
  // The bounds check comes first, so a short string gives -1 instead of reading past its end.
  if (pos + count > s.size()) return -1;
  int v = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    const char c = s[i];
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Parses "hh:mm:ss" or "hh:mm" at `pos` to the end of `s` (trailing blanks allowed).
bool ParseClock(std::string_view s, std::size_t pos, CivilTime& t) {
  while (pos < s.size() && s[pos] == ' ')
    ++pos;
  // Trailing blanks are cut from the view itself so that the length checks below can require the
  // string to end right after "hh:mm" or "hh:mm:ss".
  while (!s.empty() && s.back() == ' ')
    s.remove_suffix(1);
  if (pos >= s.size()) return true;  // no time: midnight
  t.hour = Digits(s, pos, 2);
  // Digits may already have returned -1 here; the fields are tested only at the end, once the
  // layout is known.
  if (pos + 2 >= s.size() || s[pos + 2] != ':') return false;
  t.minute = Digits(s, pos + 3, 2);
  t.second = 0;
  if (s.size() == pos + 5) return t.hour >= 0 && t.minute >= 0;
  if (s.size() != pos + 8 || s[pos + 5] != ':') return false;
  t.second = Digits(s, pos + 6, 2);
  return t.hour >= 0 && t.minute >= 0 && t.second >= 0;
}

}  // namespace

// The calendar is the standard library's proleptic Gregorian one. The
// simulator writes its files' time stamps through these same functions, so a
// round trip could never show a fault in calendar code of our own.
std::int64_t DaysFromCivil(int year, int month, int day) {
  namespace chr = std::chrono;
  const chr::year_month_day date{chr::year{year}, chr::month{static_cast<unsigned>(month)},
                                 chr::day{static_cast<unsigned>(day)}};
  // Example: 1990-01-01 gives 7305, the value of kUnixDaysAt1990.
  return chr::sys_days{date}.time_since_epoch().count();
}

CivilTime CivilFromDays(std::int64_t days_since_1970) {
  namespace chr = std::chrono;
  const chr::year_month_day date{chr::sys_days{chr::days{days_since_1970}}};
  CivilTime t;
  t.year = static_cast<int>(date.year());
  t.month = static_cast<int>(static_cast<unsigned>(date.month()));
  t.day = static_cast<int>(static_cast<unsigned>(date.day()));
  return t;
}

bool IsValidCivil(const CivilTime& t) {
  namespace chr = std::chrono;
  // The plain range checks come first so that a -1 from Digits is rejected before it is cast to
  // unsigned for chrono; date.ok() then rejects days a month lacks, such as 30 February.
  if (t.year < 1 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31) {
    return false;
  }
  const chr::year_month_day date{chr::year{t.year}, chr::month{static_cast<unsigned>(t.month)},
                                 chr::day{static_cast<unsigned>(t.day)}};
  return date.ok() && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 &&
         t.second >= 0 && t.second <= 59;
}

DeviceSeconds ToDeviceSeconds(const CivilTime& t) {
  const std::int64_t days = DaysFromCivil(t.year, t.month, t.day) - kUnixDaysAt1990;
  // Example: 1990-01-02 00:00:01 gives 1 * 86400 + 1 = 86401.
  return days * kSecondsPerDay + t.hour * 3600 + t.minute * 60 + t.second;
}

CivilTime ToCivil(DeviceSeconds s) {
  std::int64_t days = s / kSecondsPerDay;
  std::int64_t rest = s % kSecondsPerDay;
  // Integer division truncates toward zero, so negative times are floored by hand: s = -1 gives
  // days -1 and rest 86399, that is 1989-12-31 23:59:59.
  if (rest < 0) {
    rest += kSecondsPerDay;
    --days;
  }
  CivilTime t = CivilFromDays(days + kUnixDaysAt1990);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

DeviceSeconds LocalDeviceSeconds(std::time_t t) {
#if defined(__cpp_lib_chrono) && __cpp_lib_chrono >= 201907L
  // The standard library's time zone database, where it has one.
  namespace chr = std::chrono;
  // to_local adds the zone's offset for that instant; counting its seconds from 1970 and
  // subtracting the 1990 origin gives device seconds.
  const auto local = chr::current_zone()->to_local(chr::system_clock::from_time_t(t));
  return chr::floor<chr::seconds>(local).time_since_epoch().count() -
         kUnixDaysAt1990 * kSecondsPerDay;
#else
  // Standard libraries without a time zone database (libstdc++ before 13):
  // the C library's thread-safe conversion, here and nowhere else.
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &t);
#else
  localtime_r(&t, &local);
#endif
  // tm_year counts from 1900 and tm_mon from 0, hence the corrections.
  return ToDeviceSeconds({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec});
#endif
}

double DateValueFromSeconds(DeviceSeconds s) {
  // Example: s = 43200 gives 0.5 + 32874 = 32874.5, noon of 1990-01-01.
  return static_cast<double>(s) / kSecondsPerDay + static_cast<double>(kDeviceEpochDay);
}

DeviceSeconds SecondsFromDateValue(double date_value) {
  // Rounding happens before the epoch is subtracted, so the result is whole seconds: 32874.5 gives
  // 2840356800 - 2840313600 = 43200.
  return static_cast<DeviceSeconds>(std::llround(date_value * kSecondsPerDay)) -
         kDeviceEpochOffset_s;
}

int ExpandTwoDigitYear(int yy) {
  // Example: 89 gives 2089 and 90 gives 1990.
  return yy >= 90 ? 1900 + yy : 2000 + yy;
}

std::optional<DeviceSeconds> ParseRecordTimeStamp(std::string_view text) {
  if (text.size() < 17) return std::nullopt;
  CivilTime t;
  t.day = Digits(text, 0, 2);
  t.month = Digits(text, 3, 2);
  const int yy = Digits(text, 6, 2);
  t.hour = Digits(text, 9, 2);
  t.minute = Digits(text, 12, 2);
  t.second = Digits(text, 15, 2);
  // The year is checked here because ExpandTwoDigitYear would turn -1 into a valid 1999; a -1 in
  // any other field is caught by IsValidCivil.
  if (yy < 0) return std::nullopt;
  t.year = ExpandTwoDigitYear(yy);
  if (!IsValidCivil(t)) return std::nullopt;
  return ToDeviceSeconds(t);
}

std::string FormatRecordTimeStamp(DeviceSeconds s) {
  const CivilTime t = ToCivil(s);
  char buf[32];
  // year % 100 reverses ExpandTwoDigitYear only for the years 1990 to 2089.
  std::snprintf(buf, sizeof buf, "%02d.%02d.%02d %02d:%02d:%02d", t.day, t.month, t.year % 100,
                t.hour, t.minute, t.second);
  return buf;
}

std::string FormatIsoTime(DeviceSeconds s) {
  const CivilTime t = ToCivil(s);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return buf;
}

std::optional<DeviceSeconds> ParseUserTime(std::string_view text) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  CivilTime t;
  std::size_t clock_pos = 10;
  // The separators at their fixed positions pick the form; both forms are ten characters long, so
  // the clock always starts at index 10.
  if (text.size() >= 10 && text[4] == '-' && text[7] == '-') {
    t.year = Digits(text, 0, 4);
    t.month = Digits(text, 5, 2);
    t.day = Digits(text, 8, 2);
  } else if (text.size() >= 10 && text[2] == '.' && text[5] == '.') {
    t.day = Digits(text, 0, 2);
    t.month = Digits(text, 3, 2);
    t.year = Digits(text, 6, 4);
  } else {
    return std::nullopt;
  }
  // After the date only a blank or 'T' may follow, so "2024-03-05T10:20" and "05.03.2024 10:20:30"
  // pass while "2024-03-051" does not.
  if (text.size() > clock_pos && text[clock_pos] != ' ' && text[clock_pos] != 'T') {
    return std::nullopt;
  }
  if (text.size() > clock_pos && text[clock_pos] == 'T') ++clock_pos;
  if (!ParseClock(text, clock_pos, t) || !IsValidCivil(t)) return std::nullopt;
  return ToDeviceSeconds(t);
}

}  // namespace recorder
