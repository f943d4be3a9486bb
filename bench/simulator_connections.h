#pragma once
// The connection list of the benchmarks that go through the communication
// component: the simulator as a fast link ("Simulator") and as a line
// throttled to kLineBaud ("Simulator 9600").

#include <QDir>
#include <QString>

#include "commlink/connection_file.h"
#include "link_bench_support.h"

namespace bench {

inline constexpr char kFastConnection[] = "Simulator";
inline constexpr char kSlowConnection[] = "Simulator 9600";

// Writes the list into `folder` (made if missing); "" or the error.
inline QString WriteSimulatorConnections(const QString& folder, int port) {
  using namespace Qt::StringLiterals;
  QDir().mkpath(folder);
  commlink::Connection fast;
  fast.address = u"127.0.0.1"_s;
  fast.port = port;
  fast.name = QString::fromLatin1(kFastConnection);
  commlink::Connection slow = fast;
  slow.name = QString::fromLatin1(kSlowConnection);
  slow.baud = kLineBaud;
  return commlink::WriteConnectionFile(commlink::ConnectionFilePath(folder), {fast, slow}, true);
}

}  // namespace bench
