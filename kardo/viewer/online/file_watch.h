#pragma once
// The watch behind "with Refresh On Update": the file shown and its
// modification stamp as seen at the previous check, and a file system
// watcher that reports a change at once, so that a file Collector extends is
// redrawn without waiting for the next timer tick.

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

#include "kardo/viewer/navigation/navigation.h"

namespace kardo::viewer::online {

class FileWatch : public QObject {
  Q_OBJECT

 public:
  explicit FileWatch(QObject* parent = nullptr);

  // The modification stamp of a file: its modification time to the
  // millisecond and its size (an append within the same millisecond still
  // shows); "" when the file cannot be read.
  static QString Stamp(const QString& path);

  // The check of `file` now: its stamp now and what the previous check saw
  // (the rest of the check is the window's). Remembers `file` and its stamp
  // for the next check and watches the file.
  navigation::RefreshCheck Take(const QString& file);
  // Nothing is watched (refresh off, or no file shown).
  void Clear();

 Q_SIGNALS:
  // The watched file changed on disk (or was replaced).
  void Changed();

 private:
  QFileSystemWatcher watcher_;
  QString file_;
  QString stamp_;
};

}  // namespace kardo::viewer::online
