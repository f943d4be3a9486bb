// commlink-dialog: the connection dialog on its own, to edit the connection
// list without starting Kardo or Collector, and to look at a connection's
// devices.
//
//   commlink-dialog [edit]            edit the connection list
//   commlink-dialog choose            print the chosen connection name
//   commlink-dialog select NAME       open NAME, print the chosen device line
//   --lang de|en                      language (default: the programs' setting)

#include <QApplication>
#include <QCommandLineParser>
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

const char kDescription[] =
    "The connection dialog on its own.\n"
    "\n"
    "Commands:\n"
    "  edit (default)    edit the connection list\n"
    "  choose            print the chosen connection name\n"
    "  select NAME       open connection NAME, print the chosen device line";

int Print(std::FILE* to, const QString& text, int exit_code) {
  std::fputs((text + u'\n').toUtf8().constData(), to);
  return exit_code;
}

}  // namespace

int main(int argc, char** argv) {
  // Parsed before the application object exists, so that --help and usage
  // errors work without a display.
  QStringList arguments;
  for (int i = 0; i < argc; ++i)
    arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  parser.setApplicationDescription(QString::fromLatin1(kDescription));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption lang_option(
      u"lang"_s, u"Language: de or en (default: the programs' setting)."_s, u"de|en"_s);
  parser.addOption(lang_option);
  parser.addPositionalArgument(u"command"_s, u"edit, choose or select."_s, u"[command [NAME]]"_s);
  // Without an application object the help names no program; give it ours.
  const auto help_text = [&parser] {
    return parser.helpText().replace(u"<executable_name>"_s, u"commlink-dialog"_s);
  };
  const auto usage = [&](const QString& problem) {
    return Print(stderr, u"commlink-dialog: "_s + problem + u'\n' + help_text(), kExitUsage);
  };
  if (!parser.parse(arguments)) return usage(parser.errorText());
  if (parser.isSet(help)) return Print(stdout, help_text(), kExitOk);
  const QString lang = parser.value(lang_option);
  if (parser.isSet(lang_option) && lang != u"de" && lang != u"en") {
    return usage(u"bad value for --lang"_s);
  }
  QApplication app(argc, argv);
  const QStringList args = parser.positionalArguments();
  foundation::SettingsStore store;
  foundation::AppSettings settings(store, u"commlink-dialog"_s);
  bool english = settings.LanguageFromRegistry(false) == 1;
  if (parser.isSet(lang_option)) english = lang == u"en";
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
  return usage(u"unknown command or wrong arguments: "_s + args.join(u' '));
}
