#pragma once
// The communication component: opens the connections of the connection list
// over their transports and carries framed requests and replies. One object
// per program; its calls are made from one thread (the window's), while each
// open connection does its I/O on a worker thread of its own.
//
// The request to end the client programs travels through a small file in
// the configuration folder ("cmmterm.dat", a counter). A request raises the
// counter; each server object remembers the counter it saw when it was made
// and answers CTerminateApps true once for every raise since.

#include <QString>
#include <map>
#include <memory>

#include "commlink/connection_file.h"
#include "commlink/link.h"
#include "commlink/server_api.h"

namespace commlink {

inline constexpr char kTerminateFileName[] = "cmmterm.dat";
// CTimeout of a fresh connection, in seconds.
inline constexpr int kDefaultTimeoutS = 10;
// The framing value the programs set (checksum frames).
inline constexpr int kFrameChecksum = 4;

// Asks every client program of this user (those whose configuration folder
// is `folder`) to end at its next timer tick. False when the request could
// not be written.
bool RequestTerminateApps(const QString& folder = DefaultConfigFolder());

class Server final : public ServerApi {
 public:
  explicit Server(QString config_folder = DefaultConfigFolder());
  ~Server() override;

  const QString& config_folder() const { return folder_; }

  // Opens a connection that need not be in the list (the dialog's test of an
  // entry not yet saved).
  OpenResult OpenConnection(const Connection& connection);

  void set_english(bool english) override { english_ = english; }
  OpenResult COpen(int mode, const QString& name) override;
  QString CGetConnection(Handle handle) override;
  int CFrame(Handle handle) override;
  void SetCFrame(Handle handle, int value) override;
  int CTimeout(Handle handle) override;
  void SetCTimeout(Handle handle, int seconds) override;
  int CTranslate(Handle handle) override;
  void SetCTranslate(Handle handle, int value) override;
  bool CDecimalComma(Handle handle) override;
  void SetCDecimalComma(Handle handle, bool value) override;
  QString CGetPhoneNr(Handle handle) override;
  bool CSend(Handle handle, const QString& command) override;
  int CStatus(Handle handle) override;
  bool WaitForReply(Handle handle, int max_ms) override;
  QString CReceive(Handle handle) override;
  bool CErrStatus(Handle handle) override;
  void CClose(Handle handle) override;
  void CNotifyApp(Handle handle, const QString& text) override;
  bool CTerminateApps() override;

 private:
  struct Open {
    std::unique_ptr<Link> link;
    int frame = kFrameChecksum;
    int timeout_s = kDefaultTimeoutS;
    int translate = 0;
    bool decimal_comma = false;
  };
  Open* Find(Handle handle);
  Handle FreeHandle() const;

  QString folder_;
  bool english_ = false;
  std::map<Handle, Open> open_;
  Handle last_handle_ = 0;
  quint64 terminate_seen_ = 0;
};

}  // namespace commlink
