#include "collector/acquisition/device_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include "collector/acquisition/data_file.h"
#include "foundation/paths.h"
#include "recorder/atomic_file.h"

namespace collector::acquisition {

using namespace Qt::StringLiterals;
using foundation::Bilingual;

namespace {

constexpr Bilingual kLogbookOf{"Logbuch von Gerät", "Logbook of device"};
constexpr Bilingual kPreventUpdating{"Um Updaten zu verhindern, letzte Zeile beginnen lassen mit:",
                                     "To prevent updating write at the beginning of last line:"};
constexpr Bilingual kPossibleGap{"Mögliche Daten-Lücke / Possible data gap", "Possible data gap"};

constexpr char kIdentityQuery[] = ",ver% '%f%Y%w',dirn_, 1.234,! %5D.D";
constexpr char kNumberTest[] = "1.234";
constexpr char kDotForm[] = "%/:D.D";
constexpr char kMsForm[] = "%/:DD%4.3w";
constexpr char kErrorTitle[] = "ReadDeviceLog Error";
// Error texts are shown from their "<<" on, at most this long.
constexpr int kShownErrorChars = 40;
constexpr double kLogbookVersion = 2.11;

QStringList ReplyLines(const QString& reply) {
  static const QRegularExpression kLineEnd(u"\r?\n"_s);
  return reply.split(kLineEnd);
}

bool HasLogbook(const QString& type) {
  return type == u"TRQ-N" || type == u"TRQ-NB" || type == u"PWM-N";
}

// The last non-empty line of the file and the offset it begins at.
struct LastLine {
  QString text;
  qint64 offset = 0;
};

LastLine FindLastLine(const QString& path) {
  LastLine last;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return last;
  const qint64 from = std::max<qint64>(0, file.size() - kLogTailBytes);
  file.seek(from);
  const QByteArray tail = file.readAll();
  qsizetype end = tail.size();
  while (end > 0) {
    const qsizetype begin = tail.lastIndexOf('\n', end - 1) + 1;
    QByteArray line = tail.mid(begin, end - begin);
    while (line.endsWith('\n') || line.endsWith('\r'))
      line.chop(1);
    if (!line.trimmed().isEmpty()) return {QString::fromLatin1(line), from + begin};
    end = begin - 1;
  }
  return last;
}

}  // namespace

QString ReformatLogEntry(const QString& entry) {
  return u"20"_s + entry.mid(6, 2) + u'-' + entry.left(5) + entry.mid(8);
}

bool ReadDeviceLog(AcquisitionContext& ctx, const QString& fileName, const QString& address,
                   bool quiet) {
  const QString device = DeviceAddress(address);
  const QString path = DataFilePath(ctx, fileName);
  const LastLine last = FindLastLine(path);
  if (last.text.startsWith(QLatin1StringView(kLogBlockMark), Qt::CaseInsensitive)) return false;

  const QStringList identity = ReplyLines(Ask(ctx, device + QLatin1StringView(kIdentityQuery)));
  const QString name = identity.value(2);
  if (!HasLogbook(identity.value(0)) || ReplyNumber(identity.value(1)) < kLogbookVersion ||
      name.startsWith(u"<<"_s)) {
    return false;
  }
  const QString form =
      QLatin1StringView(identity.value(3) == QLatin1StringView(kNumberTest) ? kDotForm : kMsForm);
  const QString one_entry = u"EVENTLOG~~~%//// '"_s + form + u" : %n' 1"_s;

  // The newest entry first: when the file ends with it, there is nothing new.
  const QString newest = ReplyLines(Ask(ctx, device + u',' + one_entry)).value(0);
  if (newest.size() >= kLogEntryMinChars && ReformatLogEntry(newest) == last.text) return true;

  QStringList collected;  // newest first
  bool resumed = false;
  for (int i = 0; i + kLogGroupEntries <= kLogEntriesMax && !resumed; i += kLogGroupEntries) {
    const QString reply =
        Ask(ctx, device + u',' + QString::number(i) + u",du,EVENTLOGF-,>=,if,!!,else,"_s +
                     one_entry + u"..20 ."_s);
    if (IsErrorReply(reply)) {
      if (!quiet) {
        const qsizetype from = reply.indexOf(u"<<"_s);
        ctx.host().ShowMessage(reply.mid(std::max<qsizetype>(0, from)).right(kShownErrorChars),
                               QString::fromLatin1(kErrorTitle), foundation::Buttons::kOk,
                               foundation::Icon::kCritical);
      }
      return false;
    }
    QStringList group;
    for (const QString& line : ReplyLines(reply)) {
      if (line.size() >= kLogEntryMinChars) group << ReformatLogEntry(line);
    }
    // The file's last line among the entries: everything newer is new. It is
    // matched as a whole line, never as part of a longer one.
    const qsizetype known = last.text.isEmpty() ? -1 : group.indexOf(last.text);
    if (known >= 0) {
      group.resize(known);
      resumed = true;
    } else if (group.isEmpty()) {
      break;
    }
    collected << group;
    if (ctx.state.abortRequested) {
      ctx.state.abortRequested = false;
      return false;
    }
  }

  QByteArray tail;
  const auto add = [&](const QString& line) { tail += line.toLatin1() + "\r\n"; };
  const bool fresh = last.text.isEmpty();
  if (fresh) {
    add(u"----- "_s + ctx.Text(kLogbookOf) + u' ' + name);
    add(u"----- "_s + ctx.Text(kPreventUpdating) + u' ' + QLatin1StringView(kLogBlockMark));
  } else {
    add(last.text);
    if (!resumed) add(u"----- "_s + ctx.Text(kPossibleGap) + u" -----"_s);
  }
  // Oldest first; an event fetched twice is written once.
  QSet<QString> written;
  for (auto it = collected.crbegin(); it != collected.crend(); ++it) {
    if (written.contains(*it)) continue;
    written.insert(*it);
    add(*it);
  }

  // The old file up to its last line, then the new lines, replacing the file
  // only when complete.
  const std::filesystem::path target = foundation::ToFsPath(path);
  // The logbook of a device whose data file is not there yet goes into the
  // folder that file would get, made as for a new data file (one level).
  if (fresh) QDir().mkdir(QFileInfo(path).absolutePath());
  std::string error;
  const bool written_ok = recorder::WriteFileAtomically(
      target,
      [&](recorder::AtomicFileWriter& out) {
        return (fresh || recorder::CopyFileRange(out, target, 0, last.offset, &error)) &&
               out.Write(std::string_view(tail.constData(), static_cast<std::size_t>(tail.size())));
      },
      &error);
  if (!written_ok) {
    const QString message =
        ctx.Text(foundation::text::kCannotWrite) + QString::fromLocal8Bit(error);
    if (!quiet) {
      ctx.host().ShowMessage(message, QString::fromLatin1(kErrorTitle), foundation::Buttons::kOk,
                             foundation::Icon::kCritical);
    }
    ctx.log.WriteLogLine(u"  Error "_s + message + ctx.Place(device));
    return false;
  }
  return true;
}

}  // namespace collector::acquisition
