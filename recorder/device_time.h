#pragma once
// Time on the devices and in recorder files.
//
// Devices count whole seconds since 1990-01-01 00:00:00 in their own local
// time ("device seconds"). Record lines carry the same instant as the text
// "dd.mm.yy hh:mm:ss". The viewer works with date values: days since
// 1899-12-30 with the time of day as fraction. All conversions here are exact
// integer calendar arithmetic and never look at the system locale or time zone.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace recorder {

// Device seconds. Held in 64 bits so that arithmetic on block times (which the
// devices write as unsigned 32-bit values) can never overflow.
using DeviceSeconds = std::int64_t;

// Day number of 1990-01-01 in the day count that starts 1899-12-30.
inline constexpr std::int64_t kDeviceEpochDay = 32874;
inline constexpr std::int64_t kSecondsPerDay = 86400;
// Seconds from the date origin 1899-12-30 to 1990-01-01.
inline constexpr std::int64_t kDeviceEpochOffset_s = kDeviceEpochDay * kSecondsPerDay;

struct CivilTime {
  int year = 1990;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Days since 1970-01-01 of a proleptic Gregorian date, and the inverse.
std::int64_t DaysFromCivil(int year, int month, int day);
CivilTime CivilFromDays(std::int64_t days_since_1970);

bool IsValidCivil(const CivilTime& t);
DeviceSeconds ToDeviceSeconds(const CivilTime& t);
CivilTime ToCivil(DeviceSeconds s);

// The wall-clock time `t` in the computer's local time zone, as device
// seconds: what a PC clock shows, in the same count as the devices' clocks.
DeviceSeconds LocalDeviceSeconds(std::time_t t);

// Date value (days since 1899-12-30 with fraction) and back. The way back
// rounds to the nearest whole second.
double DateValueFromSeconds(DeviceSeconds s);
DeviceSeconds SecondsFromDateValue(double date_value);

// Two-digit years: devices start counting in 1990, so 90..99 are 1990..1999 and
// 00..89 are 2000..2089. (The common 2029 pivot would turn 2030 into 1930.)
int ExpandTwoDigitYear(int yy);

// Parses the 17-character record time stamp "dd.mm.yy hh:mm:ss" from its fixed
// positions: day 1-2, month 4-5, year 7-8, time from position 10. The
// separator characters are not checked, only the digits. Returns nothing when
// a digit is missing or the date or time is impossible.
std::optional<DeviceSeconds> ParseRecordTimeStamp(std::string_view text);

// "dd.mm.yy hh:mm:ss", the form written into record lines.
std::string FormatRecordTimeStamp(DeviceSeconds s);

// "YYYY-MM-DD hh:mm:ss", the form the command-line tools print.
std::string FormatIsoTime(DeviceSeconds s);

// Accepts "YYYY-MM-DD hh:mm:ss" and "dd.mm.yyyy hh:mm:ss"; the time part may
// be left out (midnight) or written as "hh:mm".
std::optional<DeviceSeconds> ParseUserTime(std::string_view text);

}  // namespace recorder
