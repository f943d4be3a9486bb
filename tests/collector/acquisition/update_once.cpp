// One update of one data file, as Collector runs it unattended, in a process
// of its own: the test that kills updates at random moments runs it.
//
//   acquisition_update_once --connection NAME --address AA --file PATH
//                           [--header-mode N] [--app-path FOLDER]
//
// The connection list is cmmconn.dat in $MEVANA_CONFIG_DIR. Exit code 0 when
// the update returned true, 1 when it returned false, 2 for bad arguments or
// a connection that does not open.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#include "collector/acquisition/data_file.h"
#include "commlink/connection_file.h"
#include "foundation/settings_store.h"

int main(int argc, char** argv) {
  using namespace Qt::StringLiterals;
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(u"Runs one update of one recorder data file."_s);
  parser.addHelpOption();
  parser.addOptions({{u"connection"_s, u"Connection name."_s, u"name"_s},
                     {u"address"_s, u"Device address."_s, u"address"_s},
                     {u"file"_s, u"Data file."_s, u"path"_s},
                     {u"header-mode"_s, u"Header policy 0..3."_s, u"n"_s, u"1"_s},
                     {u"app-path"_s, u"Program folder (log file)."_s, u"folder"_s}});
  parser.process(app);
  if (!parser.isSet(u"connection"_s) || !parser.isSet(u"address"_s) || !parser.isSet(u"file"_s)) {
    std::fputs(qPrintable(parser.helpText()), stderr);
    return 2;
  }
  foundation::SettingsStore store(commlink::DefaultConfigFolder());
  foundation::AppSettings settings(store, u"Collector"_s, parser.value(u"app-path"_s));
  settings.InitSettings([](const QString&, const QString&) {});
  foundation::LogFile log(settings);
  log.switches().unattended = true;
  foundation::ECL_Modul ecl(settings, log);
  ecl.set_connectionName(parser.value(u"connection"_s));
  if (!ecl.OpenServer(true)) {
    std::fprintf(stderr, "%s\n", qPrintable(ecl.last_open_error().description));
    return 2;
  }
  collector::acquisition::AcquisitionState state;
  state.headerMode = static_cast<std::int16_t>(parser.value(u"header-mode"_s).toInt());
  collector::acquisition::AcquisitionContext ctx{settings, log, ecl, state};
  return collector::acquisition::UpdateDataFile(ctx, parser.value(u"file"_s),
                                                parser.value(u"address"_s))
             ? 0
             : 1;
}
