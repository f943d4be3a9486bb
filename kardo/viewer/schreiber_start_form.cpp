/*
 * Settles the user-interface language before the main window opens. When LanguageFromRegistry
 * returns anything but -1, Run returns true at once. Otherwise the host asks, offering "0"; an
 * answer of 0 or 1 stores "deu" or "eng" and sets the English flag, while any other answer,
 * including a cancelled prompt, beeps and returns false.
 */
#include "kardo/viewer/schreiber_start_form.h"

namespace kardo::viewer {

using namespace Qt::StringLiterals;

bool SchreiberStartForm::Run(foundation::AppSettings& settings, foundation::UiHost& host) {
  if (settings.LanguageFromRegistry(true) != -1) return true;
  const QString prompt = QString::fromUtf8(
      "Orvex Software ist nicht installiert, daher wurde noch keine Sprachauswahl durchgeführt "
      "!\n\nOrvex Software is not installed, so no language selection took place yet !\n\nGeben "
      "Sie eine Zahl ein für:\nType number for:\n\n 0    : Deutsch\n 1    : English");
  const std::optional<QString> answer = host.AskText(u"Kardo"_s, prompt, u"0"_s);
  // A cancelled prompt becomes an empty string, which matches neither choice.
  const QString choice = answer ? answer->trimmed() : QString();
  if (choice == u"0" || choice == u"1") {
    settings.LanguageToRegistry(choice == u"0" ? u"deu"_s : u"eng"_s);
    settings.set_language_english(choice == u"1");
    return true;
  }
  host.Beep();
  return false;
}

}  // namespace kardo::viewer
