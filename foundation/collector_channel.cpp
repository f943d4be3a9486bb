#include "foundation/collector_channel.h"

#include <QCryptographicHash>
#include <QLocalSocket>
#include <QStandardPaths>

#include "foundation/settings_store.h"

#if defined(Q_OS_LINUX)
#include <sys/socket.h>
#include <unistd.h>
#elif defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace foundation {

using namespace Qt::StringLiterals;

QString CollectorServerName() {
  // The configuration folder is per user (and per test run); a hash keeps the
  // name short and free of path characters.
  const QByteArray folder = SettingsStore::DefaultFolder().toUtf8();
  const QString name =
      u"mevana-collector-"_s +
      QString::fromLatin1(
          QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(16));
#ifdef Q_OS_UNIX
  // The user's runtime folder is private to its owner: nobody else can
  // take the name first or reach the socket. A bare name would be a socket
  // in the shared temporary folder.
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (!runtime.isEmpty()) return runtime + u'/' + name;
#endif
  return name;
}

bool PeerIsSameUser(qintptr descriptor) {
#if defined(Q_OS_LINUX)
  struct ucred peer {};
  socklen_t size = sizeof peer;
  if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
    return false;
  }
  return peer.uid == geteuid();
#elif defined(Q_OS_UNIX)
  uid_t uid = 0;
  gid_t gid = 0;
  if (getpeereid(static_cast<int>(descriptor), &uid, &gid) != 0) return false;
  return uid == geteuid();
#else
  Q_UNUSED(descriptor);
  return true;
#endif
}

bool SendToCollector(const QString& message, int timeout_ms) {
  QLocalSocket socket;
  socket.connectToServer(CollectorServerName());
  if (!socket.waitForConnected(timeout_ms)) return false;
  if (!PeerIsSameUser(socket.socketDescriptor())) return false;
  QByteArray line = message.toUtf8();
  line.replace('\r', ' ').replace('\n', ' ');
  socket.write(line + '\n');
  if (!socket.waitForBytesWritten(timeout_ms)) return false;
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeout_ms);
  return true;
}

}  // namespace foundation
