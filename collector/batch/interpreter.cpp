/*
 * Runs batch programs for the ProgramRunner. RunBatch wraps the outermost run in start and end
 * handling and limits the nesting depth. RunLevel splits a program into lines and statements, and
 * Execute carries out each statement against the runner's state, host, log, clock, alarms and
 * connections. Errors come back as text; what ReportError does with them depends on the level's ON
 * ERROR mode, while Unrecoverable stops the whole run and asks to unload. CALL goes back through
 * RunBatch with the same depth and unload flag, so an END in a called file also ends its callers.
 */
#include "collector/batch/interpreter.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <optional>

#include "collector/acquisition/connection_list.h"
#include "collector/acquisition/data_file.h"
#include "collector/acquisition/device_log.h"
#include "collector/batch/program_runner.h"
#include "commlink/connection_file.h"
#include "foundation/paths.h"

namespace collector::batch {

using namespace Qt::StringLiterals;
using foundation::Answer;
using foundation::Bilingual;
using foundation::Buttons;
using foundation::Icon;

namespace {

constexpr char kBatchTitle[] = "Collector.Batch";
constexpr char kBasicHook[] = "Basic-Interpreter";
constexpr Bilingual kFileNotFound{"Datei nicht gefunden: ", "File not found: "};
constexpr Bilingual kCannotStart{"Programm kann nicht gestartet werden: ",
                                 "Cannot start program: "};
constexpr Bilingual kNestingLimit{"Verschachtelung tiefer als 10 Ebenen",
                                  "nesting deeper than 10 levels"};

// Accepted with the prefix "COL." as well.
bool IsCollectorCommand(const QString& word) {
  // Only these words lose a "COL." prefix: "COL.UPDATE" runs UPDATE, while "COL.BEEP" stays as it
  // is and is reported as not found.
  static const QStringList kWords = {
      u"FE"_s,        u"FT"_s,     u"HO"_s,         u"T2R"_s,
      u"TIMEDELTA"_s, u"UPDATE"_s, u"UPDATELIST"_s, u"UPDATELISTTEST"_s};
  return kWords.contains(word);
}

double Number(const QString& text) {
  return acquisition::ReplyNumber(text);
}

QString Title() {
  return QString::fromLatin1(kBatchTitle);
}

// The value of an assignment "COMMAND=n". Commands that may stand alone
// take 1 (on) without "=" and parameter. Otherwise "=" and a value are
// required; nothing, with `error` set, when one is missing.
std::optional<double> AssignedValue(const Statement& st, bool may_stand_alone, QString& error) {
  // A stand-alone command with neither '=' nor a parameter, such as "INTERACTIVE", means 1.
  if (may_stand_alone && !st.equals && st.count == 0) return 1.0;
  // "FE=" with an empty value and "FE 1" without '=' are both errors.
  if (!st.equals || st.param(1).isEmpty()) {
    error = st.command + u" - missing parameter or '='"_s;
    return std::nullopt;
  }
  return Number(st.param(1));
}

// A weekday written as "MO".."SU", German "MO".."SO", or "1".."7"; 0 when
// it is none of them.
int WeekdayNumber(const QString& text) {
  // Only the first two letters count: "Monday" gives 1, while "12" matches nothing and gives 0.
  const QString d = text.trimmed().toUpper().left(2);
  static const QStringList kDays[] = {{u"MO"_s, u"1"_s},          {u"TU"_s, u"DI"_s, u"2"_s},
                                      {u"WE"_s, u"MI"_s, u"3"_s}, {u"TH"_s, u"DO"_s, u"4"_s},
                                      {u"FR"_s, u"5"_s},          {u"SA"_s, u"6"_s},
                                      {u"SU"_s, u"SO"_s, u"7"_s}};
  for (int day = 1; day <= 7; ++day) {
    if (kDays[day - 1].contains(d)) return day;
  }
  return 0;
}

// Whether today lies in the weekday range of EXITONWEEKDAY / ENDONWEEKDAY;
// nothing for a wrong day or parameter count.
std::optional<bool> InWeekdayRange(const Statement& st, int today) {
  if (st.count < 1 || st.count > 3) return std::nullopt;
  const int from = WeekdayNumber(st.param(1));
  const int to = st.param(2).isEmpty() ? from : WeekdayNumber(st.param(2));
  if (from < 1 || to < 1) return std::nullopt;
  // A third parameter is used as today's weekday in place of the clock's.
  if (!st.param(3).isEmpty()) today = WeekdayNumber(st.param(3));
  // A range may wrap past Sunday: from FR (5) to MO (1), a Saturday (6) is inside and a Wednesday
  // (3) is not.
  return to >= from ? from <= today && today <= to : today >= from || today <= to;
}

// Milliseconds of a PAUSE: fractions allowed, no number waits 0, a negative
// value 1 second; bounded so that the end time cannot overflow.
std::int64_t PauseMs(const QString& text) {
  double seconds = Number(text);
  // "-3" waits 1000 ms and "2.5" waits 2500 ms; the product is capped at 1e15 ms before rounding.
  if (seconds < 0) seconds = 1;
  return std::llround(std::min(seconds * 1000.0, 1e15));
}

}  // namespace

bool BatchInterpreter::RunBatch(const QString& text, const QString& name, int& depth,
                                bool& unload_at_end) {
  ProgramState& state = runner_.state();
  // Only the call at depth 0 resets the abort flag and does the start and end handling.
  const bool outermost = depth == 0;
  if (outermost) {
    state.batchAbort = false;
    StartHandling(name);
  }
  ++depth;
  // Past kMaxCallDepth the level is not run at all and counts as ended, as if by END.
  const bool ended = depth > kMaxCallDepth || RunLevel(text, name, depth, unload_at_end);
  --depth;
  if (outermost) EndHandling(name, unload_at_end);
  return !ended;
}

bool BatchInterpreter::RunLevel(const QString& text, const QString& name, int& depth,
                                bool& unload_at_end) {
  ProgramState& state = runner_.state();
  // Lines may end with CR LF, CR or LF alone.
  static const QRegularExpression kLineBreak(u"\r\n|\r|\n"_s);
  Level level;
  level.name = name;
  level.lines = text.split(kLineBreak);
  runner_.ShowListing(level.lines, -1);
  // The listing is still shown, but with its lines cleared nothing in the program runs.
  if (text.startsWith(u'.')) {
    // Programs in the BASIC dialect are not supported; nothing of them runs.
    runner_.host().ShowMessage(QString::fromLatin1(kBasicHook), Title(), Buttons::kOk,
                               Icon::kInformation);
    level.lines.clear();
  }
  // The loop stops on an abort, on END (ended) or on EXIT (left).
  for (int n = 0; n < level.lines.size() && !state.batchAbort && !level.ended && !level.left; ++n) {
    // level.line is 1-based and is used in error messages.
    level.line = n + 1;
    const QString line = QString(level.lines[n]).replace(u'\t', u' ').trimmed();
    runner_.HighlightLine(n);
    if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'\'') ||
        line.startsWith(u"//"_s)) {
      continue;
    }
    QString rest = line;
    // A line may hold several statements; each pass takes one, and the remaining text is carried
    // in next.
    while (!rest.trimmed().isEmpty() && !state.batchAbort && !level.ended && !level.left) {
      QString next;
      const Statement st = SplitStatement(rest, next);
      rest = next;
      // Too many parameters stop the whole run, and the rest of the line is dropped.
      if (st.count > kMaxParameters) {
        Unrecoverable(level, QStringLiteral("more than %1 parameters").arg(kMaxParameters));
        break;
      }
      const QString error = Execute(st, level, depth, unload_at_end);
      if (!error.isEmpty()) ReportError(level, error);
    }
    runner_.UpdateCaption();
  }
  return level.ended;
}

