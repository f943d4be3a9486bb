/*
 * Writes time-stamped lines to the log file in the program folder and to an attached screen view.
 * In unattended mode, message boxes become log lines with a fixed answer. Per-event log switches
 * live in the COLLECTOR section of Kardo's store. ShortenLog drops the oldest whole lines once the
 * file passes a size limit, building the new file through QSaveFile.
 */
#include "foundation/log_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace foundation {

using namespace Qt::StringLiterals;

namespace {

// Block size for both the backward search for a line end and the copy.
constexpr qint64 kCopyChunk = 64 * 1024;

// For example event 5 is stored under "LogEvent5".
QString EventKey(int event) {
  return u"LogEvent"_s + QString::number(event);
}

// Offset of the first line that ends after `keep_from`: just past the last
// line end before it, or 0.
qint64 FirstKeptLine(QFile& log, qint64 keep_from) {
  // Reads backwards one block at a time, so the cost depends on the distance to the nearest line
  // end. With keep_from 100 and a newline at offset 90 the result is 91.
  qint64 end = keep_from;
  while (end > 0) {
    const qint64 begin = std::max<qint64>(0, end - kCopyChunk);
    if (!log.seek(begin)) return -1;
    const QByteArray chunk = log.read(end - begin);
    if (chunk.size() != end - begin) return -1;
    const qsizetype lf = chunk.lastIndexOf('\n');
    if (lf >= 0) return begin + lf + 1;
    end = begin;
  }
  return 0;
}

// Copies [from, end of file) of `log` to `out`. Returns the offset reached, or
// -1 on an error.
qint64 CopyRest(QFile& log, qint64 from, QSaveFile& out) {
  if (!log.seek(from)) return -1;
  qint64 at = from;
  for (;;) {
    const QByteArray chunk = log.read(kCopyChunk);
    if (chunk.isEmpty()) return at;
    if (out.write(chunk) != chunk.size()) return -1;
    at += chunk.size();
  }
}

}  // namespace

LogFile::LogFile(AppSettings& settings) : settings_(settings) {}

QString LogFile::path() const {
  return settings_.app_path() + QString::fromLatin1(kLogFileName);
}

// The time comes from clock_; the date uses the system's date format and the time is always
// 24-hour "HH:mm:ss".
QString LogFile::Stamp() const {
  const QDateTime now = clock_();
  return now.date().toString(settings_.date_formats().date_format) + u' ' +
         now.time().toString(u"HH:mm:ss"_s);
}

// Screen-only lines use "; " after the stamp and file lines ": ". The file is opened and closed
// for each line and written as Latin-1 with CR LF.
void LogFile::WriteLogLine(const QString& text, bool screen_only) {
  const QString line = Stamp() + (screen_only ? u"; "_s : u": "_s) + text;
  if (!screen_only) {
    QFile file(path());
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
      file.write(line.toLatin1() + "\r\n");
      file.close();
    }
  }
  if (view_) {
    // Once the view holds more than kScreenLogLimit characters, the first kScreenLogDrop go before
    // the new line is added.
    if (view_->Length() > kScreenLogLimit) view_->RemoveFirst(kScreenLogDrop);
    view_->Append(view_->Length() > 0 ? u'\n' + line : line);
  }
}

Answer LogFile::ReportMessage(const QString& text, Buttons buttons, Icon icon, const QString& title,
                              bool no_log, bool indent, bool all_lines) {
  // Interactive runs always show the box, whatever no_log says.
  if (!switches_.unattended) return settings_.host().ShowMessage(text, title, buttons, icon);
  if (!no_log) WriteReportLines(text, title, indent, all_lines);
  // Yes/No button sets are answered Yes and every other set Ok, kRetryCancel included.
  return buttons == Buttons::kYesNo || buttons == Buttons::kYesNoCancel ? Answer::kYes
                                                                        : Answer::kOk;
}

void LogFile::WriteReportLines(const QString& text, const QString& title, bool indent,
                               bool all_lines) {
  // Splits on LF or CR LF. Without all_lines only the first line is logged, and each logged line
  // gets the indent and "title: " in front.
  static const QRegularExpression kLineBreak(u"\r?\n"_s);
  const QString prefix =
      (indent ? u"  "_s : QString()) + (title.isEmpty() ? QString() : title + u": "_s);
  for (const QString& line : text.split(kLineBreak)) {
    WriteLogLine(prefix + line, false);
    if (!all_lines) break;
  }
}

bool LogFile::LogEventEnabled(int event, bool respect_no_log) const {
  if (respect_no_log && switches_.no_log) return false;
  QString value = settings_.store()
                      .Read(QString::fromLatin1(kAppKardo), QString::fromLatin1(kSectionCollector),
                            EventKey(event))
                      .trimmed();
  // A blank value falls back to -1 for the update-result, time-sync and alarm events and to 0 for
  // all others.
  if (value.isEmpty()) {
    const bool on_by_default =
        event == kLogUpdateResult || event == kLogTimeSync || event == kLogAlarm;
    value = on_by_default ? u"-1"_s : u"0"_s;
  }
  return TextIsTrue(value);
}

void LogFile::SetLogEvent(int event, int value) {
  // The value -9 removes the stored value, so the default from LogEventEnabled applies again.
  settings_.store().Write(QString::fromLatin1(kAppKardo), QString::fromLatin1(kSectionCollector),
                          EventKey(event), value == -9 ? QString() : QString::number(value));
}

bool LogFile::ShortenLog() {
  QFile log(path());
  const qint64 size = log.size();
  if (size < kLogShortenAt || !log.open(QIODevice::ReadOnly)) return false;
  // About size - kLogShortenAt + kLogShortenBy bytes are dropped, rounded back to a line start,
  // which leaves roughly kLogShortenAt - kLogShortenBy bytes.
  const qint64 first = FirstKeptLine(log, size - kLogShortenAt + kLogShortenBy);
  if (first < 0) return false;

  // The work file replaces the log only once it is complete and flushed; until
  // then the old log stays as it was.
  QSaveFile out(path());
  if (!out.open(QIODevice::WriteOnly)) return false;
  const QString marker = u"----- "_s + settings_.Text(text::kLogShortened) +
                         QString::number(kLogShortenBy) + u" BYTES: "_s + Stamp() + u" -----"_s;
  out.write(marker.toLatin1() + "\r\n");
  qint64 copied = CopyRest(log, first, out);
  // Lines appended while we copied are carried over too.
  while (copied >= 0 && log.size() > copied)
    copied = CopyRest(log, copied, out);
  if (copied < 0) {
    out.cancelWriting();
    return false;
  }
  // The read handle is closed before commit replaces the file at the same path.
  log.close();
  return out.commit();
}

// A missing log file only beeps and returns false; otherwise the editor opens the file.
bool LogFile::ShowLog() {
  if (!QFileInfo::exists(path())) {
    settings_.host().Beep();
    return false;
  }
  return settings_.OpenInEditor(path());
}

}  // namespace foundation
