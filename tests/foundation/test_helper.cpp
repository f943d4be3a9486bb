// Helper program of the foundation tests.
//
//   write <folder> <prefix> <count>   writes keys <prefix>0.. into "Kardo"/"Race"
//   dateformat                        prints the detected system date format
//   shorten <app folder> <max bytes> <die>
//                                     shortens the log with file writes limited
//                                     to <max bytes>; with <die> 1 the process
//                                     is killed by the limit, else writes fail

#include <QCoreApplication>
#include <QTextStream>
#include <csignal>

#include "foundation/app_settings.h"
#include "foundation/date_format.h"
#include "foundation/log_file.h"
#include "foundation/settings_store.h"

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

using namespace foundation;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  QTextStream out(stdout);
  if (args.size() == 4 && args[0] == u"write") {
    SettingsStore store(args[1]);
    const int count = args[3].toInt();
    for (int i = 0; i < count; ++i) {
      if (!store.Write(QStringLiteral("Kardo"), QStringLiteral("Race"),
                       args[2] + QString::number(i), QString::number(i))) {
        return 2;
      }
    }
    return 0;
  }
  if (args.size() == 1 && args[0] == u"dateformat") {
    const DateFormats f = DetectSystemShortDateFormat();
    out << f.short_date_format << u'|' << f.separator << u'|' << static_cast<int>(f.order) << u'|'
        << f.date_format << u'|' << (f.detected ? 1 : 0) << Qt::endl;
    return 0;
  }
#ifdef Q_OS_UNIX
  if (args.size() == 4 && args[0] == u"shorten") {
    SettingsStore store(args[1] + QStringLiteral("/config"));
    AppSettings settings(store, QStringLiteral("Collector"), args[1]);
    settings.InitSettings([](const QString&, const QString&) {});
    LogFile log(settings);
    if (args[3] != u"1") std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = args[2].toULongLong();
    setrlimit(RLIMIT_FSIZE, &limit);
    return log.ShortenLog() ? 0 : 3;
  }
#endif
  return 1;
}
