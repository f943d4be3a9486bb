/*
 * Decides where the program keeps its files and how stored names become paths. IsAbsolutePath
 * decides whether ResolveAgainst joins a name to a folder. DefaultAppPath passes the executable's
 * folder, a per-user data folder and ShareFolders to ResolveAppPath, which picks the program
 * folder and fills it with missing shipped files through SeedFolder.
 */
#include "foundation/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace foundation {

using namespace Qt::StringLiterals;

namespace {

// QTemporaryFile deletes the probe when it leaves scope, so the test leaves no file behind, and it
// makes the XXXXXX part unique so probes from two programs do not collide.
bool IsWritableFolder(const QString& folder) {
  // Asking for permissions is not enough (root may write anywhere, ACLs);
  // creating a file is the real test.
  QTemporaryFile probe(folder + u"/.write-test-XXXXXX"_s);
  return probe.open();
}

}  // namespace

bool IsAbsolutePath(const QString& path) {
#ifdef Q_OS_WIN
  // Any letter followed by a colon counts, so both "C:\x" and "C:x" are taken as absolute here.
  if (path.size() >= 2 && path[0].isLetter() && path[1] == u':') return true;
  return path.startsWith(u'\\') || path.startsWith(u'/');
#else
  return path.startsWith(u'/');
#endif
}

QString WithTrailingSeparator(const QString& folder) {
  if (folder.isEmpty() || folder.endsWith(u'/') || folder.endsWith(QDir::separator())) {
    return folder;
  }
  return folder + QDir::separator();
}

QString ResolveAgainst(const QString& folder, const QString& name) {
  return IsAbsolutePath(name) ? name : WithTrailingSeparator(folder) + name;
}

QString WithoutFolder(const QString& folder, const QString& path) {
  // The prefix test is plain text without regard to case: folder "C:/Data/" turns "c:/data/a.txt"
  // into "a.txt".
  if (folder.isEmpty() || !path.startsWith(folder, Qt::CaseInsensitive)) return path;
  return path.mid(folder.size());
}

std::filesystem::path ToFsPath(const QString& path) {
  return std::filesystem::path(path.toStdU16String());
}

QStringList ShareFolders(const QString& exe_folder) {
  QStringList folders;
  const QString env = qEnvironmentVariable("MEVANA_SHARE_DIR");
  if (!env.isEmpty()) folders << env;
  folders << QDir::cleanPath(exe_folder + u"/../share/mevana"_s);
  folders << QStringLiteral(MEVANA_INSTALLED_SHARE_DIR);
  folders << QStringLiteral(MEVANA_SOURCE_DATA_DIR);
  return folders;
}

int SeedFolder(const QString& target, const QString& source) {
  if (!QFileInfo(source).isDir()) return 0;
  const QDir from(source);
  int copied = 0;
  QDirIterator it(source, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QString dest = target + u'/' + from.relativeFilePath(file);
    if (QFileInfo::exists(dest)) continue;
    QDir().mkpath(QFileInfo(dest).absolutePath());
    if (QFile::copy(file, dest)) ++copied;
  }
  return copied;
}

QString ResolveAppPath(const QString& exe_folder, const QString& per_user_folder,
                       const QStringList& share_folders) {
  const bool installed = QFileInfo(exe_folder + u"/../share/mevana"_s).isDir();
  QString folder = exe_folder;
  // Even a writable executable folder is passed over once a share folder sits beside it.
  if (installed || !IsWritableFolder(exe_folder)) {
    folder = per_user_folder;
    QDir().mkpath(folder);
  }
  // Files are copied only from the first share folder that exists; later ones are not consulted,
  // even for files the first one lacks.
  for (const QString& share : share_folders) {
    if (QFileInfo(share).isDir()) {
      SeedFolder(folder, share);
      break;
    }
  }
  // cleanPath drops a trailing "/" and collapses "..", so the separator is added after it: on
  // POSIX "/opt/bin/../x/" becomes "/opt/x/".
  return WithTrailingSeparator(QDir::cleanPath(folder));
}

QString DefaultAppPath() {
  // Without a QCoreApplication the current directory stands in for the executable's folder.
  const QString exe =
      QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
  const QString per_user =
      QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/Mevana"_s;
  return ResolveAppPath(exe, per_user, ShareFolders(exe));
}

}  // namespace foundation
