#include "collector/acquisition/time_sync.h"

#include <QElapsedTimer>
#include <QThread>
#include <cmath>
#include <cstdlib>

namespace collector::acquisition {

using namespace Qt::StringLiterals;

namespace {

constexpr char kRadioClockQuery[] = "all,dcf@,+,na,!";
constexpr char kClockQuery[] = "aa:time-, 0,+, !";
constexpr char kSetClock[] = ",aa:,time// = .,all-,time//= x:x:x x.x.x";
// Above this DCF answer the devices' clocks are radio-synchronised.
constexpr double kRadioSynchronised = 1;
// The wait for the start of a second sleeps in slices this long, so that the
// window stays responsive, and gives up after the limit should the clock
// stand still.
constexpr int kWaitSliceMs = 20;
constexpr int kWaitLimitMs = 2000;

// Sleeps, letting the window process events, until the PC's second has just
// begun.
void WaitForSecondStart(AcquisitionContext& ctx) {
  QElapsedTimer waited;
  waited.start();
  for (;;) {
    const auto into_second = static_cast<int>(((ctx.pc_clock_ms() % 1000) + 1000) % 1000);
    if (into_second <= kSecondStartMs || waited.elapsed() > kWaitLimitMs) return;
    ctx.host().ProcessEvents();
    QThread::msleep(static_cast<unsigned long>(std::min(1000 - into_second, kWaitSliceMs)));
  }
}

}  // namespace

void SyncDeviceTime(AcquisitionContext& ctx) {
  if (ctx.state.timeSyncToDevice != 1) return;
  const QString& connection = ctx.ecl.connectionName();
  const QString part = connection.isEmpty() ? QString() : u" ("_s + connection + u')';
  const auto log = [&](const QString& line) {
    ctx.log.WriteLogLine(line + part, !ctx.log.LogEventEnabled(foundation::kLogTimeSync, true));
  };

  const QString radio = Ask(ctx, QString::fromLatin1(kRadioClockQuery));
  if (!IsErrorReply(radio) && ReplyNumber(radio) > kRadioSynchronised) {
    log(u"***** DCF77 detected"_s);
    return;
  }
  // An error reply reads as time 0, a difference far beyond any limit.
  const double device_s = ReplyNumber(Ask(ctx, QString::fromLatin1(kClockQuery)));
  const double pc_s = static_cast<double>(ctx.pc_clock_ms()) / 1000;
  const auto delta = static_cast<std::int64_t>(std::trunc(device_s - pc_s));
  if (ctx.state.timeDelta >= 0 && std::llabs(delta) > ctx.state.timeDelta) {
    ctx.host().Beep();
    log(u"***** Device Time Sync NOT performed, target - source delta = "_s +
        QString::number(delta) + u's');
    return;
  }

  WaitForSecondStart(ctx);
  const std::int64_t now_s = (ctx.pc_clock_ms() + 500) / 1000;
  std::int16_t tries = foundation::kSingleTry;
  const QString reply = ctx.ecl.SendCommand(QString::number(now_s) + QLatin1StringView(kSetClock),
                                            false, false, tries);
  if (reply.isEmpty()) {
    log(u"***** Device Time Sync performed"_s);
  } else if (IsErrorReply(reply)) {
    // Without this line a clock that was not set would leave no trace.
    log(u"***** Device Time Sync NOT performed: "_s + reply);
  }
}

}  // namespace collector::acquisition
