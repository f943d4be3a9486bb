#pragma once
// The services' questions and messages as Qt Widgets: message boxes, input
// boxes, file dialogs and the beep, over a parent window.

#include <QPointer>
#include <QWidget>

#include "foundation/ui_host.h"

namespace kardo::viewer {

class WidgetHost : public foundation::UiHost {
 public:
  explicit WidgetHost(QWidget* parent) : parent_(parent) {}
  foundation::Answer ShowMessage(const QString& text, const QString& title,
                                 foundation::Buttons buttons, foundation::Icon icon) override;
  std::optional<QString> AskText(const QString& title, const QString& prompt,
                                 const QString& default_text) override;
  QString ChooseFile(const foundation::FileDialogRequest& request) override;
  void Beep() override;
  void ProcessEvents() override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace kardo::viewer
