// collector: reads the recorders of voltage regulators into recorder data
// files, from batch programs, timed alarms and the command line.
//
// It runs headless: no window, the log lines on standard output and in
// "Collector.log", boxes that wait for a user logged and answered with
// their cautious default. It ends by END UNLOADED (or UNLOADEDEND) in a
// batch program, after an automatic update with -e, when another program
// asks the communication component's clients to end, or on SIGTERM / Ctrl+C
// (the current recorder group is written and the files are closed first).
// One Collector runs per user: a later start hands its command line to it.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <csignal>
#include <cstdio>

#include "collector/batch/collector_host.h"
#include "collector/batch/instance_channel.h"
#include "collector/batch/program_runner.h"
#include "foundation/collector_channel.h"
#include "foundation/settings_store.h"

namespace {

using namespace Qt::StringLiterals;

constexpr char kDescription[] =
    "Collector reads the recorders of voltage regulators into recorder data files.\n"
    "\n"
    "  collector FILE.kdp            runs a batch program (a relative name is taken\n"
    "                                in the program folder)\n"
    "  collector \":CMD:CMD\\:CMD\"     runs inline batch commands; \":\" separates\n"
    "                                commands, \"\\:\" lines; \":-\" hides the listing\n"
    "  collector -OPTIONS [-v NAME]  -b device selection and update, -b1 selection\n"
    "                                only, -e end after the update, -f0/-f1 suggest\n"
    "                                all / existing files only, -h0..-h3 -ho -hq\n"
    "                                header policy, -t2r set device clocks,\n"
    "                                -ft0/-ft1 complete file test, -dlog0/-dlog1\n"
    "                                device logbooks, -mi minimised; -v NAME (last)\n"
    "                                the connection\n"
    "\n"
    "Collector runs without a window: log lines go to standard output and to\n"
    "Collector.log in the program folder; a box that waits for a user is logged\n"
    "and answered with its cautious default (OK, or Cancel / No where offered).\n"
    "It ends by END UNLOADED in a batch program, after -b with -e, or on SIGTERM\n"
    "or Ctrl+C after the current recorder group. A second start while one runs\n"
    "hands its command line to the running Collector and ends.\n"
    "\n"
    "Example:\n"
    "  collector \":FE=0:UPDATE North:CONCLOSE:END UNLOADED\"";

// The signal that asked Collector to end, 0 while none did.
volatile std::sig_atomic_t g_stop_signal = 0;

void RequestStop(int signal_number) {
  g_stop_signal = signal_number;
  // A second signal ends at once: the next update repairs a torn line.
  std::signal(signal_number, SIG_DFL);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(u"Collector"_s);
  QStringList args = QCoreApplication::arguments().mid(1);
  args.removeAll(u"--headless"_s);
  if (!args.isEmpty() && (args.front() == u"--help" || args.front() == u"-h")) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    parser.addHelpOption();
    parser.addOption({u"headless"_s, u"run without a window (always, for now)"_s});
    parser.addPositionalArgument(u"COMMAND-LINE"_s, u"batch file, inline commands or options"_s,
                                 u"[FILE | :COMMANDS | -OPTIONS]"_s);
    parser.process(QStringList{QCoreApplication::applicationFilePath(), u"--help"_s});
  }
  const QString command_line = args.join(u' ');

  foundation::SettingsStore store;
  foundation::AppSettings settings(store, u"Collector"_s);
  foundation::LogFile log(settings);
  collector::batch::HeadlessCollectorHost host(log);
  settings.set_host(&host);
  log.set_view(&host);
  settings.InitSettings([&log](const QString& text, const QString& title) {
    log.WriteLogLine(title + u": "_s + text);
  });
  foundation::ECL_Modul ecl(settings, log);
  collector::batch::SystemClock clock;
  collector::batch::ProgramRunner runner(settings, log, ecl, host, clock);

  collector::batch::InstanceChannel channel(runner);
  QString channel_error;
  switch (channel.Listen(&channel_error)) {
    case collector::batch::InstanceChannel::Open::kListening:
      break;
    case collector::batch::InstanceChannel::Open::kOtherInstance:
      if (foundation::SendToCollector(collector::batch::HandOverMessage(command_line))) {
        std::printf("collector: handed over to the Collector that runs\n");
        return 0;
      }
      std::fprintf(stderr, "collector: the Collector that runs did not take the command line\n");
      return 1;
    case collector::batch::InstanceChannel::Open::kFailed:
      log.WriteLogLine(u"  Channel: "_s + channel_error);
      break;
  }

  std::signal(SIGTERM, RequestStop);
  std::signal(SIGINT, RequestStop);
  if (!runner.Start(command_line)) return runner.exit_code();

  QTimer program_timer;
  QObject::connect(&program_timer, &QTimer::timeout, [&] { runner.ProgramTimer_Timer(); });
  program_timer.start(collector::batch::kProgramTimerMs);
  QTimer server_timer;
  QObject::connect(&server_timer, &QTimer::timeout, [&] { runner.ServerAliveTimer_Timer(); });
  server_timer.start(collector::batch::kServerAliveTimerMs);
  QTimer signal_timer;
  QObject::connect(&signal_timer, &QTimer::timeout, [&] {
    if (g_stop_signal != 0 && !runner.unload_requested()) runner.RequestUnload();
  });
  signal_timer.start(collector::batch::kProgramTimerMs);

  if (!host.unloaded()) QCoreApplication::exec();
  ecl.CloseServer();
  return g_stop_signal != 0 ? 128 + g_stop_signal : runner.exit_code();
}
