#pragma once
// The connection list the tests against the device simulator use: one TCP
// link named "Simulator" to the simulator's port on this machine.

#include <QDir>
#include <QString>

#include "commlink/connection_file.h"

namespace commlink::testing {

// Writes the list into `folder` (made if missing); "" or the error.
inline QString WriteSimulatorConnection(const QString& folder, int port) {
  using namespace Qt::StringLiterals;
  if (!QDir().mkpath(folder)) return u"cannot make "_s + folder;
  Connection c;
  c.address = u"127.0.0.1"_s;
  c.port = port;
  c.name = u"Simulator"_s;
  return WriteConnectionFile(ConnectionFilePath(folder), {c}, true);
}

}  // namespace commlink::testing
