/*
 * Implements the listening side of the per-user local channel. Listen probes the name first and
 * claims it only when nobody answers. Accept refuses clients of other users, cuts each client off
 * after a fixed time and collects its bytes into lines. Dispatch hands each line to the
 * ProgramRunner, as an activation, a select-and-update or a command line, and logs anything else.
 */
#include "collector/batch/instance_channel.h"

#include <QLocalSocket>
#include <QTimer>
#include <memory>

#include "collector/batch/program_runner.h"
#include "foundation/collector_channel.h"

namespace collector::batch {

using namespace Qt::StringLiterals;
using foundation::Bilingual;

namespace {

constexpr Bilingual kUnknownMessage{"Kanal: unbekannte Nachricht ignoriert: ",
                                    "Channel: unknown message ignored: "};
constexpr Bilingual kTooLong{"Kanal: Nachricht zu lang, Verbindung getrennt",
                             "Channel: message too long, connection closed"};
constexpr Bilingual kOtherUser{"Kanal: Verbindung eines anderen Benutzers abgewiesen",
                               "Channel: connection of another user refused"};
// How much of an unknown message the log shows.
constexpr qsizetype kShownMessageChars = 60;

// A piece of an unknown message, fit for one log line.
QString Printable(const QByteArray& bytes) {
  // Only the first kShownMessageChars bytes are shown, and characters that cannot be printed
  // become '?' so that one message stays on one log line.
  QString text = QString::fromUtf8(bytes.left(kShownMessageChars));
  for (QChar& c : text) {
    if (!c.isPrint()) c = u'?';
  }
  return bytes.size() > kShownMessageChars ? text + u"..."_s : text;
}

}  // namespace

QString HandOverMessage(const QString& command_line) {
  // A blank command line sends the activate message alone, without a command-line prefix.
  if (command_line.trimmed().isEmpty()) return QString::fromLatin1(foundation::kCollectorActivate);
  return QString::fromLatin1(foundation::kCollectorCommandLine) + u' ' + command_line;
}

InstanceChannel::InstanceChannel(ProgramRunner& runner) : runner_(runner) {
  // server_ is the context object, so the connection ends when the server is destroyed.
  QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] { Accept(); });
}

InstanceChannel::Open InstanceChannel::Listen(QString* error) {
  const QString name = foundation::CollectorServerName();
  // Asked first: listening would take the name over from a Collector that
  // runs.
  QLocalSocket probe;
  probe.connectToServer(name);
  // A connection within the timeout means a Collector is already listening under this name.
  if (probe.waitForConnected(foundation::kCollectorChannelTimeoutMs)) {
    const bool ours = foundation::PeerIsSameUser(probe.socketDescriptor());
    probe.abort();
    // For the same user the caller hands its command line over instead of listening.
    if (ours) return Open::kOtherInstance;
    if (error) *error = name + u": taken by another user"_s;
    return Open::kFailed;
  }
  // Left behind by a Collector that ended without closing it.
  QLocalServer::removeServer(name);
  // UserAccessOption limits the socket to the current user; it is set before listen so that it
  // applies.
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  if (server_.listen(name)) return Open::kListening;
  if (error) *error = name + u": "_s + server_.errorString();
  return Open::kFailed;
}

void InstanceChannel::Note(const QString& text) {
  runner_.log().WriteLogLine(u"  "_s + text);
}

void InstanceChannel::Accept() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    // Each socket deletes itself once it disconnects, including after an abort.
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!foundation::PeerIsSameUser(socket->socketDescriptor())) {
      Note(runner_.settings().Text(kOtherUser));
      socket->abort();
      continue;
    }
    // The timer is parented to the socket and aborts it after kChannelClientTimeoutMs, whether or
    // not the client has sent anything.
    QTimer::singleShot(kChannelClientTimeoutMs, socket, [socket] { socket->abort(); });
    // The buffer is shared with the lambda so that it keeps partial lines between readyRead
    // signals for as long as the connection exists.
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, buffer] {
      buffer->append(socket->readAll());
      // Every complete line in the buffer is taken in turn; an unfinished tail is kept for the
      // next read.
      for (qsizetype end = buffer->indexOf('\n');; end = buffer->indexOf('\n')) {
        // A line, finished or not, may not grow past the limit.
        if ((end < 0 ? buffer->size() : end) > kMaxChannelMessageBytes) {
          Note(runner_.settings().Text(kTooLong));
          buffer->clear();
          socket->abort();
          return;
        }
        // There is no newline yet, so the loop waits for more data.
        if (end < 0) return;
        const QByteArray line = buffer->left(end);
        // The newline is removed together with the line.
        buffer->remove(0, end + 1);
        Dispatch(line);
      }
    });
  }
}

void InstanceChannel::Dispatch(const QByteArray& raw) {
  QByteArray line = raw;
  // A trailing CR is dropped so that clients sending CR LF are understood as well.
  if (line.endsWith('\r')) line.chop(1);
  if (line == foundation::kCollectorActivate) {
    runner_.host().Activate();
  } else if (line == foundation::kCollectorSelectAndUpdate) {
    runner_.SelectAndUpdate();
  } else if (line.startsWith(QByteArray(foundation::kCollectorCommandLine) + ' ')) {
    // sizeof includes the terminating null, so the offset also skips the space after the prefix.
    runner_.TakeCommandLine(
        QString::fromUtf8(line.mid(qsizetype(sizeof foundation::kCollectorCommandLine))));
  } else {
    Note(runner_.settings().Text(kUnknownMessage) + Printable(line));
  }
}

}  // namespace collector::batch
