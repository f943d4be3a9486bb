#pragma once
// ExportForm: the CSV export window. The values of up to four curves of a
// recorder data file over a time window go into a delimited text file; the
// export itself is kardo::export_engine::RunExport on a worker thread.

#include <QDialog>
#include <array>
#include <memory>

#include "foundation/app_settings.h"
#include "kardo/export/engine/export_writer.h"
#include "kardo/export/widgets/form_parts.h"
#include "kardo/export/widgets/viewer_link.h"
#include "recorder/curve_naming.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace kardo::export_widgets {

struct ExportRun;

class ExportForm : public QDialog {
  Q_OBJECT

 public:
  explicit ExportForm(foundation::AppSettings& settings, QWidget* parent = nullptr);
  ~ExportForm() override;

  // Replaces the German captions by English ones when English is active.
  void AdaptEnglish();
  void ToolTipFill();
  // Takes the viewer's file and window; with `copy_viewer_slots` also its
  // curve slots and its transformer factor choice. Then reads the source.
  void ExportInit(const ViewerLink& viewer, bool copy_viewer_slots);
  void CreateExportFilePath();
  // While an export runs, the export button is the cancel button.
  void ZeigeAbbrechen(bool show);
  void ExportFillCombo(int slot);  // slot 0..3
  void ExportApplyControls();
  void ExportStoreSettings();
  // Sets the controls to the defaults; stores nothing.
  void ExportDefaultSettings();

  // State, for tests and the viewer.
  bool busy() const { return job_.running(); }
  const QString& source_path() const { return source_path_; }
  const QString& destination_path() const { return destination_path_; }
  void set_destination_path(const QString& path);
  const export_engine::ExportResult& last_result() const { return last_result_; }

 Q_SIGNALS:
  // An export has ended (finished, cancelled or failed).
  void ExportFinished();

 protected:
  void reject() override;

 private:
  void BuildControls();
  void FormLoad();
  void ReadSource();
  void ShowStatus(const QString& text);
  QString Text(foundation::Bilingual text) const { return settings_.Text(text); }

  void ExportFileButton_Click();
  void SourceEditButton_Click();
  void ExportDestFileButton_Click();
  void DestEditButton_Click();
  void DestOpenButton_Click();
  void ExportButton_Click();
  void OnExportDone(const ExportRun& run);

  foundation::AppSettings& settings_;
  CaptionTable captions_;
  CaptionTable tool_tips_;
  RunJob job_;

  QString source_path_;
  QString destination_path_;
  bool source_read_ = false;
  recorder::CurveTable slots_;  // the export's own curve slots
  export_engine::ExportFormat format_;
  bool apply_factors_ = false;
  export_engine::ExportResult last_result_;

  SourceFrame* Frame_Source = nullptr;
  QGroupBox* Frame_Dest = nullptr;
  QPushButton* ExportDestFileButton = nullptr;
  QPushButton* DestEditButton = nullptr;
  QPushButton* DestOpenButton = nullptr;
  QLabel* ExportDFile = nullptr;
  QLabel* ExportDPath = nullptr;
  QDateTimeEdit* DTPickerVon = nullptr;
  QDateTimeEdit* DTPickerBis = nullptr;
  QCheckBox* CheckExportKnx = nullptr;
  std::array<QCheckBox*, 4> GraphCheck{};
  std::array<QComboBox*, 4> ComboGraph{};
  QCheckBox* CheckExportHeader = nullptr;
  QCheckBox* CheckExportEqui = nullptr;
  std::array<QRadioButton*, 2> OptionDeli{};
  QLineEdit* TextNIL = nullptr;
  QLineEdit* DateFormatEntry = nullptr;
  QPushButton* CommandMem = nullptr;
  QPushButton* CommandMemReset = nullptr;
  QPushButton* ExportButton = nullptr;
  QPushButton* CancelButton = nullptr;
  QStatusBar* StatusBar = nullptr;
  QProgressBar* progress_ = nullptr;
};

}  // namespace kardo::export_widgets
