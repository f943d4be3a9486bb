#pragma once
// Path rules of both programs. Folders are kept with a trailing separator so
// that a file name can be appended directly, as stored settings expect.

#include <QString>
#include <QStringList>
#include <filesystem>

namespace foundation {

// The one test for "absolute" used everywhere a name may be relative to a
// program folder: a leading "/" on POSIX; a drive letter or a leading "\" or
// "/" on Windows.
bool IsAbsolutePath(const QString& path);

// `folder` with a separator at its end ("" stays "").
QString WithTrailingSeparator(const QString& folder);

// `name` when it is absolute, else `folder` (ending with a separator) + name.
QString ResolveAgainst(const QString& folder, const QString& name);

// `path` without `folder` in front (compared without regard to case, as
// names from batch programs and settings may be written in any case); the
// path unchanged when it does not begin with the folder.
QString WithoutFolder(const QString& folder, const QString& path);

// Converts for the data core, which works on std::filesystem paths.
std::filesystem::path ToFsPath(const QString& path);

// Where shipped files (default settings, sample data, help) are looked for,
// in order: $MEVANA_SHARE_DIR, the share folder beside an installed
// executable, the configured install prefix, and the source tree's data
// folder for runs from a build folder.
QStringList ShareFolders(const QString& exe_folder);

// Copies every file of `source` (recursively) that `target` lacks. Existing
// files are never touched. Returns the number of files copied.
int SeedFolder(const QString& target, const QString& source);

// The program folder `AppPath`: the executable's folder when it is writable
// and not part of an installed tree (a portable install or a build folder),
// otherwise `per_user_folder`, created when missing. Shipped files missing in
// it are copied from the first existing share folder. Ends with a separator.
QString ResolveAppPath(const QString& exe_folder, const QString& per_user_folder,
                       const QStringList& share_folders);

// ResolveAppPath for the running program: its executable's folder and
// "Mevana" in the user's data folder.
QString DefaultAppPath();

}  // namespace foundation
