#pragma once
// StatistikForm: the statistics window. Voltage and tap-change statistics
// of a regulator's file over a time window, shown as a report that can be
// saved or appended to a text file; a double-click on a time stamp in braces
// shows the chart at that time. The evaluation is
// kardo::export_engine::RunStatistics on a worker thread.

#include <array>
#include <string>
#include <vector>

#include "foundation/app_settings.h"
#include "kardo/export/engine/statistics.h"
#include "kardo/export/engine/statistics_report.h"
#include "kardo/export/widgets/form_parts.h"
#include "kardo/export/widgets/viewer_link.h"

class QPlainTextEdit;
class QPushButton;

namespace kardo::export_widgets {

struct StatisticsJob;

class StatistikForm : public RunDialog {
  Q_OBJECT

 public:
  explicit StatistikForm(foundation::AppSettings& settings, QWidget* parent = nullptr);
  ~StatistikForm() override;

  // Takes the viewer's file and window, its transformer factor choice and
  // its way back to the chart.
  void StatistikInit(const ViewerLink& viewer);
  void CreateStatistikFilePath();
  // While statistics are made, the statistics button is the cancel button.
  void ZeigeAbbrechen(bool show) override;
  void StatistikApplyControls();
  void TextClear();
  void TextLineAppend(const QString& line);
  // Writes the report of the last run into the report text.
  void ShowStatistik();

  // The quick changes of the window ("&hms=0", "&dd=01", "+&7 D", "+1 &M").
  void CommandModify_Click(int index);
  // The double-click in the report: the line of text position `position`.
  void Text1_DoubleClick(int position);

  // State, for tests.
  const QString& statistics_path() const { return statistics_path_; }
  const std::vector<std::string>& report() const { return report_; }

 Q_SIGNALS:
  void StatisticsFinished();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void FormLoad();
  export_engine::ReportFormat Format() const;

  void StatistikButton_Click();
  void SpeichernButton_Click();
  void OnStatisticsDone(const StatisticsJob& job);

  QString statistics_path_;
  bool apply_factors_ = false;
  std::function<void(recorder::DeviceSeconds)> show_chart_at_;
  export_engine::StatisticsRun run_;
  bool has_run_ = false;
  std::vector<std::string> report_;  // 8-bit lines, as saved

  std::array<QPushButton*, 4> CommandModify{};
  QPushButton* StatistikButton = nullptr;
  QPushButton* SpeichernButton = nullptr;
  QPushButton* CancelButton = nullptr;
  QPlainTextEdit* Text1 = nullptr;
};

}  // namespace kardo::export_widgets
