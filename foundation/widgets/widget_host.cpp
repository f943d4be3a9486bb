/*
 * Implements the UiHost calls with Qt Widgets: each request becomes the matching QMessageBox,
 * QInputDialog or QFileDialog call, parented to the stored window, and the dialog's result is
 * mapped back to the foundation enums. window_ is a QPointer, so once that window is destroyed the
 * dialogs open without a parent. Message boxes run modally through exec(), so ShowMessage returns
 * only after the box is closed.
 */
#include "foundation/widgets/widget_host.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace foundation::widgets {
namespace {

// Maps the host's button sets to Qt flags; the return after the switch is reached only for an enum
// value outside the listed cases.
QMessageBox::StandardButtons ButtonsOf(Buttons buttons) {
  switch (buttons) {
    case Buttons::kOk:
      return QMessageBox::Ok;
    case Buttons::kOkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::kYesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case Buttons::kYesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::kRetryCancel:
      return QMessageBox::Retry | QMessageBox::Cancel;
  }
  return QMessageBox::Ok;
}

// kExclamation maps to Qt's Warning icon; the other icons correspond by name.
QMessageBox::Icon IconOf(Icon icon) {
  switch (icon) {
    case Icon::kNone:
      return QMessageBox::NoIcon;
    case Icon::kInformation:
      return QMessageBox::Information;
    case Icon::kQuestion:
      return QMessageBox::Question;
    case Icon::kExclamation:
      return QMessageBox::Warning;
    case Icon::kCritical:
      return QMessageBox::Critical;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

Answer WidgetHost::ShowMessage(const QString& text, const QString& title, Buttons buttons,
                               Icon icon) {
  QMessageBox box(IconOf(icon), title, text, ButtonsOf(buttons), window_);
  // Without this Qt picks its own default button; preselecting Cancel keeps the UiHost rule for
  // kRetryCancel, so pressing Enter does not retry.
  if (buttons == Buttons::kRetryCancel) box.setDefaultButton(QMessageBox::Cancel);
  // Any result not listed counts as Cancel.
  switch (box.exec()) {
    case QMessageBox::Ok:
      return Answer::kOk;
    case QMessageBox::Yes:
      return Answer::kYes;
    case QMessageBox::No:
      return Answer::kNo;
    case QMessageBox::Retry:
      return Answer::kRetry;
    default:
      return Answer::kCancel;
  }
}

std::optional<QString> WidgetHost::AskText(const QString& title, const QString& prompt,
                                           const QString& default_text) {
  bool ok = false;
  const QString answer =
      QInputDialog::getText(window_, title, prompt, QLineEdit::Normal, default_text, &ok);
  // ok carries the cancel state, so an accepted empty input still comes back as an empty string
  // and not as nullopt.
  if (!ok) return std::nullopt;
  return answer;
}

QString WidgetHost::ChooseFile(const FileDialogRequest& request) {
  // The dialogs write the filter the user picked into this copy; it goes no further, since the
  // request is const.
  QString selected = request.selected_filter;
  if (request.save) {
    // The programs decide themselves what happens to an existing file (ask,
    // append, replace); a second question from the dialog would only confuse.
    return QFileDialog::getSaveFileName(window_, request.title, request.default_name,
                                        request.filters, &selected,
                                        QFileDialog::DontConfirmOverwrite);
  }
  // An empty string from the dialog is the cancelled value ChooseFile promises.
  return QFileDialog::getOpenFileName(window_, request.title, request.default_name, request.filters,
                                      &selected);
}

void WidgetHost::Beep() {
  QApplication::beep();
}

void WidgetHost::ProcessEvents() {
  // Handles the events already pending and returns; it does not wait for new ones.
  QCoreApplication::processEvents();
}

}  // namespace foundation::widgets
