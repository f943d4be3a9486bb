#pragma once
// SchreiberForm: Kardo's main window. The chart of one recorder data file
// over a time window, the controls that choose the window, the status bar
// and every menu. Handlers read the controls, call the engine, the
// navigation arithmetic or a service, and show the result; drawings run on
// a worker thread (DrawRunner).

#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <array>
#include <cmath>
#include <functional>

#include "foundation/app_settings.h"
#include "foundation/widgets/widget_host.h"
#include "kardo/export/widgets/export_form.h"
#include "kardo/export/widgets/statistik_form.h"
#include "kardo/viewer/chart/chart_widget.h"
#include "kardo/viewer/draw_runner.h"
#include "recorder/curve_naming.h"
#include "recorder/lookup_file.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;

namespace kardo::viewer {

inline constexpr char kVersionText[] = "V1.5.0 / 28.03.2007";

class SchreiberForm : public QMainWindow {
  Q_OBJECT

 public:
  // `command_line` is the command string (arguments joined by blanks).
  // Messages and questions go to `host`, or to message boxes without one.
  SchreiberForm(foundation::AppSettings& settings, const QString& command_line,
                foundation::UiHost* host = nullptr, QWidget* parent = nullptr);
  ~SchreiberForm() override;

  // The menu item or control of the given name (the names of the design:
  // "M_Datei_Oeffnen", "RefreshCmd", ...), for tests.
  QAction* Action(const QString& name) const;

  // The export and statistics windows, opened from the file menu with the
  // file, the interval, the curves and the factor choice shown here.
  void ShowDataExport();
  void ShowStatistics();
  export_widgets::ExportForm* DataExportWindow() const { return export_form_.get(); }
  export_widgets::StatistikForm* StatisticsWindow() const { return statistik_form_.get(); }

  // The one entry through which other code asks for a redraw; requests
  // that arrive during a drawing merge into one further drawing.
  void DrawDiagramRepeat();
  // Draws at once (a drawing still running is cancelled).
  void DrawDiagram();
  void RefreshCmd_Click();
  // Replaces German captions by English ones when English is active.
  void AdaptEnglish();
  void ToolTipFill();
  void SaveLastFiles(const QString& file);

  // State, for tests and the dialogs.
  const QString& CurrentFile() const { return current_file_; }
  void SetCurrentFile(const QString& file) { current_file_ = file; }
  int SettingsSlot() const { return settings_slot_; }
  bool DrawBusy() const { return runner_.busy(); }
  bool RefreshPending() const { return refresh_pending_; }
  int DrawingsStarted() const { return drawings_started_; }
  // The interval start in device seconds and its length in hours.
  recorder::DeviceSeconds IntervalStart() const;
  void SetIntervalStart(recorder::DeviceSeconds start);
  double IntervalHours() const { return interval_hours_; }
  chart::ChartWidget& Chart() { return *Pesgo1; }
  const engine::ChartResult* LastResult() const { return last_result_.get(); }
  DrawRunner& Runner() { return runner_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  void BuildControls();
  void BuildMenus();
  void BuildStatusBar();
  QAction* AddAction(QMenu* menu, const char* name, const char* german, const char* english,
                     const QKeySequence& shortcut = {});
  void FormLoad();
  QString Text(const char* german, const char* english) const;

  void OnDrawFinished(quint64 generation, std::shared_ptr<const engine::ChartResult> result);
  void ShowStatus(const QString& text);
  void RefreshRequest();
  void RefreshDone();
  void IntervalCombo_Setup();
  void IntervalCombo_Eval();
  void DatePlusCmd_Click(int index);
  void DateTopCmd_Click(int index);
  void StartTimeCommand(int index);
  void ApplyLayout();
  void FillWorkFiles();
  void OpenFile(const QString& file);
  void StartCollector(bool update);
  void ShowAbout();
  void NotYetImplemented();
  // What the export and statistics windows take from here.
  export_widgets::ViewerLink DialogLink();
  // Shows the chart with `t` in the middle of the interval.
  void ShowChartAt(recorder::DeviceSeconds t);
  recorder::DeviceSeconds IntervalSeconds() const { return std::llround(interval_hours_ * 3600); }
  void RecallSkin(int slot);
  void StoreSkin(int slot);
  void CustomMenu(const QPoint& global_position);
  void SetBackgroundPicture(int item);
  void UpdateCaption();
  std::array<bool, 4> QuickChecks() const;

  foundation::AppSettings& settings_;
  foundation::UiHost& host() const { return settings_.host(); }

  foundation::widgets::WidgetHost widget_host_;
  DrawRunner runner_;
  recorder::LookUpFile lookup_;
  recorder::CurveTable curves_;
  std::shared_ptr<const engine::ChartResult> last_result_;
  std::unique_ptr<export_widgets::ExportForm> export_form_;
  std::unique_ptr<export_widgets::StatistikForm> statistik_form_;

  QString current_file_;
  QString last_file_;
  int settings_slot_ = 0;
  bool loaded_ = false;
  bool refresh_pending_ = false;
  bool repeat_pending_ = false;  // a redraw was requested while drawing
  int redraw_requests_ = 0;
  int drawings_started_ = 0;
  bool shift_held_ = false;
  bool follows_end_ = false;
  // A file was just opened: a window without its data moves to the file's end.
  bool opened_ = false;
  double interval_hours_ = 3;
  QString command_line_;

  QMap<QString, QAction*> actions_;
  // Captions of every action and menu: German and English.
  QMap<QObject*, std::pair<QString, QString>> captions_;
  QMenu* work_files_menu_ = nullptr;

  chart::ChartWidget* Pesgo1 = nullptr;
  QComboBox* IntervalCombo = nullptr;
  QDateTimeEdit* DTPicker = nullptr;
  std::array<QPushButton*, 2> DatePlusCmd{};
  std::array<QPushButton*, 2> DateTopCmd{};
  std::array<QCheckBox*, 4> SubsetCheck{};
  QPushButton* RefreshCmd = nullptr;
  QLabel* HourLabel = nullptr;
  QPushButton* PE_Command_UndoZoom = nullptr;
  QPushButton* PE_Command_ZoomOut = nullptr;
  std::array<QLabel*, 14> panels_{};  // status bar panels 1..14 at 0..13
  QProgressBar* progress_ = nullptr;
  QTimer* ResizeTimer = nullptr;
};

}  // namespace kardo::viewer
