#pragma once
// A scripted communication component for the command channel's tests: it
// counts what the channel does to it and answers from a script that
// outlives the server objects the channel creates and releases.

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

#include "commlink/connection_dialog.h"
#include "commlink/server_api.h"

namespace foundation::testing {

struct ServerScript {
  // Opening.
  int creations = 0;
  int failed_creations = 0;  // the first N creations fail
  int opens = 0;
  int refused_opens = 0;  // the first N opens are refused (-1: all)
  QString opened_as = QStringLiteral("Peer North");
  QString phone;
  QStringList open_names;  // names passed to COpen
  int closes = 0;
  // Requests: every transmission, the CTimeout in force when it was sent,
  // the replies, and which transmissions come back damaged.
  QStringList sent;
  QStringList refused;  // sent while a request was still running
  QList<int> timeouts_sent;
  std::function<QString(const QString& command)> reply = [](const QString&) { return QString(); };
  std::deque<bool> damaged;  // front = next transmission; empty = good
  int busy_polls = 0;        // CStatus reports "running" this often per request
  // Properties.
  int frame = 0, timeout = 0, translate = 0;
  bool decimal_comma = false;
};

class FakeServer : public commlink::ServerApi {
 public:
  explicit FakeServer(ServerScript& script) : s_(script) {}

  void set_english(bool) override {}
  commlink::OpenResult COpen(int, const QString& name) override {
    ++s_.opens;
    s_.open_names << name;
    commlink::OpenResult r;
    if (s_.refused_opens < 0 || s_.opens <= s_.refused_opens) {
      r.error = commlink::kErrorLinkFailed;
      r.description = QStringLiteral("Connection refused");
      return r;
    }
    r.handle = 7;
    return r;
  }
  QString CGetConnection(commlink::Handle) override { return s_.opened_as; }
  int CFrame(commlink::Handle) override { return s_.frame; }
  void SetCFrame(commlink::Handle, int v) override { s_.frame = v; }
  int CTimeout(commlink::Handle) override { return s_.timeout; }
  void SetCTimeout(commlink::Handle, int v) override { s_.timeout = v; }
  int CTranslate(commlink::Handle) override { return s_.translate; }
  void SetCTranslate(commlink::Handle, int v) override { s_.translate = v; }
  bool CDecimalComma(commlink::Handle) override { return s_.decimal_comma; }
  void SetCDecimalComma(commlink::Handle, bool v) override { s_.decimal_comma = v; }
  QString CGetPhoneNr(commlink::Handle) override { return s_.phone; }
  // Like the real link: one request at a time.
  bool CSend(commlink::Handle, const QString& command) override {
    if (polls_left_ > 0) {
      s_.refused << command;
      return false;
    }
    s_.sent << command;
    s_.timeouts_sent << s_.timeout;
    damaged_ = !s_.damaged.empty() && s_.damaged.front();
    if (!s_.damaged.empty()) s_.damaged.pop_front();
    reply_ = s_.reply(command);
    polls_left_ = s_.busy_polls;
    return true;
  }
  int CStatus(commlink::Handle) override { return polls_left_ > 0 ? (--polls_left_, 1) : 0; }
  bool WaitForReply(commlink::Handle, int) override { return polls_left_ == 0; }
  QString CReceive(commlink::Handle) override { return damaged_ ? QString() : reply_; }
  bool CErrStatus(commlink::Handle) override { return damaged_; }
  void CClose(commlink::Handle) override { ++s_.closes; }
  void CNotifyApp(commlink::Handle, const QString&) override {}
  bool CTerminateApps() override { return false; }

 private:
  ServerScript& s_;
  QString reply_;
  bool damaged_ = false;
  int polls_left_ = 0;
};

// The factory the channel uses, failing as the script says.
inline std::function<std::unique_ptr<commlink::ServerApi>()> FakeServerFactory(
    ServerScript& script) {
  return [&script]() -> std::unique_ptr<commlink::ServerApi> {
    if (++script.creations <= script.failed_creations) return nullptr;
    return std::make_unique<FakeServer>(script);
  };
}

// A connection dialog that answers in the user's place.
struct DialogScript {
  QString chosen_connection;
  QString chosen_device;
  int edits = 0;
  QString caption;
  std::function<void(commlink::ServerApi&, commlink::Handle)> while_selecting;
};

class FakeDialog : public commlink::ConnectionDialog {
 public:
  explicit FakeDialog(DialogScript& script) : s_(script) {}
  QString ShowConnections() override { return s_.chosen_connection; }
  void EditConnections() override { ++s_.edits; }
  QString SelectDevice(commlink::ServerApi& server, commlink::Handle handle,
                       const QString& caption) override {
    s_.caption = caption;
    if (s_.while_selecting) s_.while_selecting(server, handle);
    return s_.chosen_device;
  }

 private:
  DialogScript& s_;
};

}  // namespace foundation::testing
