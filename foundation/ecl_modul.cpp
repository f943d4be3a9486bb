/*
 * Implements the channel to the communication component. The component object comes from a
 * factory. OpenServer takes the state from 0 through 1 to 2 and sets checksum framing, the work
 * timeout and no translation; CloseServer returns it to 0. SendCommand needs state 2. It
 * transmits, polls CStatus until the reply is in, and sends again while CErrStatus reports an
 * error, spending the caller's tries. ProbeDevice and SelectDeviceDialog put the link settings
 * back afterwards, and ChooseConnection and ConnectTo reopen through OpenServer.
 */
#include "foundation/ecl_modul.h"

#include "commlink/requests.h"
#include "commlink/server.h"

namespace foundation {

using namespace Qt::StringLiterals;

namespace {

// The mode the programs open connections with.
constexpr int kOpenMode = 2;
// Longest wait between two polls: with events allowed the window stays
// responsive, without them the wait just ends early when the reply is in.
constexpr int kPollWithEventsMs = 10;
constexpr int kPollWithoutEventsMs = 100;

QString Latin(const char* text) {
  return QString::fromLatin1(text);
}

}  // namespace

// For example "a1:rest" gives "A1", and "abc" gives "".
QString DevicePrefix(const QString& text) {
  const qsizetype colon = text.indexOf(u':');
  return colon < 0 ? QString() : text.left(colon).toUpper();
}

// Checked after trimming and upper-casing. The first character must be a letter, the second an
// ASCII digit, "A" or ":", and a third character only ":". So "a1:" and "aa" pass, while "AB",
// "A:1" and "A1x" fail.
bool IsDeviceAddress(const QString& text) {
  const QString t = text.trimmed().toUpper();
  if (t.size() >= 4) return false;
  if (t.isEmpty()) return true;
  if (t[0] < u'A' || t[0] > u'Z') return false;
  if (t.size() >= 2) {
    const QChar c = t[1];
    if (!(c.isDigit() && c.unicode() < 128) && c != u'A' && c != u':') return false;
    if (c == u':' && t.size() != 2) return false;
  }
  return t.size() < 3 || t[2] == u':';
}

// The folder is read once, here, and copied into the factory, so every server created later uses
// this folder.
ECL_Modul::ECL_Modul(AppSettings& settings, LogFile& log)
    : settings_(settings), log_(log), server_factory_([folder = settings.store().folder()] {
        return std::make_unique<commlink::Server>(folder);
      }) {}

ECL_Modul::~ECL_Modul() {
  CloseServer();
}

// Each of the kOpenAttempts rounds builds a fresh component object, and the previous one is
// released by the assignment. A null factory result uses up a round without any message. After
// five rounds the result is false, even if the user kept choosing Retry.
bool ECL_Modul::OpenServer(bool quiet) {
  int failures = 0;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    // Reset per round, so a failed open leaves state 1 with open_error_ describing it.
    server_state_ = kStateNoServer;
    open_error_ = {};
    server_ = server_factory_ ? server_factory_() : nullptr;
    if (!server_) continue;
    server_->set_english(settings_.language_english());
    server_state_ = kStateCreated;
    const commlink::OpenResult opened = server_->COpen(kOpenMode, connection_name_);
    if (!opened.ok()) {
      open_error_ = opened;
      // The first failure is retried at once: a link that was just closed
      // may not be free again yet.
      if (++failures == 1) continue;
      if (quiet) return false;
      const QString text = settings_.Text(text::kError) + u' ' + QString::number(opened.error) +
                           u'\n' + opened.description;
      if (settings_.host().ShowMessage(text, settings_.program_name(), Buttons::kRetryCancel,
                                       Icon::kExclamation) == Answer::kRetry) {
        continue;
      }
      return false;
    }
    // The name is read back from the component, so connection_name_ holds the name the component
    // actually opened; an empty name may have opened some connection.
    handle_ = opened.handle;
    connection_name_ = server_->CGetConnection(handle_);
    server_state_ = kStateConnected;
    server_->SetCFrame(handle_, commlink::kFrameChecksum);
    server_->SetCTimeout(handle_, kWorkTimeoutS);
    server_->SetCTranslate(handle_, 0);
    return true;
  }
  return false;
}

void ECL_Modul::CloseServer() {
  if (server_state_ == kStateConnected && server_) server_->CClose(handle_);
  server_.reset();
  server_state_ = kStateNoServer;
}

