/*
 * Implements the system clock and the calendar helpers over LocalMs: the clock reads the PC clock
 * through the acquisition module and sleeps the calling thread, and the helpers turn milliseconds
 * into a weekday, a QDate, a QTime and a formatted text.
 */
#include "collector/batch/clock.h"

#include <QThread>

#include "collector/acquisition/acquisition.h"

namespace collector::batch {

using namespace Qt::StringLiterals;

LocalMs SystemClock::NowMs() {
  return acquisition::PcClockMs();
}

void SystemClock::Sleep(int ms) {
  // Zero or a negative time returns at once without sleeping.
  if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
}

int IsoWeekday(LocalMs ms) {
  // 1990-01-01 was a Monday.
  const LocalMs days = StartOfDay(ms) / kMsPerDay;
  // The double modulo keeps days before the epoch in range: ms = -1 gives StartOfDay -kMsPerDay,
  // days -1, (-1 % 7 + 7) % 7 = 6, so 7 (Sunday).
  return static_cast<int>(((days % 7) + 7) % 7) + 1;
}

QDate DateOf(LocalMs ms) {
  const recorder::CivilTime t = CivilFromMs(ms);
  return QDate(t.year, t.month, t.day);
}

QTime TimeOf(LocalMs ms) {
  const recorder::CivilTime t = CivilFromMs(ms);
  return QTime(t.hour, t.minute, t.second);
}

QString FormatLocal(LocalMs ms, const QString& date_format) {
  return DateOf(ms).toString(date_format) + u' ' + TimeOf(ms).toString(u"HH:mm:ss"_s);
}

}  // namespace collector::batch
