// kardo: the viewer. Opens a recorder data file and draws its curves.
//
//   kardo [SLOT] [FILE]
//
// SLOT, a single digit, chooses the skin-settings slot; FILE is the recorder
// data file to draw (relative names are taken in the program folder).

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

#include "foundation/app_settings.h"
#include "foundation/settings_store.h"
#include "foundation/widgets/widget_host.h"
#include "kardo/viewer/schreiber_form.h"
#include "kardo/viewer/schreiber_start_form.h"

int main(int argc, char** argv) {
  using namespace Qt::StringLiterals;
  QApplication app(argc, argv);
  QApplication::setApplicationName(u"Kardo"_s);
  QApplication::setWindowIcon(QIcon(u":/kardo/kardo.svg"_s));
  QCommandLineParser parser;
  parser.setApplicationDescription(
      u"Kardo draws the curves of a voltage regulator's recorder data file.\n"
      "SLOT (one digit) chooses the skin-settings slot; FILE is the recorder data file."_s);
  parser.addHelpOption();
  parser.addPositionalArgument(u"SLOT"_s, u"settings slot 0-9 (optional)"_s, u"[SLOT]"_s);
  parser.addPositionalArgument(u"FILE"_s, u"recorder data file (.kdt or .txt)"_s, u"[FILE]"_s);
  parser.process(app);

  foundation::SettingsStore store;
  foundation::AppSettings settings(store, u"Kardo"_s);
  {
    foundation::widgets::WidgetHost host(nullptr);
    if (!kardo::viewer::SchreiberStartForm::Run(settings, host)) return 1;
  }
  kardo::viewer::SchreiberForm form(settings, parser.positionalArguments().join(u' '));
  form.show();
  return QApplication::exec();
}