void BatchInterpreter::ReportError(Level& level, const QString& error) {
  runner_.host().Beep();
  runner_.log().ReportMessage(error, Buttons::kOk, Icon::kInformation,
                              u"Batch error (line "_s + QString::number(level.line) + u')');
  // ON ERROR END (1) aborts the whole run, ON ERROR EXIT (2) leaves only this level, and 0 goes on
  // with the next statement.
  if (level.error_mode == 1) {
    runner_.state().batchAbort = true;
    level.left = true;
  } else if (level.error_mode == 2) {
    level.left = true;
  }
}

void BatchInterpreter::Unrecoverable(Level& level, const QString& description) {
  runner_.log().ReportMessage(
      u"Unrecoverable batch error (line "_s + QString::number(level.line) + u"): "_s + description,
      Buttons::kOk, Icon::kCritical, Title());
  // Clearing the batch mode and setting batchAbort make every loop of every level stop.
  runner_.state().batchMode = kNoBatch;
  runner_.RequestUnload();
  runner_.state().batchAbort = true;
}

void BatchInterpreter::StartHandling(const QString& name) {
  foundation::LogFile& log = runner_.log();
  // Names that start with '<', such as the inline program tags, are not written to the log.
  if (!name.isEmpty() && !name.startsWith(u'<')) {
    log.WriteLogLine(runner_.settings().Text(foundation::text::kProgramStarted) + u": "_s + name,
                     !log.LogEventEnabled(foundation::kLogBatchStarted, true));
  }
  runner_.SetBatchName(name);
}

