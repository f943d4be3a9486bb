// collector-filetest-window: Collector's file test and repair window on its
// own (needs a display), for engineers who only want to check files.
//
//   collector-filetest-window [--lang de|en] [--files] [PATH...]

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>

#include "collector/filetest/widgets/rec_ftest_form.h"
#include "foundation/app_settings.h"
#include "foundation/settings_store.h"
#include "foundation/widgets/widget_host.h"

using namespace Qt::StringLiterals;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(
      u"The recorder file test and repair window. PATHs (up to five) fill its entries."_s);
  parser.addHelpOption();
  const QCommandLineOption lang(u"lang"_s,
                                u"Language of the window (de or en; default: the "
                                u"programs' setting)."_s,
                                u"de|en"_s);
  const QCommandLineOption files(u"files"_s, u"The PATHs are single files (default: folders)."_s);
  parser.addOption(lang);
  parser.addOption(files);
  parser.addPositionalArgument(u"PATH"_s, u"A folder, or a file with --files."_s, u"[PATH...]"_s);
  parser.process(app);

  foundation::SettingsStore store;
  foundation::AppSettings settings(store, u"Collector"_s);
  settings.InitSettings();
  if (parser.isSet(lang)) settings.set_language_english(parser.value(lang) != u"de");

  collector::filetest::widgets::RecFTestForm form(settings);
  foundation::widgets::WidgetHost host(&form);
  settings.set_host(&host);
  if (!parser.positionalArguments().isEmpty()) {
    form.SetEntries(parser.positionalArguments(), !parser.isSet(files));
  }
  form.show();
  return app.exec();
}
