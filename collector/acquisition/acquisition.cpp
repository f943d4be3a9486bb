/*
 * Gives acquisition work the PC clock in device milliseconds, one device request with the standard
 * tries, and a reply's leading number.
 */
#include "collector/acquisition/acquisition.h"

#include <QDateTime>

#include "recorder/device_header.h"
#include "recorder/device_time.h"

namespace collector::acquisition {

std::int64_t PcClockMs() {
  const QDateTime now = QDateTime::currentDateTime();
  const QDate d = now.date();
  const QTime t = now.time();
  const recorder::CivilTime civil{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
  // Only whole seconds go through the device-time conversion; the milliseconds are added
  // afterwards, so 12:00:05.250 gives that second's value times 1000 plus 250.
  return recorder::ToDeviceSeconds(civil) * 1000 + t.msec();
}

QString Ask(AcquisitionContext& ctx, const QString& command) {
  std::int16_t tries = foundation::kRequestTries;
  return ctx.ecl.SendCommand(command, false, false, tries);
}

double ReplyNumber(const QString& reply) {
  return recorder::LeadingNumber(reply.toLatin1().toStdString());
}

}  // namespace collector::acquisition
