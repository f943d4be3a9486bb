/*
 * Pairs a file system watcher with the file and stamp seen at the previous check. Take hands the
 * old pair and the new pair to the refresh check, then watches the file. Clear forgets the pair
 * and the watched path. The watcher's change signal is forwarded unchanged as Changed.
 */
#include "kardo/viewer/online/file_watch.h"

#include <QDateTime>
#include <QFileInfo>

namespace kardo::viewer::online {

FileWatch::FileWatch(QObject* parent) : QObject(parent) {
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &FileWatch::Changed);
}

QString FileWatch::Stamp(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists() || !info.isFile()) return {};
  return info.lastModified().toString(Qt::ISODateWithMs) + u' ' + QString::number(info.size());
}

navigation::RefreshCheck FileWatch::Take(const QString& file) {
  navigation::RefreshCheck check;
  check.previous_file = file_.toStdString();
  check.previous_modified = stamp_.toStdString();
  file_ = file;
  stamp_ = Stamp(file);
  check.file = file_.toStdString();
  check.modified = stamp_.toStdString();
  // A file replaced by a rename drops out of the watcher: watch it again.
  if (!watcher_.files().contains(file)) {
    // At most one path stays watched: any other is dropped first. A file without a stamp is not
    // added, so it is added at a later check once it can be read.
    if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
    if (!stamp_.isEmpty()) watcher_.addPath(file);
  }
  return check;
}

void FileWatch::Clear() {
  file_.clear();
  stamp_.clear();
  if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
}

}  // namespace kardo::viewer::online
