#pragma once
// SchreiberSetup: the "Quick Setup" dialog. Which channel each of the four
// curves shows and whether it is drawn, the colours of the curves and of
// the chart's marks, the clipboard format of "Copy Chart", and what is
// stored when the program ends. Apply (and OK) hands the choice to the main
// window; Cancel closes without applying (what was applied stays).

#include <QDialog>
#include <array>

#include "foundation/app_settings.h"
#include "kardo/viewer/chart/appearance.h"
#include "recorder/curve_naming.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace kardo::viewer {

// What the dialog edits and hands back.
struct SetupValues {
  recorder::CurveTable curves;
  std::array<QColor, chart::kSubsetCount> subset_colors;   // ColorCmd(0..3)
  std::array<QColor, chart::kAnnoColorCount> anno_colors;  // ColorCmd(4..8): the colour table
};

class SchreiberSetup : public QDialog {
  Q_OBJECT

 public:
  // `kind` is the device kind of the file shown (0: none).
  SchreiberSetup(foundation::AppSettings& settings, SetupValues values, std::int16_t kind,
                 QWidget* parent = nullptr);

  void AdaptEnglish();
  // ApplyCommand: hands the values on (Applied), stores the options and
  // disables Apply.
  void ApplyCommand_Click();
  const SetupValues& values() const { return values_; }

 Q_SIGNALS:
  // `redraw`: a curve choice changed, the chart must be drawn again.
  void Applied(const SetupValues& values, bool redraw);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FillCombo(int slot);
  void ApplyCombo();
  void ApplyActive(bool with_refresh);

  foundation::AppSettings& settings_;
  SetupValues values_;
  std::int16_t kind_;
  bool redraw_ = false;

  QGroupBox* FrameColors = nullptr;
  std::array<QComboBox*, recorder::kCurveSlotCount> ComboGraph{};
  std::array<QCheckBox*, recorder::kCurveSlotCount> GraphCheck{};
  std::array<QLabel*, recorder::kCurveSlotCount> LabelNum{};
  std::array<QPushButton*, chart::kSubsetCount + chart::kAnnoColorCount> ColorCmd{};
  std::array<QLabel*, chart::kAnnoColorCount> ColorLabel{};
  QGroupBox* FrameClipboard = nullptr;
  std::array<QRadioButton*, 3> OptionJPG{};
  QGroupBox* FrameAtProgramEnd = nullptr;
  QCheckBox* CheckStoreSize = nullptr;
  QCheckBox* CheckStoreSettings = nullptr;
  QPushButton* OkCommand = nullptr;
  QPushButton* CancelCommand = nullptr;
  QPushButton* ApplyCommand = nullptr;
};

}  // namespace kardo::viewer
