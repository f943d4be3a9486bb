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
#include <optional>

#include "foundation/app_settings.h"
#include "foundation/ecl_modul.h"
#include "foundation/log_file.h"
#include "foundation/widgets/widget_host.h"
#include "kardo/export/widgets/export_form.h"
#include "kardo/export/widgets/statistik_form.h"
#include "kardo/viewer/chart/chart_widget.h"
#include "kardo/viewer/draw_runner.h"
#include "kardo/viewer/measure/measure.h"
#include "kardo/viewer/online/device_recording.h"
#include "kardo/viewer/online/file_watch.h"
#include "kardo/viewer/online/online_session.h"
#include "kardo/viewer/zoom/zoom.h"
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

struct SetupValues;

class SchreiberForm : public QMainWindow {
  Q_OBJECT

 public:
  // `command_line` is the command string (arguments joined by blanks).
  // Messages and questions go to `host`, or to message boxes without one.
  // The communication component comes from `server_factory` and the
  // connection dialog from `dialog_factory` (the component's own, and the
  // widget dialog, unless tests give others).
  SchreiberForm(foundation::AppSettings& settings, const QString& command_line,
                foundation::UiHost* host = nullptr, QWidget* parent = nullptr,
                foundation::ECL_Modul::ServerFactory server_factory = {},
                foundation::ECL_Modul::DialogFactory dialog_factory = {});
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
  // Shows the interval from `start` with the period `period` as the interval
  // combo takes it typed in ("3 h", "7 T", "1 M", a bare number of hours),
  // and draws it. Without a start, a file just opened still shows its end
  // when the current start lies outside its records.
  void ShowInterval(std::optional<recorder::DeviceSeconds> start, const QString& period);
  double IntervalHours() const { return interval_hours_; }
  chart::ChartWidget& Chart() { return *Pesgo1; }
  const engine::ChartResult* LastResult() const { return last_result_.get(); }
  DrawRunner& Runner() { return runner_; }
  const measure::MeasureBars& Bars() const { return bars_; }
  const zoom::ZoomStack& Zoom() const { return zoom_; }
  online::OnlineSession& Online() { return online_; }
  const recorder::CurveTable& Curves() const { return curves_; }
  // The status bar panel `number` (1..14).
  QString PanelText(int number) const;

  // Measure bars. InsertMeasureBar adds a bar at the date value `x` when
  // `index` < 0, or moves bar `index` + 1 there.
  void InsertMeasureBar(double x, int index);
  void RemoveLastMeasure();
  void RemoveMeasure();
  void ModifyLastMeasure();
  // "Copy Readings": the reading lines of the bars as text.
  void CopyReadings();
  // Zoom.
  void ZoomOut();
  void UndoZoom();
  void Zoom2Voll();
  // Voltage axis scaling: one of zoom::kScaleItems, or < 0 for the item
  // that is checked.
  void M_Skalierung_U(int item);
  // The setup dialog (modal).
  void ShowSetup();
  // Online mode on or off, and the device selection.
  void M_Datei_Online_Click();
  void M_Datei_GeraeteAuswahl_Click();
  // The once-a-second tick: keep-alive, end request, file-update refresh.
  void ServerAliveTimer_Timer();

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
  measure::TextStyle MeasureStyle() const;
  // Shows a reading in the status bar panels.
  void ShowMeasures(const measure::ReadingText& text);
  void ShowMeasureLines();
  void YAxisLabel(int subset);
  void CheckFileUpdate();
  // The data file drawn: the device's recent blocks while online, else the
  // file opened.
  QString ShownFile() const;
  // The start that puts the end (the last record, online the present) at
  // three quarters of the window, on the jump grid.
  recorder::DeviceSeconds EndStart() const;
  // Online: reads the device's recent blocks from the window at now on, and
  // shows them.
  void StartRecording();
  void ApplySetup(const SetupValues& values, bool redraw);

  foundation::AppSettings& settings_;
  foundation::UiHost& host() const { return settings_.host(); }

  foundation::widgets::WidgetHost widget_host_;
  foundation::LogFile log_;
  foundation::ECL_Modul ecl_;
  online::OnlineSession online_;
  online::DeviceRecording recording_;
  online::FileWatch watch_;
  measure::MeasureBars bars_;
  zoom::ZoomStack zoom_;
  zoom::FullRange full_range_;
  int voltage_scale_ = zoom::kScaleAuto;  // the checked item of the voltage scaling
  bool terminate_requested_ = false;      // the component asked the viewer to end
  bool tick_running_ = false;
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
  // The drawing under way redraws a file that grew: no message boxes.
  bool quiet_draw_ = false;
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
  QTimer* ServerAliveTimer = nullptr;
};

}  // namespace kardo::viewer
