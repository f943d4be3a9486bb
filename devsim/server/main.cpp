// devsim: simulated devices for the communication component's tests, the
// demo and engineers without a device at hand.

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>

#include "devsim/server/server.h"

namespace {

// Written by the signal handler and read through the event loop; both ends stay at -1 when
// socketpair fails, and then no handler is installed.
int signal_pipe[2] = {-1, -1};

// Only writes one byte, because write is async-signal-safe and calls into Qt are not; the notifier
// on the other end then quits the event loop.
void OnSignal(int) {
  const char c = 1;
  [[maybe_unused]] const ssize_t n = ::write(signal_pipe[1], &c, 1);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = QCoreApplication::arguments();
  // Drops the program name, since ParseCommandLine puts its own in front.
  args.removeFirst();
  devsim::server::ServerOptions options;
  bool help = false;
  const std::string problem = devsim::server::ParseCommandLine(args, options, &help);
  // --help wins over any problem in the other arguments and exits with 0; bad options exit with 2,
  // a failed start with 1.
  if (help) {
    std::printf("%s\n", devsim::server::Usage().c_str());
    return 0;
  }
  if (!problem.empty()) {
    std::fprintf(stderr, "devsim: %s\n%s\n", problem.c_str(), devsim::server::Usage().c_str());
    return 2;
  }
  devsim::server::Server server;
  std::string error;
  if (!server.Start(options, &error)) {
    std::fprintf(stderr, "devsim: %s\n", error.c_str());
    return 1;
  }

  // SIGINT and SIGTERM end the event loop, so that the pty link is removed.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signal_pipe) == 0) {
    auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
  }

  if (options.tcp) std::printf("listening on 127.0.0.1:%u\n", unsigned{server.port()});
  if (!server.serial_path().isEmpty())
    std::printf("serial line at %s\n", server.serial_path().toLocal8Bit().constData());
  // stdout is fully buffered when it is a pipe, so a script waiting for the ready lines would not
  // see them before the event loop blocks.
  std::fflush(stdout);
  return app.exec();
}
