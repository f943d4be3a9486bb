#pragma once
// Collector's log: time-stamped lines in "Collector.log" in the program
// folder and in the main window's log box, event switches that decide which
// lines reach the file, and the one report function that shows a message box
// when someone is watching and writes log lines when Collector runs
// unattended.
//
// Each line is appended with its own open-write-close, so another program
// may read the log at any time. The file is 8-bit text with CR LF line ends.

#include <QDateTime>
#include <QString>
#include <functional>

#include "foundation/app_settings.h"
#include "foundation/ui_host.h"

namespace foundation {

inline constexpr char kLogFileName[] = "Collector.log";
inline constexpr char kSectionCollector[] = "COLLECTOR";
// The log is cut back to its last 375000 bytes once it reaches this size.
inline constexpr qint64 kLogShortenAt = 500000;
inline constexpr qint64 kLogShortenBy = kLogShortenAt / 4;
// The screen log drops its oldest text when it grows past this size.
inline constexpr qsizetype kScreenLogLimit = 30000;
inline constexpr qsizetype kScreenLogDrop = 20000;

// The event switches "LogEvent<n>".
enum LogEvent : int {
  kLogApplicationStarted = 1,
  kLogBatchStarted = 2,
  kLogBatchEnded = 3,
  kLogUpdateResult = 4,
  kLogTimeSync = 5,
  kLogAlarm = 6,
};

// The main window's log box.
class LogView {
 public:
  virtual ~LogView() = default;
  virtual qsizetype Length() const = 0;
  virtual void RemoveFirst(qsizetype count) = 0;
  virtual void Append(const QString& text) = 0;
};

// Collector-wide switches the log reads; Collector's program state sets them.
struct LogSwitches {
  bool unattended = false;  // reports become log lines
  bool no_log = false;      // event-governed lines stay on screen (batch NOLOG)
};

class LogFile {
 public:
  explicit LogFile(AppSettings& settings);

  QString path() const;
  void set_view(LogView* view) { view_ = view; }
  LogSwitches& switches() { return switches_; }
  const LogSwitches& switches() const { return switches_; }
  // Time source for the line stamps (tests fix it).
  void set_clock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

  // Writes "date time: text" to the file (unless `screen_only`) and
  // "date time: text" or, screen only, "date time; text" to the screen log.
  // Errors while writing the file are ignored: the log must never stop work.
  void WriteLogLine(const QString& text, bool screen_only = false);

  // A message box, or, unattended, log lines ("  " when `indent`, then the
  // title and ": " when there is a title, then the line): the first line of
  // the text, or all of them with `all_lines`. `no_log` suppresses the lines.
  // Unattended, the answer is that of the first button (OK or Yes).
  Answer ReportMessage(const QString& text, Buttons buttons, Icon icon, const QString& title,
                       bool no_log = false, bool indent = false, bool all_lines = false);

  // The log lines of a report: ("  " when `indent`) title ": " line, for the
  // first line of the text or all of them.
  void WriteReportLines(const QString& text, const QString& title, bool indent, bool all_lines);

  // Whether lines of `event` go to the file; always false with
  // `respect_no_log` while no_log is set.
  bool LogEventEnabled(int event, bool respect_no_log) const;
  // Stores the switch; -9 returns it to its default.
  void SetLogEvent(int event, int value);

  // Cuts a log of 500000 bytes or more back to the lines that end in its
  // last 375000 bytes, behind a marker line. The log is replaced atomically:
  // a failure or a crash midway leaves the old log whole. True when shortened.
  bool ShortenLog();

  // Opens the log in the text editor; beeps when there is none.
  bool ShowLog();

 private:
  QString Stamp() const;

  AppSettings& settings_;
  LogView* view_ = nullptr;
  LogSwitches switches_;
  std::function<QDateTime()> clock_ = [] { return QDateTime::currentDateTime(); };
};

}  // namespace foundation
