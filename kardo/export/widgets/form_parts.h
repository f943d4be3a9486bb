#pragma once
// What the export and the statistics windows have in common: the captions
// in both languages, the source frame, the time pickers, and the worker
// thread their long runs go to.

#include <QDateTime>
#include <QDialog>
#include <QGroupBox>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/app_settings.h"
#include "foundation/texts.h"
#include "kardo/export/engine/source.h"
#include "recorder/device_time.h"
#include "recorder/messages.h"

class QAbstractButton;
class QBoxLayout;
class QCheckBox;
class QDateTimeEdit;
class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace kardo::export_widgets {

namespace text {
using foundation::Bilingual;
inline constexpr Bilingual kSource{"QUELLE", "SOURCE"};
inline constexpr Bilingual kSourceButton{"&Quelle...", "&Source..."};
inline constexpr Bilingual kSourceEdit{"Ed&itieren", "Ed&it"};
inline constexpr Bilingual kFileLabel{"Datei:", "File:"};
inline constexpr Bilingual kPathLabel{"Pfad:", "Path:"};
inline constexpr Bilingual kSelectSource{"Quell-Datei auswählen", "Select Source File"};
inline constexpr Bilingual kFrom{"&Von:", "&From:"};
inline constexpr Bilingual kTo{"&Bis:", "&To:"};
inline constexpr Bilingual kApplyFactors{"&Knu, Kni, Knp anwenden", "Apply &Knu, Kni, Knp"};
inline constexpr Bilingual kClose{"Schließen", "Close"};
}  // namespace text

// Device seconds shown as a date and time without a time zone (pickers hold
// them as UTC, so that no daylight-saving change can skip or repeat an hour).
QDateTime ToDateTime(recorder::DeviceSeconds t);
recorder::DeviceSeconds ToDeviceSeconds(const QDateTime& t);

// The system's short date with a four-digit year, then " hh:mm:ss", in the
// placeholders users type for the export (engine/date_time_format.h).
QString SystemDateTimeFormat(const foundation::AppSettings& settings);
// The system's decimal separator, "." when it is not one 8-bit character.
char SystemDecimalSeparator();

// Captions (or tool tips) of a window's controls in both languages.
class CaptionTable {
 public:
  void Add(QAbstractButton* button, foundation::Bilingual text);
  void Add(QLabel* label, foundation::Bilingual text);
  void Add(QGroupBox* frame, foundation::Bilingual text);
  void AddTitle(QWidget* window, foundation::Bilingual text);
  void AddToolTip(QWidget* widget, foundation::Bilingual text);
  void Apply(bool english) const;

 private:
  std::vector<std::pair<std::function<void(const QString&)>, foundation::Bilingual>> entries_;
};

// The time pickers: the system's short date with a four-digit year, then
// "   HH:mm:ss".
QDateTimeEdit* MakeTimePicker(const foundation::AppSettings& settings, const char* name,
                              QWidget* parent);

// The source frame: choose a recorder data file, open it in the editor, and
// its name and folder.
class SourceFrame : public QGroupBox {
 public:
  SourceFrame(CaptionTable& captions, QWidget* parent);
  void Show(const QString& path);

  QPushButton* ExportFileButton;
  QPushButton* SourceEditButton;
  QLabel* ExportSFile;
  QLabel* ExportSPath;
};

// The folder of a path, with a separator at the end, as the frames show it.
QString FolderOf(const QString& path);

// Runs one long job at a time on a worker thread, so that the window never
// freezes. Progress reaches the window through queued calls (a few per
// second); a stop is a request that the job sees at its next progress call.
class RunJob : public QObject {
  Q_OBJECT

 public:
  explicit RunJob(QObject* parent = nullptr) : QObject(parent) {}
  ~RunJob() override;  // stops a running job and waits for it

  // `work` runs on the worker thread with the progress callback; `done` runs
  // on this object's thread when it has finished.
  void Start(std::function<void(const export_engine::ProgressFn&)> work,
             std::function<void()> done);
  void RequestStop() { stop_ = true; }
  bool running() const { return running_; }
  // Stops a running job and waits for it; `done` does not run then.
  void StopAndWait();

 Q_SIGNALS:
  void Progress(double fraction, qint64 time);

 private:
  std::thread worker_;
  std::atomic<bool> stop_{false};
  bool running_ = false;
  // Numbers the jobs, so that what a job posted after it was stopped and
  // waited for is dropped.
  quint64 generation_ = 0;
};

// What both windows are built on: their settings, captions and tool tips,
// the source frame, the time pickers, the transformer factor check box, the
// status bar with its progress bar, and the worker thread of their runs.
class RunDialog : public QDialog {
 public:
  // Replaces the German captions by English ones when English is active.
  void AdaptEnglish();
  void ToolTipFill();
  bool busy() const { return job_.running(); }
  const QString& source_path() const { return source_path_; }

 protected:
  RunDialog(foundation::AppSettings& settings, const char* name, QWidget* parent);

  // Closing while a run goes on stops it first; what it wrote so far stays.
  void reject() override;
  // While a run goes on, its start button is the cancel button.
  virtual void ZeigeAbbrechen(bool show) = 0;
  // A new source file was chosen in the source frame.
  virtual void SourceChosen() {}

  QString Text(foundation::Bilingual text) const { return settings_.Text(text); }
  void ShowStatus(const QString& text);
  // The source frame, then the two pickers with their labels in a grid that
  // the window goes on filling.
  QGridLayout* AddSourceAndWindow(QBoxLayout* layout);
  void AddStatusBar(QBoxLayout* layout);
  // The status bar and the start button while a run goes on, and after it.
  void RunStarted();
  void RunEnded();
  // The first message of each kind that the run's file gave, in a box.
  void ShowFileMessages(const std::vector<recorder::Message>& messages);
  void ShowError(const QString& text, foundation::Bilingual title);
  // Opens a file in the text editor, or beeps when it does not exist.
  void EditFile(const QString& path);

  foundation::AppSettings& settings_;
  CaptionTable captions_;
  CaptionTable tool_tips_;
  RunJob job_;
  QString source_path_;  // the sample file in the data folder until one is chosen

  SourceFrame* Frame_Source = nullptr;
  QDateTimeEdit* DTPickerVon = nullptr;
  QDateTimeEdit* DTPickerBis = nullptr;
  QCheckBox* CheckExportKnx = nullptr;
  QStatusBar* StatusBar = nullptr;

 private:
  void ExportFileButton_Click();

  QProgressBar* progress_ = nullptr;
};

}  // namespace kardo::export_widgets
