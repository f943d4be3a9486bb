#pragma once
// The chart's own dialogs: customisation (colours, styles, grid, legend,
// fonts) and export to a picture file.

#include <QDialog>
#include <functional>
#include <vector>

#include "kardo/viewer/chart/appearance.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace kardo::viewer::chart {

class ChartWidget;

class CustomizeDialog : public QDialog {
  Q_OBJECT

 public:
  CustomizeDialog(const Appearance& appearance, bool english, QWidget* parent = nullptr);
  // The appearance as the controls show it.
  const Appearance& appearance() const { return appearance_; }

 Q_SIGNALS:
  // OK or Apply with the controls' appearance.
  void Applied(const Appearance& appearance);

 private:
  Appearance appearance_;
};

// A button that shows `color` and lets the user pick another in the colour
// dialog (cancelling it keeps the colour); `changed` follows a new choice.
// `color` must outlive the button.
QPushButton* ColorButton(QColor& color, QWidget* parent, std::function<void()> changed);

// The scaling of the value axes: per curve automatic, or from a minimum to
// a maximum.
class AxisScaleDialog : public QDialog {
  Q_OBJECT

 public:
  AxisScaleDialog(ChartWidget& chart, bool english, QWidget* parent = nullptr);
  // OK and Apply: the controls go to the chart.
  void Apply();

 private:
  struct Row {
    QCheckBox* automatic = nullptr;
    QDoubleSpinBox* min = nullptr;
    QDoubleSpinBox* max = nullptr;
  };
  ChartWidget& chart_;
  std::vector<Row> rows_;
};

class ExportDialog : public QDialog {
  Q_OBJECT

 public:
  ExportDialog(const ChartWidget& chart, bool english, QWidget* parent = nullptr);
  void accept() override;

 private:
  void Browse();

  const ChartWidget& chart_;
  const bool english_;
  QComboBox* FormatCombo = nullptr;
  QSpinBox* WidthSpin = nullptr;
  QSpinBox* HeightSpin = nullptr;
  QLineEdit* TextFile = nullptr;
};

}  // namespace kardo::viewer::chart
