#pragma once
// The chart's own dialogs: customisation (colours, styles, grid, legend,
// fonts) and export to a picture file.

#include <QDialog>

#include "kardo/viewer/chart/appearance.h"

class QComboBox;
class QLineEdit;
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
