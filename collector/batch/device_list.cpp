/*
 * Derives data file names from device search lines and reads the entries of the device list. Reply
 * text from a device is cleaned into safe name parts, an entry is split at kFileArrow into device
 * id and file, and data file names are turned into device event log names.
 */
#include "collector/batch/device_list.h"

#include "foundation/ecl_modul.h"

namespace collector::batch {

using namespace Qt::StringLiterals;

namespace {

// One part of a file name built from a device's reply: no separators, no
// control characters, none of the characters Windows refuses, and never "."
// or "..".
QString SafeNamePart(const QString& text) {
  // The text is trimmed before the characters are checked, so outer spaces never become '_'.
  QString part = text.trimmed();
  for (QChar& c : part) {
    const char16_t u = c.unicode();
    if (u < 0x20 || u == 0x7f || u == u'/' || u == u'\\' || u == u'<' || u == u'>' || u == u'"' ||
        u == u'|' || u == u'?' || u == u'*' || u == u':') {
      c = u'_';
    }
  }
  bool only_dots = true;
  for (const QChar c : part)
    only_dots = only_dots && c == u'.';
  // Names made only of dots are replaced: ".." becomes "__", and an empty part also counts, giving
  // "_".
  if (only_dots) part.fill(u'_', std::max<qsizetype>(part.size(), 1));
  return part;
}

}  // namespace

QString EvalFilenameFromID(const QString& line) {
  // With no bracket, indexOf returns -1 and left(-1) keeps the whole line as the name.
  const qsizetype bracket = line.indexOf(u"  ["_s);
  // "AA:Station 5  [North]" gives the name "AA_Station 5" in the folder "North", so the result is
  // "North\AA_Station 5".
  const QString name = SafeNamePart(QString(line.left(bracket)).replace(u':', u'_'));
  if (bracket < 0) return name;
  // Without a ']' the folder text runs to the end of the line.
  const qsizetype close = line.indexOf(u']', bracket + 3);
  const QString folder = line.mid(bracket + 3, close < 0 ? -1 : close - bracket - 3).trimmed();
  return folder.isEmpty() ? name : SafeNamePart(folder) + u'\\' + name;
}

DeviceFile ReadDeviceFile(const QString& entry) {
  const qsizetype arrow = entry.indexOf(QLatin1StringView(kFileArrow));
  return {foundation::DevicePrefix(entry),
          arrow < 0 ? QString() : entry.mid(arrow + qsizetype(sizeof kFileArrow) - 1)};
}

bool ModifyDlogExtension(QString& file) {
  // The comparison ignores case, so "A.KDT" becomes "A.log"; names shorter than four characters
  // never match.
  const QString ext = file.right(4).toLower();
  if (ext != u".txt" && ext != u".kdt") return false;
  file = file.chopped(4) + u".log"_s;
  return true;
}

}  // namespace collector::batch
