#pragma once
// The viewer's online mode: connected to a device through the command
// channel, with the link kept alive once a second, and the end request of
// the communication component answered. Headless: the questions go to the
// channel's dialogs and the settings' host, so that tests run it against a
// scripted component or the simulator.

#include <QString>

#include "foundation/app_settings.h"
#include "foundation/ecl_modul.h"

namespace kardo::viewer::online {

// The address the viewer talks to until a device is selected.
inline constexpr char kDefaultAddress[] = "AA:";
// The directory query: the device address followed by it.
inline constexpr char kDirectoryQuery[] = ":dirn_";

class OnlineSession {
 public:
  OnlineSession(foundation::AppSettings& settings, foundation::ECL_Modul& ecl);

  // Switching online: opens the link and tests for a device. Without one the
  // user is told ("Kein Gerät angeschlossen! ..."), the link is closed and
  // the connection list is shown once; a connection picked there is tried
  // the same way. True when a device answered: the directory query has then
  // been sent and its reply kept.
  bool SwitchOnline();
  // Closes the link.
  void SwitchOffline();
  bool online() const { return online_; }
  // The link is open.
  bool connected() const { return ecl_.ServerState() == foundation::kStateConnected; }

  // The device selection dialog. A chosen device becomes the address the
  // viewer talks to, and its directory reply is kept ("" without a link).
  // False when nothing was chosen.
  bool SelectDevice();

  // The keep-alive tick: while the link is open, tells the component that
  // the viewer is alive and asks whether client programs are to end. True
  // when they are.
  bool KeepAlive();

  const QString& device_address() const { return device_address_; }
  const QString& directory_reply() const { return directory_reply_; }
  const QString& connection_name() const { return ecl_.connectionName(); }
  foundation::ECL_Modul& ecl() { return ecl_; }

 private:
  // Opens the link (unless `already_open`) and tests it; shows the message
  // when the link is open but no device answers.
  bool TryDevice(bool already_open);
  QString DirectoryQuery();

  foundation::AppSettings& settings_;
  foundation::ECL_Modul& ecl_;
  bool online_ = false;
  QString device_address_ = QString::fromLatin1(kDefaultAddress);
  QString directory_reply_;
};

}  // namespace kardo::viewer::online
