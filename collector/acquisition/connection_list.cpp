/*
 * Reads the connection list file and keeps each connection whose kind is selected and whose
 * trimmed name passes the include and exclude patterns, joining the names with CR LF. The
 * three-argument overload reads the list from the default configuration folder.
 */
#include "collector/acquisition/connection_list.h"

#include "commlink/connection_file.h"

namespace collector::acquisition {

using namespace Qt::StringLiterals;

bool MatchesAny(const QString& patterns, const QString& name, const QString& separator,
                bool ignoreCase) {
  const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
  if (separator.isEmpty()) return name.contains(patterns, cs);
  // With ignoreCase, "lab|net" splits into "lab" and "net", so "Office-NET" matches through "net".
  const QStringList alternatives = patterns.split(separator, Qt::KeepEmptyParts, cs);
  for (const QString& alternative : alternatives) {
    if (name.contains(alternative, cs)) return true;
  }
  return false;
}

QString ConnectionList(const QString& include, const QString& exclude, const QString& kinds,
                       const QString& list_file, QStringList* warnings) {
  const commlink::ConnectionFile file = commlink::ReadConnectionFile(list_file);
  // Replaces whatever `warnings` held instead of appending to it.
  if (warnings) *warnings = file.warnings;
  // A case-insensitive letter test: kinds "d" keeps only direct connections, since dial_up is then
  // false.
  const bool direct = kinds.isEmpty() || kinds.contains(u'D', Qt::CaseInsensitive);
  const bool dial_up = kinds.isEmpty() || kinds.contains(u'M', Qt::CaseInsensitive);
  QString list;
  for (const commlink::Connection& c : file.connections) {
    if (!(c.dial_up() ? dial_up : direct)) continue;
    const QString name = c.name.trimmed();
    if (!include.isEmpty() && !MatchesAny(include, name, u"|"_s, true)) continue;
    // The exclude test runs after the include test, so a name that matches both is dropped.
    if (!exclude.isEmpty() && MatchesAny(exclude, name, u"|"_s, true)) continue;
    list += name + u"\r\n"_s;
  }
  return list;
}

QString ConnectionList(const QString& include, const QString& exclude, const QString& kinds) {
  return ConnectionList(include, exclude, kinds,
                        commlink::ConnectionFilePath(commlink::DefaultConfigFolder()));
}

}  // namespace collector::acquisition
