#include "foundation/collector_channel.h"

#include <QCryptographicHash>
#include <QLocalSocket>

#include "foundation/settings_store.h"

namespace foundation {

using namespace Qt::StringLiterals;

QString CollectorServerName() {
  // The configuration folder is per user (and per test run); a hash keeps the
  // name short and free of path characters.
  const QByteArray folder = SettingsStore::DefaultFolder().toUtf8();
  return u"mevana-collector-"_s +
         QString::fromLatin1(
             QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(16));
}

bool SendToCollector(const QString& message, int timeout_ms) {
  QLocalSocket socket;
  socket.connectToServer(CollectorServerName());
  if (!socket.waitForConnected(timeout_ms)) return false;
  socket.write(message.toUtf8() + '\n');
  if (!socket.waitForBytesWritten(timeout_ms)) return false;
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeout_ms);
  return true;
}

}  // namespace foundation
