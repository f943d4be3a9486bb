// collector-filetest-window: Collector's file test and repair window on its
// own (needs a display), for engineers who only want to check files.
//
//   collector-filetest-window [--lang de|en] [--files] [PATH...]

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

#include "collector/filetest/widgets/rec_ftest_form.h"
#include "foundation/app_settings.h"
#include "foundation/settings_store.h"
#include "foundation/widgets/widget_host.h"

namespace {

using namespace Qt::StringLiterals;

constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;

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
  parser.setApplicationDescription(
      u"The recorder file test and repair window. PATHs (up to five) fill its entries."_s);
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption lang(
      u"lang"_s, u"Language: de or en (default: the programs' setting)."_s, u"de|en"_s);
  const QCommandLineOption files(u"files"_s, u"The PATHs are single files (default: folders)."_s);
  parser.addOption(lang);
  parser.addOption(files);
  parser.addPositionalArgument(u"PATH"_s, u"A folder, or a file with --files."_s, u"[PATH...]"_s);
  // Without an application object the help names no program; give it ours.
  const auto help_text = [&parser] {
    return parser.helpText().replace(u"<executable_name>"_s, u"collector-filetest-window"_s);
  };
  const auto usage = [&](const QString& problem) {
    return Print(stderr, u"collector-filetest-window: "_s + problem + u'\n' + help_text(),
                 kExitUsage);
  };
  if (!parser.parse(arguments)) return usage(parser.errorText());
  if (parser.isSet(help)) return Print(stdout, help_text(), kExitOk);
  if (parser.isSet(lang) && parser.value(lang) != u"de" && parser.value(lang) != u"en") {
    return usage(u"bad value for --lang"_s);
  }

  QApplication app(argc, argv);
  foundation::SettingsStore store;
  foundation::AppSettings settings(store, u"Collector"_s);
  settings.InitSettings();
  if (parser.isSet(lang)) settings.set_language_english(parser.value(lang) == u"en");

  collector::filetest::widgets::RecFTestForm form(settings);
  foundation::widgets::WidgetHost host(&form);
  settings.set_host(&host);
  if (!parser.positionalArguments().isEmpty()) {
    form.SetEntries(parser.positionalArguments(), !parser.isSet(files));
  }
  form.show();
  return app.exec();
}
