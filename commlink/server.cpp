/*
 * Server keeps every open connection under a handle, as an Open entry that owns its Link and holds
 * the per-handle settings. Of these settings, only the timeout reaches the link, through CSend;
 * the others are only stored and returned. A request is started with CSend and polled through
 * CStatus or WaitForReply. CReceive then turns the link's Reply into the payload or a bracketed
 * error text. Handles are handed out in turn after the last one given. The end request for the
 * programs is a counter in a file that RequestTerminateApps raises and CTerminateApps compares
 * with the value it last saw.
 */
#include "commlink/server.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "commlink/text.h"

namespace commlink {

using namespace Qt::StringLiterals;

namespace {

// Handles run from 1 to 32767; 0 means none is free.
constexpr Handle kLastHandle = 0x7FFF;  // handles stay positive as 16-bit signed numbers too

constexpr Text kUnknownConnection{"Verbindung nicht in der Verbindungsliste: ",
                                  "Connection not in the connection list: "};
constexpr Text kEmptyList{"Die Verbindungsliste ist leer: ", "The connection list is empty: "};
constexpr Text kNoHandle{"Zu viele offene Verbindungen", "Too many open connections"};
constexpr Text kNotOpen{"<<Verbindung nicht geöffnet>>", "<<Connection not open>>"};
constexpr Text kChecksum{"<<Prüfsummenfehler>>", "<<Checksum error>>"};
constexpr Text kNoReply{"<<Keine Antwort vom Gerät>>", "<<No reply from the device>>"};
constexpr Text kLinkLost{"<<Verbindung unterbrochen>>", "<<Connection lost>>"};

QString TerminateFile(const QString& folder) {
  return folder + u'/' + QString::fromLatin1(kTerminateFileName);
}

quint64 TerminateCount(const QString& folder) {
  QFile file(TerminateFile(folder));
  if (!file.open(QIODevice::ReadOnly)) return 0;
  // A missing file, or text that is not a number, reads as 0.
  return file.read(32).trimmed().toULongLong();
}

}  // namespace

bool RequestTerminateApps(const QString& folder) {
  if (!QDir().mkpath(folder)) return false;
  QSaveFile file(TerminateFile(folder));
  // The new count is one above the file's count, or 1 without a file. QSaveFile replaces the file
  // only on commit, so a reader never sees half a number.
  const QByteArray text = QByteArray::number(TerminateCount(folder) + 1) + "\r\n";
  return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
}

Server::Server(QString config_folder)
    : folder_(std::move(config_folder)), terminate_seen_(TerminateCount(folder_)) {}

Server::~Server() {
  // Each link hangs up and stops its worker.
  open_.clear();
}

Server::Open* Server::Find(Handle handle) {
  const auto it = open_.find(handle);
  return it == open_.end() ? nullptr : &it->second;
}

Handle Server::FreeHandle() const {
  // Starting after the last handle, each of the 32767 values is tried once, wrapping from 32767 to
  // 1. After 32767 the first candidate is 1.
  Handle h = last_handle_;
  for (int i = 0; i < kLastHandle; ++i) {
    h = h >= kLastHandle ? 1 : static_cast<Handle>(h + 1);
    if (!open_.contains(h)) return h;
  }
  return 0;
}

OpenResult Server::OpenConnection(const Connection& connection) {
  OpenResult result;
  const Handle handle = FreeHandle();
  if (handle == 0) {
    result.error = kErrorNoHandle;
    result.description = Tr(kNoHandle, english_);
    return result;
  }
  auto link = std::make_unique<Link>(connection, english_);
  result = link->Open();
  // A failed link is destroyed here, which joins its worker. Neither the handle nor last_handle_
  // is taken, so the next open tries the same number again.
  if (!result.ok()) return result;
  result.handle = handle;
  last_handle_ = handle;
  open_[handle].link = std::move(link);
  return result;
}

OpenResult Server::COpen(int /*mode*/, const QString& name) {
  const QString path = ConnectionFilePath(folder_);
  const ConnectionFile file = ReadConnectionFile(path, english_);
  const Connection* connection = nullptr;
  // A blank name opens the first entry of the list.
  if (name.trimmed().isEmpty()) {
    if (!file.connections.isEmpty()) connection = &file.connections.front();
  } else {
    connection = FindConnection(file.connections, name);
  }
  if (!connection) {
    OpenResult result;
    result.error = kErrorUnknownConnection;
    result.description = name.trimmed().isEmpty() ? Tr(kEmptyList, english_) + path
                                                  : Tr(kUnknownConnection, english_) + name;
    return result;
  }
  return OpenConnection(*connection);
}

QString Server::CGetConnection(Handle handle) {
  const Open* open = Find(handle);
  return open ? open->link->connection().name : QString();
}

int Server::CFrame(Handle handle) {
  const Open* open = Find(handle);
  return open ? open->frame : 0;
}

void Server::SetCFrame(Handle handle, int value) {
  if (Open* open = Find(handle)) open->frame = value;
}

int Server::CTimeout(Handle handle) {
  const Open* open = Find(handle);
  return open ? open->timeout_s : 0;
}

void Server::SetCTimeout(Handle handle, int seconds) {
  if (Open* open = Find(handle)) open->timeout_s = seconds;
}

int Server::CTranslate(Handle handle) {
  const Open* open = Find(handle);
  return open ? open->translate : 0;
}

void Server::SetCTranslate(Handle handle, int value) {
  if (Open* open = Find(handle)) open->translate = value;
}

bool Server::CDecimalComma(Handle handle) {
  const Open* open = Find(handle);
  return open && open->decimal_comma;
}

void Server::SetCDecimalComma(Handle handle, bool value) {
  if (Open* open = Find(handle)) open->decimal_comma = value;
}

QString Server::CGetPhoneNr(Handle handle) {
  const Open* open = Find(handle);
  return open ? open->link->connection().phone : QString();
}

bool Server::CSend(Handle handle, const QString& command) {
  Open* open = Find(handle);
  // Start refuses while the link's previous request still runs.
  return open && open->link->Start(command.toLatin1().toStdString(), open->timeout_s);
}

int Server::CStatus(Handle handle) {
  const Open* open = Find(handle);
  return open && open->link->busy() ? 1 : 0;
}

bool Server::WaitForReply(Handle handle, int max_ms) {
  Open* open = Find(handle);
  // An unknown handle counts as done, so a wait loop on it ends.
  return !open || open->link->Wait(max_ms);
}

QString Server::CReceive(Handle handle) {
  const Open* open = Find(handle);
  if (!open) return Tr(kNotOpen, english_);
  // While the request runs there is no reply yet, and the text is empty.
  if (open->link->busy()) return {};
  const Reply reply = open->link->reply();
  switch (reply.status) {
    case Reply::Status::kOk:
      return QString::fromLatin1(reply.payload);
    case Reply::Status::kChecksumError:
      return Tr(kChecksum, english_);
    case Reply::Status::kNoReply:
      return Tr(kNoReply, english_);
    case Reply::Status::kLinkLost:
      return Tr(kLinkLost, english_);
    case Reply::Status::kClosed:
      // kClosed is also the status of a link that has not finished a request, so that case reads
      // as not open.
      break;
  }
  return Tr(kNotOpen, english_);
}

bool Server::CErrStatus(Handle handle) {
  const Open* open = Find(handle);
  // Only a finished request with a checksum error returns true; Request repeats on exactly this.
  return open && !open->link->busy() && open->link->reply().status == Reply::Status::kChecksumError;
}

void Server::CClose(Handle handle) {
  // Erasing destroys the Link, whose destructor closes it; an unknown handle changes nothing.
  open_.erase(handle);
}

void Server::CNotifyApp(Handle /*handle*/, const QString& /*text*/) {
  // The programs call this on every tick of their alive timer. The links
  // need no keep-alive traffic: a TCP link that went down is reopened by
  // the next request, a dial-up link is held until it is closed.
}

bool Server::CTerminateApps() {
  const quint64 count = TerminateCount(folder_);
  // With a count of 3 seen and 5 in the file, this returns true once and remembers 5. Later calls
  // return false until the file goes above 5. A lower count resets the remembered value.
  if (count <= terminate_seen_) {
    terminate_seen_ = count;  // the file was removed: count from its new start
    return false;
  }
  terminate_seen_ = count;
  return true;
}

}  // namespace commlink
