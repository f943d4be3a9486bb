#pragma once
// The operations both programs call on the communication component, one per
// entry of its server table. ECL_Modul (foundation) talks only to this
// interface; commlink::Server is the real component, tests put fakes in its
// place.
//
// Contracts the callers rely on:
// - COpen returns a 16-bit handle (never 0); a failure comes back as an
//   error number and a description instead.
// - CSend starts one request and returns at once; CStatus is 0 when the
//   reply is complete (and for a handle with no request running, so a poll
//   loop always ends); CReceive gives the reply text; CErrStatus is true
//   when the reply was damaged (bad checksum, or it broke off), so that the
//   caller repeats the request.
// - Replies the component makes itself (no reply, connection lost) begin
//   with "<<" and end with ">>", so callers treat them like device errors.
// - Values: CTimeout in seconds; CFrame 4 = checksum frames (the only
//   framing; other values are kept and change nothing); CTranslate and
//   CDecimalComma are kept for the callers that read and restore them.

#include <QString>
#include <cstdint>

namespace commlink {

using Handle = std::uint16_t;

// Error numbers of COpen.
enum OpenError : int {
  kOpenOk = 0,
  kErrorUnknownConnection = 1001,  // no connection of that name in the list
  kErrorLinkFailed = 1002,         // the host or the port could not be opened
  kErrorNoModem = 1003,            // the modem did not answer or refused its set-up
  kErrorNotConnected = 1004,       // the dial did not connect
  kErrorNoHandle = 1005,           // every handle is in use
};

struct OpenResult {
  Handle handle = 0;
  int error = kOpenOk;
  QString description;
  bool ok() const { return error == kOpenOk; }
};

class ServerApi {
 public:
  virtual ~ServerApi() = default;

  // Language of the texts the component makes.
  virtual void set_english(bool english) = 0;

  // `mode` is passed through from the programs (always 2) and not used. An
  // empty name opens the first connection of the list.
  virtual OpenResult COpen(int mode, const QString& name) = 0;
  virtual QString CGetConnection(Handle handle) = 0;
  virtual int CFrame(Handle handle) = 0;
  virtual void SetCFrame(Handle handle, int value) = 0;
  virtual int CTimeout(Handle handle) = 0;
  virtual void SetCTimeout(Handle handle, int seconds) = 0;
  virtual int CTranslate(Handle handle) = 0;
  virtual void SetCTranslate(Handle handle, int value) = 0;
  virtual bool CDecimalComma(Handle handle) = 0;
  virtual void SetCDecimalComma(Handle handle, bool value) = 0;
  virtual QString CGetPhoneNr(Handle handle) = 0;
  // False when the handle is not open or a request is still running.
  virtual bool CSend(Handle handle, const QString& command) = 0;
  virtual int CStatus(Handle handle) = 0;
  // Waits up to `max_ms` for the running request to end, so that a poll
  // loop need not spin. True when no request is running.
  virtual bool WaitForReply(Handle handle, int max_ms) = 0;
  virtual QString CReceive(Handle handle) = 0;
  virtual bool CErrStatus(Handle handle) = 0;
  virtual void CClose(Handle handle) = 0;
  virtual void CNotifyApp(Handle handle, const QString& text) = 0;
  // True once for every request to end the client programs made since this
  // server object was created.
  virtual bool CTerminateApps() = 0;
};

}  // namespace commlink
