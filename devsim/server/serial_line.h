#pragma once
// The simulator's end of a serial line: the master side of a pty it made,
// or a tty it was given. Bytes go to a session directly, or through the
// emulated modem.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>
#include <string>

#include "devsim/modem.h"

class QSocketNotifier;

namespace devsim::server {

class Server;
class Session;

class SerialLine : public QObject {
  Q_OBJECT

 public:
  explicit SerialLine(Server& server, QObject* parent = nullptr);
  ~SerialLine() override;

  // Makes a pty and links `link` to its tty (an old link there is replaced).
  bool OpenPty(const QString& link, std::string* error);
  // Serves on an existing tty.
  bool OpenTty(const QString& path, std::string* error);
  void AddModem(const ModemOptions& options);

  // The path the PC opens.
  QString path() const { return path_; }

 private:
  bool Watch(std::string* error);
  void OnReadable();
  void Write(const QByteArray& bytes);
  void Flush();
  void PollModem();
  void SchedulePoll();
  void Hangup();

  Server& server_;
  int fd_ = -1;
  int slave_fd_ = -1;  // kept open so that the line stays up between the PC's opens
  QString path_;
  QString link_;  // our symlink, removed at the end
  QSocketNotifier* read_notifier_ = nullptr;
  QSocketNotifier* write_notifier_ = nullptr;
  QByteArray pending_;  // not yet taken by the tty
  Session* session_ = nullptr;
  std::optional<Modem> modem_;
  QTimer poll_timer_;
};

}  // namespace devsim::server
