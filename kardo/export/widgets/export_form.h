#pragma once
// ExportForm: the CSV export window. The values of up to four curves of a
// recorder data file over a time window go into a delimited text file; the
// export itself is kardo::export_engine::RunExport on a worker thread.

#include <array>
#include <memory>

#include "foundation/app_settings.h"
#include "kardo/export/engine/export_writer.h"
#include "kardo/export/widgets/form_parts.h"
#include "kardo/export/widgets/viewer_link.h"
#include "recorder/curve_naming.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kardo::export_widgets {

struct ExportRun;

class ExportForm : public RunDialog {
  Q_OBJECT

 public:
  explicit ExportForm(foundation::AppSettings& settings, QWidget* parent = nullptr);
  ~ExportForm() override;

  // Takes the viewer's file and window; with `copy_viewer_slots` also its
  // curve slots and its transformer factor choice. Then reads the source.
  void ExportInit(const ViewerLink& viewer, bool copy_viewer_slots);
  void CreateExportFilePath();
  // While an export runs, the export button is the cancel button.
  void ZeigeAbbrechen(bool show) override;
  void ExportFillCombo(int slot);  // slot 0..3
  void ExportApplyControls();
  void ExportStoreSettings();
  // Sets the controls to the defaults; stores nothing.
  void ExportDefaultSettings();

  // State, for tests and the viewer.
  const QString& destination_path() const { return destination_path_; }
  void set_destination_path(const QString& path);
  const export_engine::ExportResult& last_result() const { return last_result_; }

 Q_SIGNALS:
  // An export has ended (finished, cancelled or failed).
  void ExportFinished();

 private:
  void BuildControls();
  void FormLoad();
  void SourceChosen() override { ReadSource(); }
  void ReadSource();

  void ExportDestFileButton_Click();
  void DestEditButton_Click();
  void DestOpenButton_Click();
  void ExportButton_Click();
  void OnExportDone(const ExportRun& run);

  QString destination_path_;
  bool source_read_ = false;
  recorder::CurveTable slots_;  // the export's own curve slots
  export_engine::ExportFormat format_;
  bool apply_factors_ = false;
  export_engine::ExportResult last_result_;

  QGroupBox* Frame_Dest = nullptr;
  QPushButton* ExportDestFileButton = nullptr;
  QPushButton* DestEditButton = nullptr;
  QPushButton* DestOpenButton = nullptr;
  QLabel* ExportDFile = nullptr;
  QLabel* ExportDPath = nullptr;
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
};

}  // namespace kardo::export_widgets
