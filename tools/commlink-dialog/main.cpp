// commlink-dialog: the connection dialog on its own, to edit the connection
// list without starting Kardo or Collector, and to look at a connection's
// devices.
//
//   commlink-dialog [edit]            edit the connection list
//   commlink-dialog choose            print the chosen connection name
//   commlink-dialog select NAME       open NAME, print the chosen device line
//   --lang de|en                      language (default: the programs' setting)

#include <QApplication>
#include <cstdio>

#include "commlink/widgets/connection_dialog_widgets.h"
#include "foundation/app_settings.h"
#include "foundation/ecl_modul.h"
#include "foundation/log_file.h"
#include "foundation/settings_store.h"

namespace {

using namespace Qt::StringLiterals;

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

const char kUsage[] = "usage: commlink-dialog [edit] | choose | select NAME  [--lang de|en]\n";

int Print(std::FILE* to, const QString& text, int exit_code) {
  std::fputs((text + u'\n').toUtf8().constData(), to);
  return exit_code;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  foundation::SettingsStore store;
  foundation::AppSettings settings(store, u"commlink-dialog"_s);
  bool english = settings.LanguageFromRegistry(false) == 1;
  if (const qsizetype at = args.indexOf(u"--lang"_s); at >= 0) {
    if (at + 1 >= args.size()) return Print(stderr, QString::fromLatin1(kUsage), kExitUsage);
    english = args[at + 1] == u"en";
    args.remove(at, 2);
  }
  settings.set_language_english(english);
  commlink::widgets::WidgetConnectionDialog dialog(store.folder(), english);

  if (args.isEmpty() || (args.size() == 1 && args[0] == u"edit")) {
    dialog.EditConnections();
    return kExitOk;
  }
  if (args.size() == 1 && args[0] == u"choose") {
    const QString name = dialog.ShowConnections();
    return name.isEmpty() ? kExitFailure : Print(stdout, name, kExitOk);
  }
  if (args.size() == 2 && args[0] == u"select") {
    foundation::LogFile log(settings);
    foundation::ECL_Modul ecl(settings, log);
    ecl.set_dialog_factory([&] {
      return std::make_unique<commlink::widgets::WidgetConnectionDialog>(store.folder(), english);
    });
    ecl.set_connectionName(args[1]);
    if (!ecl.OpenServer(true)) {
      return Print(stderr,
                   u"commlink-dialog: "_s + args[1] + u": "_s + ecl.last_open_error().description,
                   kExitFailure);
    }
    const QString device = ecl.SelectDeviceDialog(settings.Text(foundation::text::kSelectDevice));
    return device.isEmpty() ? kExitFailure : Print(stdout, device, kExitOk);
  }
  return Print(stderr, QString::fromLatin1(kUsage), kExitUsage);
}
