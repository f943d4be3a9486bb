// kardo: the viewer. Opens a recorder data file and draws its curves.
//
//   kardo [--from T] [--period P] [--overlaid] [--follow] [SLOT] [FILE]
//
// SLOT, a single digit, chooses the skin-settings slot; FILE is the recorder
// data file to draw (relative names are taken in the program folder).
// --from and --period choose the interval shown first, as the start-time
// picker and the interval box would; --overlaid draws the curves in one
// plotting area, as "Tile Vertically" unchecked does; --follow redraws the
// file when it grows, as "with Refresh On Update" does.

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <cstdio>

#include "foundation/app_settings.h"
#include "foundation/settings_store.h"
#include "foundation/widgets/widget_host.h"
#include "kardo/viewer/schreiber_form.h"
#include "kardo/viewer/schreiber_start_form.h"
#include "recorder/device_time.h"

int main(int argc, char** argv) {
  using namespace Qt::StringLiterals;
  // The arguments as given; Qt's own options are still among them.
  QStringList arguments;
  for (int i = 0; i < argc; ++i)
    arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  parser.setApplicationDescription(
      u"Kardo draws the curves of a voltage regulator's recorder data file.\n"
      "SLOT (one digit) chooses the skin-settings slot; FILE is the recorder data file."_s);
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption from(u"from"_s,
                                u"start of the interval shown first: \"YYYY-MM-DD hh:mm:ss\" "
                                "or \"dd.mm.yyyy hh:mm:ss\""_s,
                                u"T"_s);
  const QCommandLineOption period(
      u"period"_s,
      u"length of the interval shown first, as typed into the interval box: "
      "\"3 h\", \"7 T\", \"1 M\", \"600 s\""_s,
      u"P"_s);
  const QCommandLineOption overlaid(u"overlaid"_s, u"curves in one plotting area"_s);
  const QCommandLineOption follow(u"follow"_s,
                                  u"redraw when the file grows (File > with Refresh On Update)"_s);
  parser.addOptions({from, period, overlaid, follow});
  parser.addPositionalArgument(u"SLOT"_s, u"settings slot 0-9 (optional)"_s, u"[SLOT]"_s);
  parser.addPositionalArgument(u"FILE"_s, u"recorder data file (.kdt or .txt)"_s, u"[FILE]"_s);
  // Without an application object the help names no program; give it ours.
  const QString help_text = parser.helpText().replace(u"<executable_name>"_s, u"kardo"_s);
  // Help before the application object, so that it works without a display.
  if (parser.parse(arguments) && parser.isSet(help)) {
    std::fputs(help_text.toLocal8Bit().constData(), stdout);
    return 0;
  }
  QApplication app(argc, argv);
  // Again without the options Qt takes for itself (-platform, -geometry, ...).
  if (!parser.parse(QCoreApplication::arguments())) {
    std::fprintf(stderr, "kardo: %s\n%s", qPrintable(parser.errorText()), qPrintable(help_text));
    return 2;
  }
  std::optional<recorder::DeviceSeconds> start;
  if (parser.isSet(from)) {
    start = recorder::ParseUserTime(parser.value(from).toStdString());
    if (!start) {
      std::fprintf(stderr, "kardo: not a time: \"%s\"\n", qPrintable(parser.value(from)));
      return 2;
    }
  }
  QApplication::setApplicationName(u"Kardo"_s);
  QApplication::setWindowIcon(QIcon(u":/kardo/kardo.svg"_s));
  foundation::SettingsStore store;
  foundation::AppSettings settings(store, u"Kardo"_s);
  {
    foundation::widgets::WidgetHost host(nullptr);
    if (!kardo::viewer::SchreiberStartForm::Run(settings, host)) return 1;
  }
  kardo::viewer::SchreiberForm form(settings, parser.positionalArguments().join(u' '));
  if (parser.isSet(overlaid)) form.Action(u"M_Ansicht_Uebereinander"_s)->trigger();
  if (parser.isSet(follow)) form.Action(u"M_Datei_MitRefresh"_s)->setChecked(true);
  if (start || parser.isSet(period)) {
    form.ShowInterval(start, parser.isSet(period) ? parser.value(period) : u"3 h"_s);
  }
  form.show();
  return QApplication::exec();
}
