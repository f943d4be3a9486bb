#pragma once
// The names of the connections known to the communication component,
// filtered by kind and by include and exclude patterns, for batch programs
// that work on many connections at once.

#include <QString>
#include <QStringList>

namespace collector::acquisition {

// The selected connection names, each followed by CR LF, in file order; ""
// when the list file does not exist. `kinds` holds "D" (direct) and/or "M"
// (dial-up) in either case, empty for both. `include` and `exclude` are
// alternatives separated by "|", matched anywhere in the name regardless of
// case; an empty include accepts every name. Lines of the file that the
// component cannot use are left out; their warnings go to `warnings` when
// given.
QString ConnectionList(const QString& include, const QString& exclude, const QString& kinds,
                       const QString& list_file, QStringList* warnings = nullptr);
// The same for the component's list in its configuration folder.
QString ConnectionList(const QString& include, const QString& exclude, const QString& kinds);

// Whether one of the alternatives in `patterns` (separated by `separator`)
// occurs in `name`. An empty alternative matches every name; an empty
// separator makes the whole text one alternative.
bool MatchesAny(const QString& patterns, const QString& name, const QString& separator,
                bool ignoreCase);

}  // namespace collector::acquisition
