/*
 * Implements the UiHost interface with modal Qt widgets opened over a parent window. ShowMessage
 * maps the neutral Icon and Buttons enums onto a QMessageBox and maps the pressed button back to
 * an Answer. AskText and ChooseFile wrap the static QInputDialog and QFileDialog helpers, and Beep
 * and ProcessEvents forward to the application. The parent is kept in a QPointer, which becomes
 * null once that window is destroyed.
 */
#include "kardo/viewer/widget_host.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace kardo::viewer {

using foundation::Answer;
using foundation::Buttons;
using foundation::Icon;

Answer WidgetHost::ShowMessage(const QString& text, const QString& title, Buttons buttons,
                               Icon icon) {
  // A stack object: exec below blocks until the box is closed, and the box is destroyed on return.
  QMessageBox box(parent_);
  box.setWindowTitle(title);
  box.setText(text);
  switch (icon) {
    case Icon::kNone:
      break;
    case Icon::kInformation:
      box.setIcon(QMessageBox::Information);
      break;
    case Icon::kQuestion:
      box.setIcon(QMessageBox::Question);
      break;
    case Icon::kExclamation:
      box.setIcon(QMessageBox::Warning);
      break;
    case Icon::kCritical:
      box.setIcon(QMessageBox::Critical);
      break;
  }
  switch (buttons) {
    case Buttons::kOk:
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case Buttons::kOkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case Buttons::kYesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    case Buttons::kYesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
    case Buttons::kRetryCancel:
      box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
      // Cancel is made the default so that pressing Enter does not retry; the other button sets
      // keep QMessageBox's own default.
      box.setDefaultButton(QMessageBox::Cancel);
      break;
  }
  switch (box.exec()) {
    case QMessageBox::Ok:
      return Answer::kOk;
    case QMessageBox::Yes:
      return Answer::kYes;
    case QMessageBox::No:
      return Answer::kNo;
    case QMessageBox::Retry:
      return Answer::kRetry;
    // Cancel and any other result that is not mapped above count as kCancel.
    default:
      return Answer::kCancel;
  }
}

std::optional<QString> WidgetHost::AskText(const QString& title, const QString& prompt,
                                           const QString& default_text) {
  bool ok = false;
  const QString answer =
      QInputDialog::getText(parent_, title, prompt, QLineEdit::Normal, default_text, &ok);
  // A cancelled dialog gives nullopt, which callers can tell apart from an accepted empty text.
  if (!ok) return std::nullopt;
  return answer;
}

QString WidgetHost::ChooseFile(const foundation::FileDialogRequest& request) {
  // A copy, because the dialog writes the chosen filter back; that choice is not returned. The
  // result is only the path, empty when cancelled.
  QString selected = request.selected_filter;
  if (request.save) {
    return QFileDialog::getSaveFileName(parent_, request.title, request.default_name,
                                        request.filters, &selected);
  }
  return QFileDialog::getOpenFileName(parent_, request.title, request.default_name, request.filters,
                                      &selected);
}

void WidgetHost::Beep() {
  QApplication::beep();
}

void WidgetHost::ProcessEvents() {
  // Lets pending paint and input events run, for callers that are in the middle of long work.
  QCoreApplication::processEvents();
}

}  // namespace kardo::viewer
