#pragma once
// What the services need from a user: message boxes, input boxes, file
// dialogs and the beep. The windows implement this with Qt Widgets; tests use
// scripted answers; headless runs (batch programs, command-line tools) use
// HeadlessHost.

#include <QString>
#include <optional>

namespace foundation {

// kRetryCancel preselects Cancel.
enum class Buttons { kOk, kOkCancel, kYesNo, kYesNoCancel, kRetryCancel };
enum class Icon { kNone, kInformation, kQuestion, kExclamation, kCritical };
enum class Answer { kOk, kCancel, kYes, kNo, kRetry };

struct FileDialogRequest {
  QString title;
  QString default_name;  // preselected file name or path
  QString filters;       // Qt filter list, "Name (*.a *.b);;Name (*)"
  QString selected_filter;
  bool save = false;
};

class UiHost {
 public:
  virtual ~UiHost() = default;
  virtual Answer ShowMessage(const QString& text, const QString& title, Buttons buttons,
                             Icon icon) = 0;
  // An input box; nullopt when cancelled.
  virtual std::optional<QString> AskText(const QString& title, const QString& prompt,
                                         const QString& default_text) = 0;
  // The chosen file, "" when cancelled.
  virtual QString ChooseFile(const FileDialogRequest& request) = 0;
  virtual void Beep() = 0;
  // "Let the window process events": called between the polls of a device
  // request that allows it, so that the abort button and the timers work
  // while a reply is awaited. Nothing to do without a window.
  virtual void ProcessEvents() {}
  // Shows `text` in panel `panel` (counted from 1) of the main window's status
  // bar, where long operations report what they are doing. Nothing to show
  // without a window.
  virtual void ShowStatus(int /*panel*/, const QString& /*text*/) {}
};

// What a box gets when no one is there to click: OK for a plain message,
// Cancel where there is a Cancel button, No for Yes/No.
Answer CautiousAnswer(Buttons buttons);

// No one to ask: messages go to stderr, questions get their cautious answer
// (Cancel, No), input boxes and file dialogs count as cancelled.
class HeadlessHost : public UiHost {
 public:
  Answer ShowMessage(const QString& text, const QString& title, Buttons buttons,
                     Icon icon) override;
  std::optional<QString> AskText(const QString& title, const QString& prompt,
                                 const QString& default_text) override;
  QString ChooseFile(const FileDialogRequest& request) override;
  void Beep() override {}
};

}  // namespace foundation