// A blank command returns "" without sending or spending tries. A `tries` of 0 on entry returns
// the checksum error at once.
QString ECL_Modul::SendCommand(const QString& command, bool allowEvents, bool showErrors,
                               std::int16_t& tries) {
  if (command.trimmed().isEmpty()) return {};
  if (server_state_ != kStateConnected) return Latin(kNoServerConnected);
  // Local copies keep this loop on the same object and handle even if an event handler closes or
  // replaces server_ during the wait.
  const std::shared_ptr<commlink::ServerApi> server = server_;
  const commlink::Handle handle = handle_;
  QString reply;
  for (;;) {
    // With tries 3 and three replies all failing the checksum, three transmissions happen and the
    // fourth pass returns the repeated-checksum text with tries at 0.
    if (tries < 1) {
      reply = Latin(kRepeatedChecksumError);
      if (showErrors) {
        settings_.host().ShowMessage(reply, settings_.program_name(), Buttons::kOk,
                                     Icon::kCritical);
      }
      return reply;
    }
    if (!server->CSend(handle, command)) {
      // Refused: either another request is still running on this link, or
      // the handle closed under us. Never wait here, or the reply of the
      // other request would be taken for ours.
      reply = Latin(server->CStatus(handle) != 0 ? kLinkBusy : kNoServerConnected);
      if (showErrors) {
        settings_.host().ShowMessage(reply, settings_.program_name(), Buttons::kOk,
                                     Icon::kCritical);
      }
      return reply;
    }
    --tries;
    while (server->CStatus(handle) != 0) {
      if (allowEvents) {
        settings_.host().ProcessEvents();
        // A handler may have closed or replaced the connection meanwhile.
        if (server_ != server || server_state_ != kStateConnected) {
          return Latin(kNoServerConnected);
        }
      }
      server->WaitForReply(handle, allowEvents ? kPollWithEventsMs : kPollWithoutEventsMs);
    }
    reply = server->CReceive(handle);
    // A non-zero CErrStatus means the reply failed its check, so the command is sent again.
    if (!server->CErrStatus(handle)) break;
  }
  if (showErrors && reply.endsWith(u">>")) {
    settings_.host().ShowMessage(Latin(kErrorReplyPrefix) + reply, settings_.program_name(),
                                 Buttons::kOk, Icon::kExclamation);
  }
  return reply;
}

// The probe runs with its own short timeout and a single try. The work timeout is restored only if
// the connection survived the probe.
bool ECL_Modul::ProbeDevice() {
  if (server_state_ != kStateConnected) return false;
  server_->SetCFrame(handle_, commlink::kFrameChecksum);
  server_->SetCTimeout(
      handle_, IsDialUpConnection() ? commlink::kProbeTimeoutDialUpS : commlink::kProbeTimeoutS);
  std::int16_t tries = kSingleTry;
  const QString reply = SendCommand(Latin(commlink::kProbeCommand), false, false, tries);
  if (server_state_ == kStateConnected) {
    server_->SetCFrame(handle_, commlink::kFrameChecksum);
    server_->SetCTimeout(handle_, kWorkTimeoutS);
  }
  return reply == Latin(commlink::kProbeReply);
}

bool ECL_Modul::IsDialUpConnection() {
  return server_state_ == kStateConnected && !server_->CGetPhoneNr(handle_).trimmed().isEmpty();
}

std::unique_ptr<commlink::ConnectionDialog> ECL_Modul::MakeDialog() const {
  return dialog_factory_ ? dialog_factory_() : nullptr;
}

// The dialog is released before the link is closed and reopened. If the new connection fails, only
// the previous name is put back and the link stays closed.
bool ECL_Modul::ChooseConnection() {
  std::unique_ptr<commlink::ConnectionDialog> dialog = MakeDialog();
  if (!dialog) return false;
  const QString chosen = dialog->ShowConnections();
  dialog.reset();
  if (chosen.isEmpty()) return false;
  const QString previous = connection_name_;
  connection_name_ = chosen;
  CloseServer();
  OpenServer(false);
  if (server_state_ != kStateConnected) {
    connection_name_ = previous;
    return false;
  }
  return true;
}

void ECL_Modul::EditConnectionList() {
  if (std::unique_ptr<commlink::ConnectionDialog> dialog = MakeDialog()) dialog->EditConnections();
}

QString ECL_Modul::SelectDeviceDialog(const QString& caption) {
  if (server_state_ != kStateConnected) {
    settings_.host().Beep();
    return {};
  }
  const std::unique_ptr<commlink::ConnectionDialog> dialog = MakeDialog();
  if (!dialog) return {};
  const std::shared_ptr<commlink::ServerApi> server = server_;
  // The device dialog can change the timeout and the decimal-comma setting, so both are saved here
  // and written back only when the same server is still connected.
  const int timeout_s = server->CTimeout(handle_);
  const bool decimal_comma = server->CDecimalComma(handle_);
  const QString address = dialog->SelectDevice(*server, handle_, caption);
  if (server_state_ != kStateConnected || server_ != server) return address;
  server->SetCTimeout(handle_, timeout_s);
  server->SetCDecimalComma(handle_, decimal_comma);
  connection_name_ = server->CGetConnection(handle_);
  return address;
}

// A blank name keeps any open connection, or else opens with an empty name. Names are compared
// trimmed and case-insensitively, so "Com1 " matches an open "COM1" and nothing is reopened. A
// failure is reported through the log, so unattended runs get a log line instead of a box.
bool ECL_Modul::ConnectTo(const QString& name) {
  QString wanted = name;
  if (wanted.trimmed().isEmpty()) {
    if (server_state_ == kStateConnected) return true;
    connection_name_.clear();
    wanted.clear();
  }
  if (connection_name_.trimmed().toUpper() != wanted.trimmed().toUpper()) {
    CloseServer();
    connection_name_ = wanted;
  } else if (server_state_ == kStateConnected) {
    return true;
  }
  if (OpenServer(true)) return true;
  log_.ReportMessage(u"("_s + connection_name_ + u") "_s + open_error_.description, Buttons::kOk,
                     Icon::kCritical, settings_.Text(text::kError));
  return false;
}

}  // namespace foundation
