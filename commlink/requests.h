#pragma once
// Requests the component makes on its own: the probe behind the dialog's
// connection test and the device search behind its device selection. The
// programs send the same strings through their command channel.

#include <QString>
#include <QStringList>
#include <functional>

#include "commlink/connection_file.h"
#include "commlink/server_api.h"

namespace commlink {

// Answered with kProbeReply by any device on the line.
inline constexpr char kProbeCommand[] = "1,1,+,!";
inline constexpr char kProbeReply[] = "2";
// Every device with an active recorder answers with a line
// "AA:name  [group]".
inline constexpr char kDeviceSearchCommand[] = "all,recact?-,if,dirn_,gruppe%+ '  [%n]',eif,na";
// Transmissions of one request of the component's own while checksum
// errors come back.
inline constexpr int kOwnRequestTries = 3;
// CTimeout values of the probe (seconds); a dial-up line answers slower.
inline constexpr int kProbeTimeoutS = 4;
inline constexpr int kProbeTimeoutDialUpS = 6;

// Called while a reply is awaited; the dialogs let their window process
// events here. May be empty.
using BetweenPolls = std::function<void()>;

// Sends `command` and returns the reply, repeating it on checksum errors up
// to `tries` transmissions. A reply that stayed damaged is returned as the
// component's checksum error text (ending with ">>").
QString Request(ServerApi& server, Handle handle, const QString& command, int tries,
                const BetweenPolls& between_polls);

struct DeviceSearch {
  QStringList devices;  // "AA:name  [group]", in the order they answered
  QString error;        // the error reply, when there was one
};
DeviceSearch SearchDevices(ServerApi& server, Handle handle, const BetweenPolls& between_polls);

struct ConnectionTest {
  bool link_open = false;       // the link could be opened (and dialled)
  bool device_answers = false;  // a device answered the probe
  QString message;              // for the user, in the given language
};
// Opens `connection` with a server of its own, probes and closes again.
ConnectionTest TestConnection(const Connection& connection, bool english,
                              const BetweenPolls& between_polls);

}  // namespace commlink
