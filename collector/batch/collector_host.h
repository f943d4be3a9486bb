#pragma once
// What Collector's program runner needs from whoever shows it: message and
// input boxes, status panels and "process events" (foundation::UiHost), the
// activity log box (foundation::LogView), and the main window's own parts:
// the device list, the program listing, the caption and batch area, the
// window state, starting programs and ending Collector. The main window
// implements it; so do the headless runner (HeadlessCollectorHost) and the
// tests.

#include <QString>

#include "foundation/log_file.h"
#include "foundation/ui_host.h"

namespace collector::batch {

// Which part of the runner's state the window shows again.
enum class View {
  kDeviceList,  // entries, selection, highlighted entry, enabled
  kListing,     // the program listing and its current line
  kCaption,     // caption, batch label and batch area, update button state
};

class CollectorHost : public foundation::UiHost, public foundation::LogView {
 public:
  virtual void Refresh(View /*what*/) {}
  virtual void SetMinimized(bool /*minimized*/) {}
  // Brings the window to the front (Kardo's "activate").
  virtual void Activate() {}
  // Starts a command line and returns at once (the batch command SHELL);
  // `window_style` as the command gives it. False when it could not start.
  virtual bool StartProgram(const QString& command_line, int window_style) = 0;
  // Shows the log file (the batch command LOGVIEW, the menu item).
  virtual void ShowLog() = 0;
  // Ends Collector. Called once, when the work that asked for it has ended.
  virtual void Unload() = 0;
};

// Collector without a window: every log line also goes to standard output,
// and a box that waits for a user is written to the log with the answer it
// got: its cautious default (OK for a plain message, Cancel where there is
// one, No for Yes/No), so that nothing is overwritten or started without a
// person's say. Input boxes count as cancelled. `on_events` and `on_unload`
// connect it to the event loop of the program.
class HeadlessCollectorHost : public CollectorHost {
 public:
  explicit HeadlessCollectorHost(foundation::LogFile& log) : log_(log) {}

  foundation::Answer ShowMessage(const QString& text, const QString& title,
                                 foundation::Buttons buttons, foundation::Icon icon) override;
  std::optional<QString> AskText(const QString& title, const QString& prompt,
                                 const QString& default_text) override;
  QString ChooseFile(const foundation::FileDialogRequest& request) override;
  void Beep() override {}
  void ProcessEvents() override;

  qsizetype Length() const override { return 0; }
  void RemoveFirst(qsizetype) override {}
  void Append(const QString& text) override;

  bool StartProgram(const QString& command_line, int window_style) override;
  void ShowLog() override {}
  void Unload() override;

  bool unloaded() const { return unloaded_; }

 private:
  foundation::LogFile& log_;
  bool unloaded_ = false;
};

}  // namespace collector::batch
