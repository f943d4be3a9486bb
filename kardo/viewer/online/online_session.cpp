/*
 * Opens the command channel, probes for a device and keeps the address the viewer talks to
 * together with that device's directory reply. SwitchOnline tries the current connection and then
 * one picked from the list. SelectDevice changes the address, and KeepAlive is the window's
 * once-a-second tick.
 */
#include "kardo/viewer/online/online_session.h"

namespace kardo::viewer::online {

using namespace Qt::StringLiterals;

OnlineSession::OnlineSession(foundation::AppSettings& settings, foundation::ECL_Modul& ecl)
    : settings_(settings), ecl_(ecl) {}

bool OnlineSession::TryDevice(bool already_open) {
  if (!already_open && !ecl_.OpenServer(false)) return false;
  if (ecl_.ProbeDevice()) return true;
  settings_.host().ShowMessage(settings_.Text(foundation::text::kNoDevice),
                               settings_.program_name(), foundation::Buttons::kOk,
                               foundation::Icon::kExclamation);
  return false;
}

QString OnlineSession::DirectoryQuery() {
  // A fresh count of tries for each query, taken from the request default.
  std::int16_t tries = foundation::kRequestTries;
  return ecl_.SendCommand(device_address_ + QString::fromLatin1(kDirectoryQuery), false, false,
                          tries);
}

bool OnlineSession::SwitchOnline() {
  bool found = TryDevice(false);
  if (!found) {
    ecl_.CloseServer();
    // One more try, with a connection the user picks from the list (which
    // opens it).
    found = ecl_.ChooseConnection() && TryDevice(true);
  }
  if (!found) {
    ecl_.CloseServer();
    online_ = false;
    return false;
  }
  online_ = true;
  directory_reply_ = DirectoryQuery();
  return true;
}

void OnlineSession::SwitchOffline() {
  ecl_.CloseServer();
  online_ = false;
}

bool OnlineSession::SelectDevice() {
  QString answer = ecl_.SelectDeviceDialog(settings_.Text(foundation::text::kSelectDevice));
  if (answer.trimmed().isEmpty()) return false;
  // An answer without ':' gets one, so that DevicePrefix always sees a "prefix:" form; the stored
  // address always ends in ':'.
  if (!answer.contains(u':')) answer += u':';
  device_address_ = foundation::DevicePrefix(answer) + u':';
  // Without an open link, the reply of the previous device is dropped rather than kept.
  directory_reply_ = connected() ? DirectoryQuery() : QString();
  return true;
}

bool OnlineSession::KeepAlive() {
  if (!connected()) return false;
  commlink::ServerApi* server = ecl_.ServerObject();
  // Each tick sends an empty notice to the component. The answer of CTerminateApps becomes the
  // result that the window treats as an end request.
  server->CNotifyApp(ecl_.ConnectionHandle(), QString());
  return server->CTerminateApps();
}

}  // namespace kardo::viewer::online
