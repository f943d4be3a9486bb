#pragma once
// The communication component with a tap on every request: what went out,
// what came back, and a hook that runs before each request (to change the
// simulator's faults at a chosen request). Shared by the acquisition tests
// and the acquisition benchmark, which counts the bytes on the line.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commlink/server.h"

namespace collector::acquisition::testing {

struct Exchange {
  QString request;
  QString reply;
};

struct RequestLog {
  std::vector<Exchange> exchanges;
  // Called with the request number (from 0) before it goes out.
  std::function<void(std::size_t, const QString&)> before_send;

  std::size_t Count(const QString& part) const {
    std::size_t n = 0;
    for (const Exchange& e : exchanges)
      n += e.request.contains(part) ? 1 : 0;
    return n;
  }
};

class RecordingServer final : public commlink::ServerApi {
 public:
  RecordingServer(std::unique_ptr<commlink::ServerApi> inner, RequestLog& log)
      : inner_(std::move(inner)), log_(log) {}

  void set_english(bool english) override { inner_->set_english(english); }
  commlink::OpenResult COpen(int mode, const QString& name) override {
    return inner_->COpen(mode, name);
  }
  QString CGetConnection(commlink::Handle h) override { return inner_->CGetConnection(h); }
  int CFrame(commlink::Handle h) override { return inner_->CFrame(h); }
  void SetCFrame(commlink::Handle h, int v) override { inner_->SetCFrame(h, v); }
  int CTimeout(commlink::Handle h) override { return inner_->CTimeout(h); }
  void SetCTimeout(commlink::Handle h, int s) override { inner_->SetCTimeout(h, s); }
  int CTranslate(commlink::Handle h) override { return inner_->CTranslate(h); }
  void SetCTranslate(commlink::Handle h, int v) override { inner_->SetCTranslate(h, v); }
  bool CDecimalComma(commlink::Handle h) override { return inner_->CDecimalComma(h); }
  void SetCDecimalComma(commlink::Handle h, bool v) override { inner_->SetCDecimalComma(h, v); }
  QString CGetPhoneNr(commlink::Handle h) override { return inner_->CGetPhoneNr(h); }
  bool CSend(commlink::Handle h, const QString& command) override {
    if (log_.before_send) log_.before_send(log_.exchanges.size(), command);
    log_.exchanges.push_back({command, {}});
    return inner_->CSend(h, command);
  }
  int CStatus(commlink::Handle h) override { return inner_->CStatus(h); }
  bool WaitForReply(commlink::Handle h, int max_ms) override {
    return inner_->WaitForReply(h, max_ms);
  }
  QString CReceive(commlink::Handle h) override {
    QString reply = inner_->CReceive(h);
    if (!log_.exchanges.empty()) log_.exchanges.back().reply = reply;
    return reply;
  }
  bool CErrStatus(commlink::Handle h) override { return inner_->CErrStatus(h); }
  void CClose(commlink::Handle h) override { inner_->CClose(h); }
  void CNotifyApp(commlink::Handle h, const QString& text) override { inner_->CNotifyApp(h, text); }
  bool CTerminateApps() override { return inner_->CTerminateApps(); }

 private:
  std::unique_ptr<commlink::ServerApi> inner_;
  RequestLog& log_;
};

}  // namespace collector::acquisition::testing
