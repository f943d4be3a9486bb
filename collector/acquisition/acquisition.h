#pragma once
// What Collector's work with one device reads and sets while it runs: its
// part of the program state, and the services it talks through. The program
// runner owns one AcquisitionState for the whole program and builds an
// AcquisitionContext from it and its services; the acquisition functions
// (recorder read, data file update, clock setting, event log) take that
// context and keep no state of their own between calls.
//
// The rest of the state they read lives with the service that owns it:
// `connectionName` in ECL_Modul, `unattended` and `noLog` in the log's
// switches (LogFile::switches()), `DataPath` and the language in AppSettings.

#include <QString>
#include <cstdint>
#include <functional>

#include "foundation/app_settings.h"
#include "foundation/ecl_modul.h"
#include "foundation/log_file.h"

namespace collector::acquisition {

// Values of headerMode.
inline constexpr std::int16_t kHeaderCancel = 0;
inline constexpr std::int16_t kHeaderOverwrite = 1;
inline constexpr std::int16_t kHeaderAsk = 2;
inline constexpr std::int16_t kHeaderKeep = 3;

struct AcquisitionState {
  // What an update does when the file's header line differs from the
  // device's: cancel, overwrite the file's header, ask, or keep the old
  // header and update all the same (kHeader...).
  std::int16_t headerMode = kHeaderAsk;
  // Test the whole file after every update, not only the part just written.
  bool completeFileTest = false;
  // 1: set the device clocks before an update run.
  std::int16_t timeSyncToDevice = 0;
  // Largest clock correction in seconds; negative: no limit.
  std::int32_t timeDelta = 30;
  // Where new files start reading ("" = the whole recorder): a date in the
  // system's short format and a time; "h" may stand for ":".
  QString StartDate;
  // A data file is open for writing. The abort command sets abortRequested
  // only while this is set.
  bool UpdateRunning = false;
  // The user's abort; read after every recorder group and by the file test
  // and the event log, cleared at the end of every update.
  bool abortRequested = false;
};

// Local time on the PC in milliseconds since 1990-01-01 00:00:00.
std::int64_t PcClockMs();

struct AcquisitionContext {
  foundation::AppSettings& settings;  // data path, language, the host
  foundation::LogFile& log;           // log lines and reports
  foundation::ECL_Modul& ecl;         // every device request; connectionName
  AcquisitionState& state;
  // The PC clock the device clocks are set from (tests fix it).
  std::function<std::int64_t()> pc_clock_ms = PcClockMs;

  foundation::UiHost& host() const { return settings.host(); }
  QString Text(const foundation::Bilingual& text) const { return settings.Text(text); }
  // Status bar panel 1, where an update shows what it is doing.
  void Status(const QString& text) const { host().ShowStatus(1, text); }
  // " (AA:connection)": which device on which link a log line is about.
  QString Place(const QString& address) const {
    return QStringLiteral(" (") + address + ecl.connectionName() + u')';
  }
};

// One request of acquisition work: no events while waiting, no boxes, three
// transmissions on checksum errors.
QString Ask(AcquisitionContext& ctx, const QString& command);

// The leading number of a reply (0 when there is none), as devices write
// them: with "." as decimal point.
double ReplyNumber(const QString& reply);

inline bool IsErrorReply(const QString& reply) {
  return reply.endsWith(QStringLiteral(">>"));
}

// A device address as requests begin: "AA:", whether the caller wrote the
// colon or not.
inline QString DeviceAddress(const QString& address) {
  return address.endsWith(u':') ? address : address + u':';
}

}  // namespace collector::acquisition
