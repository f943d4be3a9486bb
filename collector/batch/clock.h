#pragma once
// The time the program runner, the batch programs and the alarms live by:
// the PC's local wall-clock time as the devices count it (naive local time,
// no time zone), in milliseconds, and a way to let time pass. The program
// uses the system clock; tests put a clock in its place that advances only
// when told, so that alarms, pauses and repeats are tested without waiting.

#include <QDate>
#include <QString>
#include <QTime>
#include <cstdint>

#include "recorder/device_time.h"

namespace collector::batch {

// Milliseconds since 1990-01-01 00:00:00, local time.
using LocalMs = std::int64_t;
inline constexpr LocalMs kMsPerSecond = 1000;
inline constexpr LocalMs kMsPerDay = 86400 * kMsPerSecond;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalMs NowMs() = 0;
  // Lets about `ms` pass (the caller processes events between slices).
  virtual void Sleep(int ms) = 0;
};

class SystemClock final : public Clock {
 public:
  LocalMs NowMs() override;
  void Sleep(int ms) override;
};

inline LocalMs MsFromCivil(const recorder::CivilTime& t) {
  return recorder::ToDeviceSeconds(t) * kMsPerSecond;
}
// Whole seconds: the part of a second is dropped.
inline recorder::CivilTime CivilFromMs(LocalMs ms) {
  return recorder::ToCivil(ms >= 0 ? ms / kMsPerSecond : (ms - kMsPerSecond + 1) / kMsPerSecond);
}
// Midnight at the start of the day of `ms`.
inline LocalMs StartOfDay(LocalMs ms) {
  return ms - ((ms % kMsPerDay) + kMsPerDay) % kMsPerDay;
}
// 1 = Monday .. 7 = Sunday.
int IsoWeekday(LocalMs ms);

QDate DateOf(LocalMs ms);
QTime TimeOf(LocalMs ms);
// `date_format` (Qt letters) and the time as "HH:mm:ss".
QString FormatLocal(LocalMs ms, const QString& date_format);

}  // namespace collector::batch