void BatchInterpreter::EndHandling(const QString& name, bool unload_at_end) {
  ProgramState& state = runner_.state();
  foundation::LogFile& log = runner_.log();
  if (!name.isEmpty() && !name.startsWith(u'<')) {
    const Bilingual& end =
        state.batchAbort ? foundation::text::kProgramAborted : foundation::text::kProgramTerminated;
    log.WriteLogLine(runner_.settings().Text(end) + u": "_s + name,
                     !log.LogEventEnabled(foundation::kLogBatchEnded, true));
  }
  // NOLOG, the abort flag and the batch mode are reset after every outermost run, however it
  // ended.
  log.switches().no_log = false;
  state.batchAbort = false;
  state.batchMode = kNoBatch;
  if (unload_at_end) {
    runner_.RequestUnload();
  } else {
    runner_.set_unattended(false);
  }
  runner_.SetBatchName(QString());
}

QString BatchInterpreter::Execute(const Statement& st, Level& level, int& depth,
                                  bool& unload_at_end) {
  ProgramState& state = runner_.state();
  acquisition::AcquisitionState& acq = state.acquisition;
  foundation::AppSettings& settings = runner_.settings();
  foundation::LogFile& log = runner_.log();
  CollectorHost& host = runner_.host();
  const QString upper = st.command.toUpper();
  // A statement that SplitStatement rejected is reported before an empty command would be skipped.
  if (st.rejected) return u"Command  not found"_s;
  if (upper.isEmpty()) return {};
  QString word = upper;
  if (word.startsWith(u"COL."_s) && IsCollectorCommand(word.mid(4))) word = word.mid(4);

  QString error;
  const auto value = [&](bool may_stand_alone) {
    return AssignedValue(st, may_stand_alone, error);
  };
  // Opens the named connection (empty: the current one); a failure is
  // reported there and ends the statement.
  const auto connect = [&] { return runner_.ecl().ConnectTo(st.param(1)); };
  const auto single_device = [&](const QString& id, const QString& file) {
    return !id.isEmpty() && !file.isEmpty() && foundation::IsDeviceAddress(id);
  };

  if (word == u"FE" || word == u"FT" || word == u"T2R") {
    const auto v = value(false);
    if (!v) return error;
    if (word == u"FE") {
      state.suggestExistingOnly = *v != 0;
    } else if (word == u"FT") {
      acq.completeFileTest = *v != 0;
    } else {
      // timeSyncToDevice is stored as the integer 1 or 0.
      acq.timeSyncToDevice = *v != 0 ? 1 : 0;
    }
    host.Refresh(View::kCaption);
  } else if (word == u"HO") {
    const auto v = value(false);
    if (!v) return error;
    // Rounding comes before the range check: HO=2.6 becomes 3, and HO=3.6 becomes 4, which is
    // refused.
    const double mode = std::nearbyint(*v);
    if (mode < 0 || mode > 3) return st.command + u" valid argument range = 0..3"_s;
    acq.headerMode = static_cast<std::int16_t>(mode);
  } else if (word == u"TIMEDELTA") {
    const auto v = value(false);
    if (!v) return error;
    constexpr double kLimit = 4294967296.0;
    // Values at or beyond plus or minus 2^32 leave timeDelta unchanged.
    if (*v > -kLimit && *v < kLimit) {
      // Values beyond the 32-bit field are held at its ends, not wrapped.
      acq.timeDelta = static_cast<std::int32_t>(
          std::clamp(std::nearbyint(*v), double{std::numeric_limits<std::int32_t>::min()},
                     double{std::numeric_limits<std::int32_t>::max()}));
    }
    // After any assignment 0 becomes 30 and any negative value becomes -1: TIMEDELTA=0 gives 30
    // and TIMEDELTA=-5 gives -1.
    if (acq.timeDelta == 0) acq.timeDelta = 30;
    if (acq.timeDelta < 0) acq.timeDelta = -1;
  } else if (word == u"UPDATE") {
    // With at most a connection name, UPDATE requests a select-and-update; with an id and a file
    // it updates that one device here, between Command2Running and Command2Ready.
    if (st.count <= 1) {
      if (connect()) runner_.RequestAutoAction(kActionSelectAndUpdate);
      return {};
    }
    if (!connect()) return {};
    const QString id = st.param(2).trimmed();
    const QString file = st.param(3).trimmed();
    if (!single_device(id, file)) return u"Expected "_s + upper + u" [<con>],<id>,<file>"_s;
    runner_.Command2Running();
    acquisition::UpdateDataFile(runner_.context(), file, id);
    runner_.Command2Ready();
  } else if (word == u"UPDATELIST" || word == u"UPDATELISTTEST") {
    // The list of the communication component the connections are opened by.
    const QString list =
        acquisition::ConnectionList(st.param(1), st.param(2), st.param(3),
                                    commlink::ConnectionFilePath(settings.store().folder()));
    if (word == u"UPDATELISTTEST") {
      if (host.ShowMessage(list, Title() + u" UpdateListTest"_s, Buttons::kOkCancel,
                           Icon::kQuestion) != Answer::kOk) {
        host.Beep();
        level.left = true;
      }
      return {};
    }
    // Each line of the list is a connection name, and a select-and-update is requested for every
    // one that opens.
    for (const QString& name : list.split(u"\r\n"_s, Qt::SkipEmptyParts)) {
      if (state.batchAbort) break;
      if (runner_.ecl().ConnectTo(name)) runner_.RequestAutoAction(kActionSelectAndUpdate);
    }
  } else if (word == u"ALARM" || word == u"ALARM1" || word == u"ALARM2" || word == u"ALARM3") {
    if (st.equals) return st.command + u" '=' not expected"_s;
    // "ALARM" is slot 1; "ALARM2" takes its slot from the last digit.
    const int slot = word == u"ALARM" ? 1 : word.back().digitValue();
    if (!runner_.alarms().SetAlarm(slot, st.param(1), st.param(2), st.param(3))) {
      return st.command + u" - time out of range"_s;
    }
  } else if (word == u"ALARM.PROG" || word == u"ALARM1.PROG" || word == u"ALARM2.PROG" ||
             word == u"ALARM3.PROG") {
    if (!st.equals || st.param(1).isEmpty()) return st.command + u" - missing parameter or '='"_s;
    // Position 5 of "ALARMn.PROG" holds the slot digit.
    runner_.alarms().SetAlarmProgram(word == u"ALARM.PROG" ? 1 : word[5].digitValue(), st.param(1));
  } else if (word == u"BEEP") {
    host.Beep();
  } else if (word == u"END") {
    // Spaces are removed, so "UN LOADED" also counts; any other text ends the level and leaves
    // unload_at_end unchanged.
    const QString how = QString(st.param(1)).remove(u' ').toUpper();
    if (how == u"UNLOADED") unload_at_end = true;
    if (how == u"INTERACTIVE") unload_at_end = false;
    level.ended = true;
  } else if (word == u"INTERACTIVEEND") {
    const auto v = value(true);
    if (!v) return error;
    // The meaning is the reverse of ULE: a bare INTERACTIVEEND (1) keeps Collector open at the
    // end.
    unload_at_end = *v == 0;
  } else if (word == u"UNLOADEDEND" || word == u"ULE") {
    const auto v = value(true);
    if (!v) return error;
    unload_at_end = *v != 0;
  } else if (word == u"EXIT") {
    if (st.count > 0 || st.equals) return upper + u" - no parameters allowed"_s;
    level.left = true;
  } else if (word == u"EXITONWEEKDAY" || word == u"ENDONWEEKDAY") {
    const auto in_range = InWeekdayRange(st, IsoWeekday(runner_.clock().NowMs()));
    if (!in_range) {
      return u"Usage: "_s + upper +
             u"<from>[,<to>] with <from>,<to> : 1..7 (1=Mo,..7=Su) or MO..SO"_s;
    }
    // EXITONWEEKDAY leaves only this level; ENDONWEEKDAY ends the callers as well.
    if (*in_range) (word == u"EXITONWEEKDAY" ? level.left : level.ended) = true;
  } else if (word == u"CALL") {
    const QString file = foundation::WithoutFolder(settings.data_path(), st.param(1).trimmed());
    const QString path = runner_.ResolveBatchFile(file);
    QString program;
    // The error text tells apart a file that exists but cannot be read from a file that is
    // missing.
    if (const QString problem = runner_.ReadBatchFile(path, program); !problem.isEmpty()) {
      return st.command + u" - "_s +
             (QFileInfo::exists(path)
                  ? settings.Text(foundation::text::kFile) + u' ' + file + problem
                  : settings.Text(kFileNotFound) + file);
    }
    // Only a message is given here; RunBatch then sees a depth above the limit, returns false, and
    // this level ends as by END.
    if (depth >= kMaxCallDepth) {
      // The level would not be run: the whole run ends as by END.
      log.ReportMessage(upper + u" - "_s + settings.Text(kNestingLimit), Buttons::kOk,
                        Icon::kInformation,
                        u"Batch error (line "_s + QString::number(level.line) + u')');
    }
    if (!RunBatch(program, QFileInfo(path).fileName(), depth, unload_at_end)) level.ended = true;
    // Shows the caller's program again with its current line highlighted (0-based, hence line -
    // 1).
    runner_.ShowListing(level.lines, level.line - 1);
  } else if (word == u"CONOPEN") {
    if (connect()) runner_.RequestAutoAction(kActionSelect);
  } else if (word == u"CONCLOSE") {
    runner_.RequestAutoAction(kActionClose);
  } else if (word == u"INTERACTIVE") {
    const auto v = value(true);
    if (!v) return error;
    runner_.set_unattended(*v == 0);
  } else if (word == u"LOGENTRY") {
    log.WriteLogLine(st.param(1));
  } else if (word == u"LOGVIEW" || word == u"LOGEDIT") {
    host.ShowLog();
  } else if (word == u"NOLOG") {
    const auto v = value(true);
    if (!v) return error;
    log.switches().no_log = *v != 0;
  } else if (word == u"MI" || word == u"MINIMIZE") {
    const auto v = value(true);
    if (!v) return error;
    state.minimized = *v != 0;
    host.SetMinimized(state.minimized);
  } else if (word == u"MSGBOX") {
    host.ShowMessage(st.param(1), Title(), Buttons::kOk, Icon::kInformation);
  } else if (word == u"MSGBOXQ") {
    if (host.ShowMessage(st.param(1), Title(), Buttons::kOkCancel, Icon::kQuestion) !=
        Answer::kOk) {
      host.Beep();
      level.left = true;
    }
  } else if (word == u"SHELL") {
    // The window style defaults to 1 when no second parameter is given.
    const int style = st.count >= 2 ? static_cast<int>(Number(st.param(2))) : 1;
    if (!host.StartProgram(st.param(1), style)) {
      return upper + u" - "_s + settings.Text(kCannotStart) + st.param(1);
    }
  } else if (word == u"ON") {
    const QString p = st.param(1).trimmed().toUpper();
    if (!p.startsWith(u"ERROR"_s)) {
      return upper + u" - Parameter "_s + st.param(1).trimmed() + u" unsuitable"_s;
    }
    // Spaces are removed, so "ON ERROR RESUME NEXT" gives "RESUMENEXT".
    const QString mode = p.mid(5).remove(u' ');
    if (mode == u"END") {
      level.error_mode = 1;
    } else if (mode == u"EXIT") {
      level.error_mode = 2;
    } else if (mode == u"RESUMENEXT" || mode == u"CONTINUE") {
      level.error_mode = 0;
    } else {
      return u"ON ERROR usage: ON ERROR END or EXIT or RESUME NEXT"_s;
    }
  } else if (word == u"PAUSE" || word == u"DELAY") {
    runner_.Pause(PauseMs(st.param(1)));
  } else if (word == u"QUIET") {
    const auto v = value(true);
    if (!v) return error;
    // A bare QUIET (1) selects the quiet mode without the listing.
    state.batchMode = *v != 0 ? kBatchQuiet : kBatchListed;
    runner_.UpdateCaption();
  } else if (word == u"WEEKDAYTEST") {
    const double days = std::clamp(Number(st.param(1)), -1e6, 1e6);
    const LocalMs then = runner_.clock().NowMs() + std::llround(days * kMsPerDay);
    int first = static_cast<int>(Number(st.param(2)));
    // The locale's first day (Monday 1 .. Sunday 7) is moved to a Sunday-based count: Sunday 7
    // gives 1 and Monday 1 gives 2.
    if (first < 1 || first > 7) first = QLocale::system().firstDayOfWeek() % 7 + 1;
    // IsoWeekday: Monday 1 .. Sunday 7; the count here: Sunday 1 .. Saturday 7.
    const int sunday_based = IsoWeekday(then) % 7 + 1;
    // Example: a Wednesday has IsoWeekday 3, so sunday_based is 4; with first = 2 (Monday) the
    // result is (4 - 2 + 7) % 7 + 1 = 3.
    host.ShowMessage(QString::number((sunday_based - first + 7) % 7 + 1), Title(), Buttons::kOk,
                     Icon::kInformation);
  } else if (word == u"DLOGUPDATE") {
    if (!connect()) return {};
    const QString id = st.param(2).trimmed();
    const QString file = st.param(3).trimmed();
    // Takes the same form as the single-device UPDATE: a connection, a device id and a file.
    if (!single_device(id, file)) return u"Expected "_s + upper + u" [<con>],<id>,<file>"_s;
    acquisition::ReadDeviceLog(runner_.context(), file, id, false);
  } else {
    // Any word not matched above is reported as an unknown command.
    return u"Command "_s + upper + u" not found"_s;
  }
  return {};
}

}  // namespace collector::batch
