#pragma once
// The user behind a window: UiHost with Qt Widgets. Message boxes, input
// boxes and file dialogs open over the window given, and "let the window
// process events" runs the event loop once.

#include <QPointer>
#include <QWidget>

#include "foundation/ui_host.h"

namespace foundation::widgets {

class WidgetHost : public UiHost {
 public:
  explicit WidgetHost(QWidget* window = nullptr) : window_(window) {}
  void set_window(QWidget* window) { window_ = window; }

  Answer ShowMessage(const QString& text, const QString& title, Buttons buttons,
                     Icon icon) override;
  std::optional<QString> AskText(const QString& title, const QString& prompt,
                                 const QString& default_text) override;
  QString ChooseFile(const FileDialogRequest& request) override;
  void Beep() override;
  void ProcessEvents() override;

 private:
  QPointer<QWidget> window_;
};

}  // namespace foundation::widgets
