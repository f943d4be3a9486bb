/*
 * Runs the simulator's end of a serial line: it opens a pty or an existing tty in raw,
 * non-blocking mode, reads whatever bytes arrive when Qt reports the descriptor readable, and
 * hands them to one Session, either directly or through the emulated modem, which answers commands
 * itself and passes on only the data bytes. Replies go through Write into a pending buffer that
 * Flush drains as far as the tty takes it. A single-shot timer wakes the modem at the deadline it
 * asks for. OpenPty or OpenTty has to succeed first, since Watch makes the notifiers that Flush
 * relies on.
 */
#include "devsim/server/serial_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "devsim/server/server.h"
#include "devsim/server/session.h"

namespace devsim::server {
namespace {

std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string Errno(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// No line editing, echo or character translation: frames are binary.
bool MakeRaw(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

}  // namespace

SerialLine::SerialLine(Server& server, QObject* parent) : QObject(parent), server_(server) {
  // The session's replies go through Write, and its hangup callback goes to Hangup; the session is
  // a child of this line.
  session_ = new Session(
      server, server.serial_faults(),
      [this](const QByteArray& bytes) {
        // Replies pass only while a modem connection is in data mode.
        if (!modem_ || modem_->online()) Write(bytes);
      },
      [this] { Hangup(); }, this);
  // Single-shot, because SchedulePoll re-arms it after every read and every poll for the modem's
  // next deadline only.
  poll_timer_.setSingleShot(true);
  connect(&poll_timer_, &QTimer::timeout, this, &SerialLine::PollModem);
}

SerialLine::~SerialLine() {
  if (!link_.isEmpty()) {
    // Only our own link: never a file someone put there since.
    struct stat st {};
    const QByteArray link = link_.toLocal8Bit();
    if (lstat(link.constData(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(link.constData());
  }
  if (slave_fd_ >= 0) ::close(slave_fd_);
  if (fd_ >= 0) ::close(fd_);
}

bool SerialLine::OpenPty(const QString& link, std::string* error) {
  // O_NOCTTY keeps the new pty from becoming this process's controlling terminal.
  fd_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (fd_ < 0 || grantpt(fd_) != 0 || unlockpt(fd_) != 0) {
    *error = Errno("cannot make a pty");
    return false;
  }
  const char* name = ptsname(fd_);
  if (!name) {
    *error = Errno("cannot name the pty");
    return false;
  }
  path_ = QString::fromLocal8Bit(name);
  // The slave side is opened here so that it can be made raw before the PC opens it.
  slave_fd_ = ::open(name, O_RDWR | O_NOCTTY);
  if (slave_fd_ < 0 || !MakeRaw(slave_fd_)) {
    *error = Errno("cannot set up " + std::string(name));
    return false;
  }
  if (!link.isEmpty()) {
    const QByteArray target = link.toLocal8Bit();
    struct stat st {};
    // An existing symlink is replaced; any other kind of file at the path stops the start instead
    // of being removed.
    if (lstat(target.constData(), &st) == 0) {
      if (!S_ISLNK(st.st_mode)) {
        *error = target.toStdString() + ": exists and is not a link";
        return false;
      }
      ::unlink(target.constData());
    }
    if (::symlink(name, target.constData()) != 0) {
      *error = Errno("cannot link " + target.toStdString());
      return false;
    }
    link_ = link;
    // From here on the PC is told the link's path, not the pty's own name.
    path_ = link;
  }
  return Watch(error);
}

bool SerialLine::OpenTty(const QString& path, std::string* error) {
  const QByteArray p = path.toLocal8Bit();
  fd_ = ::open(p.constData(), O_RDWR | O_NOCTTY);
  if (fd_ < 0 || !MakeRaw(fd_)) {
    *error = Errno("cannot open " + p.toStdString());
    return false;
  }
  path_ = path;
  return Watch(error);
}

bool SerialLine::Watch(std::string* error) {
  const int flags = fcntl(fd_, F_GETFL);
  // Non-blocking, so that the read loop ends at EAGAIN and Flush never waits on a slow reader.
  if (flags < 0 || fcntl(fd_, F_SETFL, flags | O_NONBLOCK) != 0) {
    *error = Errno("cannot set up the line");
    return false;
  }
  read_notifier_ = new QSocketNotifier(static_cast<qintptr>(fd_), QSocketNotifier::Read, this);
  connect(read_notifier_, &QSocketNotifier::activated, this, &SerialLine::OnReadable);
  write_notifier_ = new QSocketNotifier(static_cast<qintptr>(fd_), QSocketNotifier::Write, this);
  // Starts disabled: Flush turns it on only while bytes are pending, since a writable tty would
  // otherwise wake it all the time.
  write_notifier_->setEnabled(false);
  connect(write_notifier_, &QSocketNotifier::activated, this, &SerialLine::Flush);
  return true;
}

void SerialLine::AddModem(const ModemOptions& options) {
  modem_.emplace(options);
}

void SerialLine::OnReadable() {
  char buffer[4096];
  QByteArray received;
  // Gathers every byte available at this wakeup into one buffer before the session or modem sees
  // any of them.
  while (true) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      received.append(buffer, n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // EAGAIN, or EIO while no one has the tty open
  }
  if (received.isEmpty()) return;
  if (!modem_) {
    session_->Feed(received);
    return;
  }
  std::string data;
  // Taken before Feed, so that a connection ended by the fed bytes themselves also resets the
  // session.
  const bool was_connected = modem_->connected();
  const std::string answer = modem_->Feed(received.toStdString(), SteadyMs(), data);
  // The modem's own answer is written ahead of any reply the passed-on data may cause.
  if (!answer.empty()) Write(QByteArray::fromStdString(answer));
  if (was_connected && !modem_->connected()) session_->Reset();  // hung up
  if (!data.empty()) session_->Feed(QByteArray::fromStdString(data));
  SchedulePoll();
}

void SerialLine::SchedulePoll() {
  const std::int64_t at = modem_ ? modem_->next_poll_ms() : -1;
  if (at < 0) return;
  // A deadline already past fires at once with a 0 ms timeout.
  poll_timer_.start(static_cast<int>(std::max<std::int64_t>(0, at - SteadyMs())));
}

void SerialLine::PollModem() {
  std::string data;
  const std::string answer = modem_->Poll(SteadyMs(), data);
  if (!answer.empty()) Write(QByteArray::fromStdString(answer));
  if (!data.empty()) session_->Feed(QByteArray::fromStdString(data));
  SchedulePoll();
}

void SerialLine::Hangup() {
  // A modem reports the lost carrier; a plain line just goes quiet.
  if (!modem_) return;
  session_->Reset();
  // Written straight to the line, so the carrier-lost text goes out even though the modem has left
  // data mode.
  Write(QByteArray::fromStdString(modem_->CarrierLost()));
}

void SerialLine::Write(const QByteArray& bytes) {
  pending_ += bytes;
  Flush();
}

void SerialLine::Flush() {
  while (!pending_.isEmpty()) {
    const ssize_t n = ::write(fd_, pending_.constData(), static_cast<std::size_t>(pending_.size()));
    if (n > 0) {
      // A partial write keeps the rest in pending_; the write notifier calls Flush again when the
      // tty can take more.
      pending_.remove(0, n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) pending_.clear();  // the line is gone
    break;
  }
  // Only pending bytes keep the write notifier on.
  write_notifier_->setEnabled(!pending_.isEmpty());
}

}  // namespace devsim::server
