#pragma once
// Collector's three alarm slots: each starts a batch program, or a few
// inline batch commands, at a set time and optionally again at a fixed
// interval. Alarms live in memory only; they do not fire while Collector is
// not running. The program runner checks them on its 500 ms tick and starts
// due programs one at a time.

#include <QLocale>
#include <QString>
#include <array>

#include "collector/batch/clock.h"
#include "foundation/app_settings.h"
#include "foundation/log_file.h"

namespace collector::batch {

inline constexpr int kAlarmSlots = 3;
// What AlarmReport reports.
inline constexpr int kAlarmCancelled = -1;
inline constexpr int kAlarmSet = 0;
inline constexpr int kAlarmTriggered = 1;
// The first trigger of "NOWR" is aligned to multiples of the repeat counted
// from midnight, but to no step longer than an hour.
inline constexpr LocalMs kNowRMaxStepMs = 3600 * kMsPerSecond;

struct Alarm {
  LocalMs time = -1;       // next trigger; negative: the slot is not set
  double repeat_days = 0;  // 0: no repeat
  // Inline commands (":" or ":-" for a quiet run, lines separated by "\:")
  // or a batch file name, relative to the data folder when it lies there.
  QString program;

  bool set() const { return time >= 0; }
  bool inline_program() const { return program.startsWith(u':'); }
};

// A repeat text in days: a number ("." as decimal point, the sign ignored)
// followed by an optional unit; each of the letters H, M and S (any case)
// divides by the hours, minutes or seconds of a day, no letter means days.
// "" and "0" are no repeat.
double ParseRepeat(const QString& text);
// The repeat in the largest unit it fills at least once ("1.5D", "1.5h",
// "90m"... German "T" for days), numbers in `locale`'s format.
QString FormatRepeat(double days, bool english, const QLocale& locale = QLocale::system());

class Alarms {
 public:
  Alarms(foundation::AppSettings& settings, foundation::LogFile& log, Clock& clock);

  // Slots are counted from 1.
  const Alarm& at(int slot) const { return slots_.at(static_cast<std::size_t>(slot - 1)); }
  bool AnySet() const;

  // Sets, moves or cancels a slot (the batch commands ALARM, ALARM1..3).
  // The time is "NOW", "NOWR" (aligned to the repeat), a time of day or a
  // date and time; a text of at most two characters, or one beginning with
  // "-" or "CAN", cancels. A time already past today means tomorrow. False,
  // with the slot unchanged, for a slot outside 1..3, "NOWR" without a
  // repeat, or a time that cannot be read.
  bool SetAlarm(int slot, const QString& time, const QString& repeat, const QString& program);
  // Only the program of the slot (ALARMn.PROG).
  bool SetAlarmProgram(int slot, const QString& program);
  // The slot is due: its next time, or unset without a repeat. Repetitions
  // missed while a batch ran or the computer slept are skipped.
  void TriggerAlarm(int slot);
  void CancelAlarm(int slot);
  // Asks, then cancels every set slot.
  void CancelAllAlarms();

  // Writes the log line of a change (kAlarm...) and refreshes the next-alarm
  // display.
  void AlarmReport(int slot, int kind);
  // "AlarmN: <time> (+<repeat>), Program: ..." or "AlarmN: --".
  QString AlarmLine(int slot, bool with_commands = false) const;
  // The earliest set slot (the lower one on equal times), for status panel
  // 3; "" when none is set.
  QString NextAlarmText() const;

 private:
  QString StoredProgram(const QString& program) const;
  QString ProgramPart(int slot, bool with_commands) const;
  QString RepeatPart(int slot) const;
  void ShowNextAlarm();

  foundation::AppSettings& settings_;
  foundation::LogFile& log_;
  Clock& clock_;
  std::array<Alarm, kAlarmSlots> slots_;
};

}  // namespace collector::batch
