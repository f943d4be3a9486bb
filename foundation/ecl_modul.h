#pragma once
// ECL_Modul: the program's one link to the communication component. It opens
// and closes the connection, lets the user choose or edit connections, and
// carries every device request as one command string out and one reply back,
// repeating requests whose reply had a checksum error. One instance per
// program holds the connection state.
//
// Waiting for a reply: the component does the I/O on a worker thread;
// SendCommand polls it and, when the caller allows events, lets the window
// process them between polls through UiHost::ProcessEvents. Without
// allowEvents the caller's thread waits for the reply (the probe and the
// header query, which are short and must not be interleaved with clicks).

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "commlink/connection_dialog.h"
#include "commlink/server_api.h"
#include "foundation/app_settings.h"
#include "foundation/log_file.h"

namespace foundation {

// Texts made by the channel itself.
inline constexpr char kNoServerConnected[] = "<<<no server connected>>>";
inline constexpr char kRepeatedChecksumError[] = "<<<repeated checksum error>>>";
// A request made while another one on the same link is still waiting for its
// reply (from an event handler that ran during the wait). It is not sent.
inline constexpr char kLinkBusy[] = "<<<link busy with another request>>>";
inline constexpr char kErrorReplyPrefix[] = "Fehlermeldung: ";  // the same in both languages

// Attempts at creating the component and opening the connection.
inline constexpr int kOpenAttempts = 5;
// Transmissions per request (the tries counter callers pass): acquisition
// requests, and single-shot requests (the probe, the clock setting).
inline constexpr std::int16_t kRequestTries = 3;
inline constexpr std::int16_t kSingleTry = 1;
// CTimeout values in seconds: normal work, and the probe.
inline constexpr int kWorkTimeoutS = 10;

// Values of ServerState.
inline constexpr std::int16_t kStateNoServer = 0;
inline constexpr std::int16_t kStateCreated = 1;
inline constexpr std::int16_t kStateConnected = 2;

// The upper-cased text before the first ":", or "" when there is none.
QString DevicePrefix(const QString& text);
// A device address as batch programs write it: "", "A", "A1", "AA", "A:",
// "A1:", "AA:" (letters in either case).
bool IsDeviceAddress(const QString& text);

class ECL_Modul {
 public:
  using ServerFactory = std::function<std::unique_ptr<commlink::ServerApi>()>;
  using DialogFactory = std::function<std::unique_ptr<commlink::ConnectionDialog>()>;

  // The component reads its connection list from the settings store's folder.
  ECL_Modul(AppSettings& settings, LogFile& log);
  ~ECL_Modul();
  ECL_Modul(const ECL_Modul&) = delete;
  ECL_Modul& operator=(const ECL_Modul&) = delete;

  // Creating the component; a factory may fail by returning null.
  void set_server_factory(ServerFactory factory) { server_factory_ = std::move(factory); }
  // The connection dialog of the windows layer; without one the dialog
  // operations do nothing.
  void set_dialog_factory(DialogFactory factory) { dialog_factory_ = std::move(factory); }

  // Program-wide state.
  std::int16_t ServerState() const { return server_state_; }
  commlink::Handle ConnectionHandle() const { return handle_; }
  const QString& connectionName() const { return connection_name_; }
  void set_connectionName(const QString& name) { connection_name_ = name; }
  // The component object (the server), or null in state 0.
  commlink::ServerApi* ServerObject() const { return server_.get(); }
  // Number and description of the last failed open (number 0: none).
  const commlink::OpenResult& last_open_error() const { return open_error_; }

  bool OpenServer(bool quiet);
  void CloseServer();
  // One request. `tries` is decremented by every transmission.
  QString SendCommand(const QString& command, bool allowEvents, bool showErrors,
                      std::int16_t& tries);
  bool ProbeDevice();
  bool IsDialUpConnection();
  bool ChooseConnection();
  void EditConnectionList();
  QString SelectDeviceDialog(const QString& caption);
  bool ConnectTo(const QString& name);

 private:
  std::unique_ptr<commlink::ConnectionDialog> MakeDialog() const;

  AppSettings& settings_;
  LogFile& log_;
  ServerFactory server_factory_;
  DialogFactory dialog_factory_;
  // Shared so that a request waiting with allowEvents keeps the object alive
  // when an event handler closes the connection meanwhile.
  std::shared_ptr<commlink::ServerApi> server_;
  std::int16_t server_state_ = kStateNoServer;
  commlink::Handle handle_ = 0;
  QString connection_name_;
  commlink::OpenResult open_error_;
};

}  // namespace foundation
