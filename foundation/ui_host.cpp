/*
 * Fallbacks for running without a window: HeadlessHost prints messages to stderr, asks nothing,
 * chooses no file, and answers every message with CautiousAnswer.
 */
#include "foundation/ui_host.h"

#include <cstdio>

namespace foundation {

// Picks the answer that lets nothing proceed: Cancel or No, and OK only when OK is the sole
// button.
Answer CautiousAnswer(Buttons buttons) {
  switch (buttons) {
    case Buttons::kOk:
      return Answer::kOk;
    case Buttons::kOkCancel:
    case Buttons::kYesNoCancel:
    case Buttons::kRetryCancel:
      return Answer::kCancel;
    case Buttons::kYesNo:
      return Answer::kNo;
  }
  return Answer::kCancel;
}

Answer HeadlessHost::ShowMessage(const QString& text, const QString& title, Buttons buttons,
                                 Icon /*icon*/) {
  std::fprintf(stderr, "%s: %s\n", qUtf8Printable(title), qUtf8Printable(text));
  return CautiousAnswer(buttons);
}

std::optional<QString> HeadlessHost::AskText(const QString&, const QString&, const QString&) {
  return std::nullopt;
}

QString HeadlessHost::ChooseFile(const FileDialogRequest&) {
  return {};
}

}  // namespace foundation
