/*
 * Keeps three alarm slots in memory and turns batch-command texts into trigger times and log
 * lines. SetAlarm reads the time and repeat texts against the injected Clock, and TriggerAlarm
 * advances or clears a due slot. Most changes go through AlarmReport, which writes a line under
 * the alarm log event and refreshes status panel 3. Times are LocalMs, and a negative time marks
 * an unset slot; repeats are kept in days and converted to milliseconds by RepeatMs only when
 * used.
 */
#include "collector/batch/alarms.h"

#include <algorithm>
#include <cmath>

#include "collector/acquisition/acquisition.h"
#include "foundation/paths.h"

namespace collector::batch {

using namespace Qt::StringLiterals;
using foundation::Bilingual;

namespace {

constexpr Bilingual kCancelled{" gelöscht", " cancelled"};
constexpr Bilingual kNext{"Nächster ", "Next "};
constexpr Bilingual kTriggeredNext{" ausgelöst, nächster ", " triggered, next "};
constexpr Bilingual kTriggered{" ausgelöst", " triggered"};
constexpr Bilingual kProgram{", Programm: ", ", Program: "};
constexpr Bilingual kCommands{", Kommandos ", ", Commands "};
constexpr Bilingual kCancelAll{"Alle Alarme löschen", "Cancel All Alarms"};
constexpr Bilingual kDays{"T", "D"};

// A repeat in milliseconds: at least 1 for any repeat, and never so large
// that adding it to a time could overflow.
LocalMs RepeatMs(double days) {
  // The negated test also catches NaN as well as zero and negative repeats.
  if (!(days > 0)) return 0;
  const double ms = std::min(days * static_cast<double>(kMsPerDay), 1e15);
  // Example: 0.5 days gives 43,200,000 ms. A tiny positive repeat that rounds to 0 becomes 1, so
  // any repeat still advances the time.
  return std::max<LocalMs>(1, std::llround(ms));
}

QString AlarmName(int slot) {
  return u"Alarm"_s + QString::number(slot);
}

// The file name of a batch file, whichever separator its path uses.
QString FileNameOf(const QString& path) {
  // When neither separator occurs, both searches give -1 and the whole text is returned.
  return path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
}

}  // namespace

// Example: "1.5h" gives 1.5 / 24 = 0.0625 days, and "90M" gives 90 / 1440 = 0.0625 days as well.
double ParseRepeat(const QString& text) {
  double days = std::fabs(acquisition::ReplyNumber(text));
  const QString upper = text.toUpper();
  if (upper.contains(u'H')) days /= 24;
  if (upper.contains(u'M')) days /= 1440;
  if (upper.contains(u'S')) days /= 86400;
  return days;
}

// Days, hours and minutes are rounded to two decimals, seconds to whole ones. Example: 0.0625 days
// is below 1 day, so it becomes 1.5 hours and is shown as "1.5h"; 1/96 day gives 0.25 hours and so
// "15m".
QString FormatRepeat(double days, bool english, const QLocale& locale) {
  const auto number = [&](double value, double scale) {
    return locale.toString(std::round(value * scale) / scale, 'g', QLocale::FloatingPointShortest);
  };
  if (days >= 1) return number(days, 100) + Pick(kDays, english);
  const double hours = days * 24;
  if (hours >= 1) return number(hours, 100) + u'h';
  const double minutes = hours * 60;
  if (minutes >= 1) return number(minutes, 100) + u'm';
  return number(minutes * 60, 1) + u's';
}

Alarms::Alarms(foundation::AppSettings& settings, foundation::LogFile& log, Clock& clock)
    : settings_(settings), log_(log), clock_(clock) {}

bool Alarms::AnySet() const {
  return std::any_of(slots_.begin(), slots_.end(), [](const Alarm& a) { return a.set(); });
}

QString Alarms::StoredProgram(const QString& program) const {
  if (program.startsWith(u':')) return program;
  return foundation::WithoutFolder(settings_.data_path(), program);
}

bool Alarms::SetAlarm(int slot, const QString& time_text, const QString& repeat_text,
                      const QString& program_text) {
  if (slot < 1 || slot > kAlarmSlots) return false;
  const QString time = time_text.trimmed().toUpper();
  const QString repeat = repeat_text.trimmed();
  const QString program = program_text.trimmed();
  Alarm& alarm = slots_[static_cast<std::size_t>(slot - 1)];
  // The program is taken only with a usable time, so that a rejected
  // command leaves the slot as it was.
  const auto take_program = [&] {
    if (!program.isEmpty()) alarm.program = StoredProgram(program);
  };
  // With all three texts empty, the slot only reports its state and nothing changes.
  if (time.isEmpty() && repeat.isEmpty() && program.isEmpty()) {
    AlarmReport(slot, alarm.set() ? kAlarmSet : kAlarmCancelled);
    return true;
  }
  // The time was upper-cased, so "cancel" also matches. A cancel still takes a given program, and
  // examples of cancelling texts are "0", "--" and "CAN".
  if (time.size() <= 2 || time.startsWith(u'-') || time.startsWith(u"CAN"_s)) {
    take_program();
    alarm.time = -1;
    AlarmReport(slot, kAlarmCancelled);
    return true;
  }

  const LocalMs now = clock_.NowMs();
  const LocalMs today = StartOfDay(now);
  const double interval_days = ParseRepeat(repeat);
  LocalMs next = now;
  // Example: now 10:07 with a 15m repeat gives a step of 900,000 ms. The step count from midnight
  // rounds down to 10:00, which is before now, so the alarm is set to 10:15. A repeat of a day or
  // more is capped at one hour, so it goes to the next full hour.
  if (time == u"NOWR") {
    const LocalMs interval = RepeatMs(interval_days);
    if (interval <= 0) return false;
    const LocalMs step = std::min(interval, kNowRMaxStepMs);
    next = today + (now - today) / step * step;
    if (next < now) next += step;
  } else if (time != u"NOW") {
    const auto parsed = foundation::ParseUserDateTime(time, settings_.date_formats(), true);
    if (!parsed) return false;
    const LocalMs at = MsFromCivil(parsed->civil);
    // A time without a date keeps only its time of day, which is placed on today.
    next = parsed->has_date ? at : today + (at - StartOfDay(at));
  }
  // Example: at 14:00, "09:30" gives today 09:30, which is past, so the alarm is set to tomorrow
  // 09:30. A date three days back at 16:00 becomes today 16:00.
  if (next < now) {
    // A time of day already past means tomorrow; a past date today or
    // tomorrow at its time of day.
    next = today + (next - StartOfDay(next));
    if (next < now) next += kMsPerDay;
  }
  take_program();
  alarm.time = next;
  alarm.repeat_days = interval_days;
  AlarmReport(slot, kAlarmSet);
  return true;
}

bool Alarms::SetAlarmProgram(int slot, const QString& program) {
  if (slot < 1 || slot > kAlarmSlots) return false;
  slots_[static_cast<std::size_t>(slot - 1)].program = StoredProgram(program.trimmed());
  return true;
}

// at() throws for a slot outside 1..3.
void Alarms::TriggerAlarm(int slot) {
  Alarm& alarm = slots_.at(static_cast<std::size_t>(slot - 1));
  const LocalMs step = RepeatMs(alarm.repeat_days);
  if (step > 0) {
    const LocalMs now = clock_.NowMs();
    alarm.time += step;
    // Missed repetitions are skipped by rounding up to whole steps. Example: time 08:00, step 1 h,
    // now 11:20; adding one step gives 09:00, still past, so ceil(2 h 20 min / 1 h) = 3 more steps
    // give 12:00.
    if (alarm.time < now) alarm.time += (now - alarm.time + step - 1) / step * step;
    AlarmReport(slot, kAlarmTriggered);
    return;
  }
  // AlarmReport would call a now unset slot "cancelled", so the triggered line is written directly
  // here.
  alarm.time = -1;
  log_.WriteLogLine(AlarmName(slot) + settings_.Text(kTriggered),
                    !log_.LogEventEnabled(foundation::kLogAlarm, true));
  ShowNextAlarm();
}

void Alarms::CancelAlarm(int slot) {
  slots_.at(static_cast<std::size_t>(slot - 1)).time = -1;
  AlarmReport(slot, kAlarmCancelled);
}

void Alarms::CancelAllAlarms() {
  QString text;
  for (int slot = 1; slot <= kAlarmSlots; ++slot)
    text += AlarmLine(slot) + u"\r\n"_s;
  const QString cancel_all = settings_.Text(kCancelAll);
  text += u"\r\n"_s + cancel_all + u" ?"_s;
  // The dialog lists every slot before asking; only Ok goes on to cancel.
  if (settings_.host().ShowMessage(text, u"Collector - "_s + cancel_all,
                                   foundation::Buttons::kOkCancel,
                                   foundation::Icon::kQuestion) != foundation::Answer::kOk) {
    return;
  }
  for (int slot = 1; slot <= kAlarmSlots; ++slot) {
    if (at(slot).set()) CancelAlarm(slot);
  }
}

QString Alarms::RepeatPart(int slot) const {
  const double repeat = at(slot).repeat_days;
  if (!(repeat > 0)) return {};
  return u" (+"_s + FormatRepeat(repeat, settings_.language_english()) + u')';
}

QString Alarms::ProgramPart(int slot, bool with_commands) const {
  const Alarm& alarm = at(slot);
  // Inline commands appear in full only with with_commands; otherwise they are shown as the
  // placeholder "<AlarmBatchN>".
  if (alarm.inline_program() && with_commands) return settings_.Text(kCommands) + alarm.program;
  return settings_.Text(kProgram) + (alarm.inline_program()
                                         ? u"<AlarmBatch"_s + QString::number(slot) + u'>'
                                         : FileNameOf(alarm.program));
}

void Alarms::AlarmReport(int slot, int kind) {
  const Alarm& alarm = at(slot);
  QString line;
  if (kind == kAlarmCancelled || !alarm.set()) {
    line = AlarmName(slot) + settings_.Text(kCancelled);
  } else {
    // A triggered slot logs "Alarm2 triggered, next Alarm2: …", a set one "Next Alarm2: …". The
    // log uses the long date format, whereas AlarmLine uses the short one.
    line = (kind == kAlarmTriggered ? AlarmName(slot) + settings_.Text(kTriggeredNext)
                                    : settings_.Text(kNext)) +
           AlarmName(slot) + u": "_s +
           FormatLocal(alarm.time, settings_.date_formats().date_format) + RepeatPart(slot) +
           ProgramPart(slot, false);
  }
  log_.WriteLogLine(line, !log_.LogEventEnabled(foundation::kLogAlarm, true));
  ShowNextAlarm();
}

QString Alarms::AlarmLine(int slot, bool with_commands) const {
  const Alarm& alarm = at(slot);
  const QString head = AlarmName(slot) + u": "_s;
  if (!alarm.set()) return head + u"--"_s;
  return head + FormatLocal(alarm.time, settings_.date_formats().short_date_format) +
         RepeatPart(slot) + ProgramPart(slot, with_commands);
}

QString Alarms::NextAlarmText() const {
  int next = 0;
  for (int slot = 1; slot <= kAlarmSlots; ++slot) {
    // The strict comparison keeps the lower slot on equal times.
    if (at(slot).set() && (next == 0 || at(slot).time < at(next).time)) next = slot;
  }
  if (next == 0) return {};
  return AlarmName(next) + u": "_s +
         FormatLocal(at(next).time, settings_.date_formats().short_date_format) +
         (at(next).repeat_days > 0 ? u"+"_s : QString());
}

void Alarms::ShowNextAlarm() {
  settings_.host().ShowStatus(3, NextAlarmText());
}

}  // namespace collector::batch
