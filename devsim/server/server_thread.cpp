/*
 * Runs a Server on a QThread of its own and reaches it only through Run, which queues a closure to
 * an object moved into that thread and blocks until the closure has run. Start creates that object
 * before its first Run. Stop deletes the server inside its thread before quitting the thread, then
 * drops the object and clears the cached port and path.
 */
#include "devsim/server/server_thread.h"

namespace devsim::server {

ServerThread::ServerThread() = default;

ServerThread::~ServerThread() {
  Stop();
}

void ServerThread::Run(const std::function<void()>& work) {
  // Must not be called from the server's own thread: a blocking queued call made there waits on
  // itself.
  QMetaObject::invokeMethod(context_.get(), work, Qt::BlockingQueuedConnection);
}

bool ServerThread::Start(const ServerOptions& options, std::string* error) {
  Stop();
  thread_.start();
  context_ = std::make_unique<QObject>();
  context_->moveToThread(&thread_);
  bool ok = false;
  Run([&] {
    server_ = new Server();
    ok = server_->Start(options, error);
    port_ = server_->port();
    serial_path_ = server_->serial_path();
  });
  if (!ok) Stop();
  return ok;
}

void ServerThread::Stop() {
  if (!thread_.isRunning()) return;
  Run([this] {
    delete server_;
    server_ = nullptr;
  });
  thread_.quit();
  thread_.wait();
  context_.reset();
  port_ = 0;
  serial_path_.clear();
}

std::string ServerThread::Control(const std::string& command) {
  std::string answer = "<<not running>>";
  if (server_) Run([&] { answer = server_->Control(command, nullptr); });
  return answer;
}

void ServerThread::WithBus(const std::function<void(Bus&)>& work) {
  if (server_) Run([&] { work(server_->bus()); });
}

}  // namespace devsim::server
