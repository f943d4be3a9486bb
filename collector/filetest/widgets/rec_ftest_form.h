#pragma once
// The file test window: up to five folders or files, the report file, the
// activity log, and the buttons that run the test and the repair. The work is
// the engine's (collector/filetest/file_test.h, repair.h); the window reads
// its controls, starts a run, lets its events through while the run goes on
// (so that ABORT works) and shows what the run writes.
//
// Questions, message boxes and file dialogs go through the settings' host,
// so that the window can be driven with scripted answers.

#include <QDialog>
#include <QStringList>
#include <array>
#include <string_view>
#include <vector>

#include "collector/filetest/activity_log.h"
#include "collector/filetest/file_test.h"
#include "foundation/app_settings.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace collector::filetest::widgets {

inline constexpr int kEntryCount = 5;

class RecFTestForm : public QDialog {
  Q_OBJECT

 public:
  explicit RecFTestForm(foundation::AppSettings& settings, QWidget* parent = nullptr);

  // Fills the entries (at most five) as folders or as single files.
  void SetEntries(const QStringList& paths, bool folders);

  // TEST: tests the entries into the output file.
  void CommandTest_Click();
  // EXIT, or ABORT while a run is going on.
  void CommandExit_Click();
  // REPAIR...: asks for the control file, confirms and repairs.
  void CommandRepair_Click();
  // Edit: the output file in the text editor.
  void CommandEdit_Click();
  // Enter Help: the help text in place of the activity log.
  void CommandHelp_Click();
  // The browse button of entry 0..4, or of the output file (-1).
  void CommandBrowse_Click(int entry);

  bool busy() const { return busy_; }
  // The activity log as kept (8-bit text, CR LF).
  const ActivityLog& activity_log() const { return log_; }

  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QString Say(const foundation::Bilingual& text) const { return settings_.Text(text); }
  std::vector<TestEntry> Entries() const;
  void ShowLogLine(std::string_view line);
  void BeginRun();
  void EndRun();
  RunControl MakeRunControl();

  foundation::AppSettings& settings_;
  const bool english_;
  ActivityLog log_;
  bool busy_ = false;
  bool abort_ = false;  // RecFTestAbort

  std::array<QLineEdit*, kEntryCount> TextEntry{};
  std::array<QPushButton*, kEntryCount> CommandBrowse{};
  QRadioButton* OptionPathList = nullptr;
  QRadioButton* OptionFileList = nullptr;
  QCheckBox* CheckSubDirs = nullptr;
  QLineEdit* TextOutput = nullptr;
  QPushButton* CommandBrowseOutput = nullptr;
  QPlainTextEdit* TextLog = nullptr;
  QPushButton* CommandTest = nullptr;
  QPushButton* CommandExit = nullptr;
  QPushButton* CommandRepair = nullptr;
  QPushButton* CommandEdit = nullptr;
  QPushButton* CommandHelp = nullptr;
};

// "RecFTest V1.05".
QString ToolTitle();

// The help text in the language chosen; `support_address` is where reports
// are sent for a repair file.
QString RecFTestHelpText(bool english, const QString& support_address);

}  // namespace collector::filetest::widgets
