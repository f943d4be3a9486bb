/*
 * Builds the chart's three dialogs and the small helpers that bind controls to values. The
 * customise dialog works on its own copy of an Appearance: each control is bound by reference to
 * one field of that copy, writes to it on every change and enables Apply, and OK or Apply hands
 * the copy out through Applied. The axis-scale dialog reads each curve's scale and drawn range
 * from the chart and writes the scales back through SetAxisScale on OK or Apply. The export dialog
 * collects format, size and path, lets the chart write the file and stays open when that fails.
 */
#include "kardo/viewer/chart/chart_dialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <functional>

#include "kardo/viewer/chart/chart_widget.h"

namespace kardo::viewer::chart {
namespace {

using namespace Qt::StringLiterals;

// Picks one of the two UTF-8 texts by language; every caption in these dialogs goes through it.
QString Tr(bool english, const char* german, const char* en) {
  return QString::fromUtf8(english ? en : german);
}

// A combo box bound to an int field. `value` is captured by reference, so the field must live as
// long as the combo; in the customise dialog it is a member of the dialog's own appearance copy.
QComboBox* Choice(int& value, const QStringList& items, QWidget* parent,
                  std::function<void()> changed) {
  auto* combo = new QComboBox(parent);
  combo->addItems(items);
  // A stored value out of range is shown clamped (7 with three items shows the third item), but
  // the field keeps 7 until the user picks an entry.
  combo->setCurrentIndex(std::clamp(value, 0, static_cast<int>(items.size()) - 1));
  // Connected only after the initial index is set, so filling the control neither writes the field
  // nor calls `changed`, and Apply stays disabled.
  QObject::connect(combo, &QComboBox::currentIndexChanged, parent, [&value, changed](int i) {
    value = i;
    changed();
  });
  return combo;
}

QCheckBox* Flag(bool& value, const QString& caption, QWidget* parent,
                std::function<void()> changed) {
  // A check box bound to a bool field by reference; it keeps the same lifetime rule and the same
  // set-then-connect order as Choice.
  auto* box = new QCheckBox(caption, parent);
  box->setChecked(value);
  QObject::connect(box, &QCheckBox::toggled, parent, [&value, changed](bool on) {
    value = on;
    changed();
  });
  return box;
}

// A check box over a style number that is 0 (off) or 1 (on).
QCheckBox* StyleFlag(int& value, const QString& caption, QWidget* parent,
                     std::function<void()> changed) {
  auto* box = new QCheckBox(caption, parent);
  // Any non-zero style number shows as checked, and unchecking stores 0, so the field only ever
  // goes back to 0 or 1.
  box->setChecked(value != 0);
  QObject::connect(box, &QCheckBox::toggled, parent, [&value, changed](bool on) {
    value = on ? 1 : 0;
    changed();
  });
  return box;
}

// Family, bold, italic and underline of one font.
QWidget* FontRow(FontChoice& font, bool english, QWidget* parent, std::function<void()> changed) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* family = new QFontComboBox(row);
  family->setCurrentFont(QFont(font.family));
  // Only the family name is stored; the point size comes from the appearance's font size when the
  // chart builds its fonts.
  QObject::connect(family, &QFontComboBox::currentFontChanged, parent,
                   [&font, changed](const QFont& f) {
                     font.family = f.family();
                     changed();
                   });
  layout->addWidget(family);
  layout->addWidget(Flag(font.bold, Tr(english, "Fett", "Bold"), row, changed));
  layout->addWidget(Flag(font.italic, Tr(english, "Kursiv", "Italic"), row, changed));
  layout->addWidget(Flag(font.underline, Tr(english, "Unterstrichen", "Underline"), row, changed));
  return row;
}

}  // namespace

// Copies `appearance`, so nothing reaches the chart before OK or Apply, and Cancel simply drops
// the copy.
CustomizeDialog::CustomizeDialog(const Appearance& appearance, bool english, QWidget* parent)
    : QDialog(parent), appearance_(appearance) {
  setObjectName(u"ChartCustomizeDialog"_s);
  setWindowTitle(Tr(english, "Chart-Einstellungen", "Chart Setup"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                       QDialogButtonBox::Apply);
  QPushButton* apply = buttons->button(QDialogButtonBox::Apply);
  // Apply starts disabled; `changed`, which every control calls after writing its field, is what
  // enables it.
  apply->setEnabled(false);
  buttons->button(QDialogButtonBox::Cancel)->setText(Tr(english, "Abbrechen", "Cancel"));
  apply->setText(Tr(english, "Über&nehmen", "&Apply"));
  const std::function<void()> changed = [apply] { apply->setEnabled(true); };
  // Short alias for binding the controls; the references stay valid for the dialog's life because
  // appearance_ is a member.
  Appearance& a = appearance_;

  auto* tabs = new QTabWidget(this);
  // Colours.
  auto* colours = new QWidget;
  auto* colour_grid = new QGridLayout(colours);
  const std::pair<const char*, const char*> colour_names[] = {
      {"Hintergrund", "Background"},
      {"Text", "Text"},
      {"Schatten", "Shadow"},
      {"Diagramm-Hintergrund", "Graph background"},
      {"Achsen und Gitter", "Axes and grid"},
  };
  // Same order as colour_names, since the loop below pairs them by index.
  QColor* colour_members[] = {&a.desk_color, &a.text_color, &a.shadow_color, &a.graph_back_color,
                              &a.graph_fore_color};
  int row = 0;
  for (int i = 0; i < 5; ++i, ++row) {
    colour_grid->addWidget(new QLabel(Tr(english, colour_names[i].first, colour_names[i].second)),
                           row, 0);
    colour_grid->addWidget(ColorButton(*colour_members[i], this, changed), row, 1);
  }
  // Curve colours and annotation colours sit in columns 2–3 and 4–5 beside the five base colours,
  // each list starting at row 0, so the grid is five rows high.
  for (int i = 0; i < kSubsetCount; ++i) {
    colour_grid->addWidget(new QLabel(Tr(english, "Kurve ", "Curve ") + QString::number(i + 1)), i,
                           2);
    colour_grid->addWidget(ColorButton(a.subset_colors[static_cast<std::size_t>(i)], this, changed),
                           i, 3);
  }
  // In the order of the colour-table indices (set point, tolerance, tap symbols, tap texts,
  // measure bars), which anno_colors is indexed by.
  const std::pair<const char*, const char*> anno_names[] = {{"Sollwert", "Setpoint"},
                                                            {"Toleranz", "Tolerance"},
                                                            {"Stufensymbole", "TapPos Symbol"},
                                                            {"Stufentexte", "TapPos Text"},
                                                            {"Messlatte", "Measure Bar"}};
  for (int i = 0; i < kAnnoColorCount; ++i) {
    colour_grid->addWidget(new QLabel(Tr(english, anno_names[i].first, anno_names[i].second)), i,
                           4);
    colour_grid->addWidget(ColorButton(a.anno_colors[static_cast<std::size_t>(i)], this, changed),
                           i, 5);
  }
  tabs->addTab(colours, Tr(english, "Farben", "Colours"));

  // Styles.
  auto* styles = new QWidget;
  auto* style_form = new QFormLayout(styles);
  style_form->addRow(
      Tr(english, "Darstellung", "Viewing style"),
      Choice(a.viewing_style,
             {Tr(english, "Farbig", "Colour"), Tr(english, "Schwarz-weiß", "Monochrome"),
              Tr(english, "Schwarz-weiß mit Symbolen", "Monochrome with symbols")},
             this, changed));
  style_form->addRow(
      Tr(english, "Zeichenart", "Plotting method"),
      Choice(a.plotting_method,
             {Tr(english, "Linien", "Lines"), Tr(english, "Punkte", "Points"),
              Tr(english, "Linien und Punkte", "Lines and points"), Tr(english, "Stufen", "Steps")},
             this, changed));
  style_form->addRow(Tr(english, "Rahmen", "Border"),
                     Choice(a.border_types,
                            {Tr(english, "Keiner", "None"), Tr(english, "Linie", "Line"),
                             Tr(english, "Mit Schatten", "With shadow")},
                            this, changed));
  style_form->addRow(
      Tr(english, "Stil", "Quick style"),
      Choice(a.quick_style, {Tr(english, "Flach", "Flat"), Tr(english, "Eingerahmt", "Framed")},
             this, changed));
  // The gradient settings are 0/1 numbers rather than bools, hence StyleFlag instead of Flag.
  style_form->addRow(StyleFlag(a.desk_gradient_style,
                               Tr(english, "Hintergrund mit Verlauf", "Background gradient"), this,
                               changed));
  style_form->addRow(StyleFlag(a.graph_gradient_style,
                               Tr(english, "Diagramm mit Verlauf", "Graph background gradient"),
                               this, changed));
  style_form->addRow(
      Flag(a.data_shadows, Tr(english, "Kurven mit Schatten", "Data shadows"), this, changed));
  style_form->addRow(Flag(a.bitmap_gradient_mode,
                          Tr(english, "Hintergrundbild zeigen", "Show background picture"), this,
                          changed));
  tabs->addTab(styles, Tr(english, "Stile", "Styles"));

  // Grid and legend.
  auto* grid = new QWidget;
  auto* grid_form = new QFormLayout(grid);
  grid_form->addRow(Tr(english, "Gitterlinien", "Grid lines"),
                    Choice(a.grid_line_control,
                           {Tr(english, "Beide", "Both"), Tr(english, "Nur Y", "Y only"),
                            Tr(english, "Nur X", "X only"), Tr(english, "Keine", "None")},
                           this, changed));
  grid_form->addRow(
      Tr(english, "Linienart", "Line style"),
      Choice(a.grid_style,
             {Tr(english, "Durchgezogen", "Solid"), Tr(english, "Punktiert", "Dotted"),
              Tr(english, "Gestrichelt", "Dashed")},
             this, changed));
  grid_form->addRow(
      Flag(a.show_legend, Tr(english, "Legende zeigen", "Show legend"), this, changed));
  grid_form->addRow(Tr(english, "Legende", "Legend location"),
                    Choice(a.legend_location,
                           {Tr(english, "Oben", "Top"), Tr(english, "Unten", "Bottom"),
                            Tr(english, "Links", "Left"), Tr(english, "Rechts", "Right")},
                           this, changed));
  grid_form->addRow(Tr(english, "Legenden-Stil", "Legend style"),
                    Choice(a.legend_style,
                           {Tr(english, "Eine Zeile", "One row"),
                            Tr(english, "Ein Eintrag je Zeile", "One entry per row")},
                           this, changed));
  tabs->addTab(grid, Tr(english, "Gitter und Legende", "Grid and Legend"));

  // Fonts.
  auto* fonts = new QWidget;
  auto* font_form = new QFormLayout(fonts);
  font_form->addRow(Tr(english, "Schriftgröße", "Font size"),
                    Choice(a.font_size,
                           {Tr(english, "Klein", "Small"), Tr(english, "Mittel", "Medium"),
                            Tr(english, "Groß", "Large")},
                           this, changed));
  font_form->addRow(Flag(a.fixed_fonts,
                         Tr(english, "Feste Schriftgröße beim Export", "Fixed font size on export"),
                         this, changed));
  font_form->addRow(Tr(english, "Haupttitel", "Main title"),
                    FontRow(a.main_title, english, this, changed));
  font_form->addRow(Tr(english, "Untertitel", "Subtitle"),
                    FontRow(a.sub_title, english, this, changed));
  font_form->addRow(Tr(english, "Beschriftung", "Labels"),
                    FontRow(a.label, english, this, changed));
  tabs->addTab(fonts, Tr(english, "Schriften", "Fonts"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // OK emits Applied even when nothing changed, then closes; the receiver gets the whole
  // appearance, not just the changed fields.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    Q_EMIT Applied(appearance_);
    accept();
  });
  // After Apply the button is disabled again until the next change, so a second click cannot
  // resend the same appearance.
  connect(apply, &QPushButton::clicked, this, [this, apply] {
    Q_EMIT Applied(appearance_);
    apply->setEnabled(false);
  });
}

}  // namespace kardo::viewer::chart

namespace kardo::viewer::chart {

QPushButton* ColorButton(QColor& color, QWidget* parent, std::function<void()> changed) {
  // The swatch colour is set through a style sheet using the colour's "#rrggbb" name; the width is
  // fixed so every swatch in the grid lines up.
  auto* button = new QPushButton(parent);
  button->setFixedWidth(60);
  const auto paint = [button](const QColor& c) {
    button->setStyleSheet(u"background-color: %1"_s.arg(c.name()));
  };
  paint(color);
  QObject::connect(button, &QPushButton::clicked, parent, [&color, button, paint, changed] {
    const QColor chosen = QColorDialog::getColor(color, button);
    // QColorDialog::getColor returns an invalid colour when the user cancels, which is why
    // validity is the cancel test.
    if (!chosen.isValid()) return;  // cancelled: the colour stays
    color = chosen;
    paint(chosen);
    changed();
  });
  return button;
}

// One row per curve the chart holds, in curve order; row index and curve index stay equal, which
// Apply relies on.
AxisScaleDialog::AxisScaleDialog(ChartWidget& chart, bool english, QWidget* parent)
    : QDialog(parent), chart_(chart) {
  setObjectName(u"AxisScaleDialog"_s);
  setWindowTitle(Tr(english, "Achsen-Skalierung", "Axis Scaling"));
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(Tr(english, "Minimum", "Minimum"), this), 0, 2);
  grid->addWidget(new QLabel(Tr(english, "Maximum", "Maximum"), this), 0, 3);
  for (int i = 0; i < chart.SubsetCount(); ++i) {
    Row row;
    row.automatic = new QCheckBox(Tr(english, "Automatisch", "Automatic"), this);
    row.automatic->setObjectName(u"AutoCheck%1"_s.arg(i));
    row.min = new QDoubleSpinBox(this);
    row.max = new QDoubleSpinBox(this);
    const AxisScale scale = chart.axis_scale(i);
    // A curve in automatic mode shows the range the chart currently draws, so switching it to
    // manual starts from what the user sees; a hidden curve shows 0 to 0, since YRange gives that
    // for a curve without an axis.
    const std::pair<double, double> shown = chart.YRange(i);
    for (QDoubleSpinBox* spin : {row.min, row.max}) {
      // A wide range with three decimals, so any measured value fits without the spin box clamping
      // it.
      spin->setRange(-1e9, 1e9);
      spin->setDecimals(3);
    }
    row.min->setObjectName(u"MinSpin%1"_s.arg(i));
    row.max->setObjectName(u"MaxSpin%1"_s.arg(i));
    row.min->setValue(scale.manual ? scale.min : shown.first);
    row.max->setValue(scale.manual ? scale.max : shown.second);
    row.automatic->setChecked(!scale.manual);
    // The spin boxes are editable only in manual mode; the lambda holds copies of the row's widget
    // pointers, not a reference to the local row.
    const auto enable = [row](bool automatic) {
      row.min->setEnabled(!automatic);
      row.max->setEnabled(!automatic);
    };
    enable(!scale.manual);
    connect(row.automatic, &QCheckBox::toggled, this, enable);
    grid->addWidget(new QLabel(chart.SubsetLabel(i), this), i + 1, 0);
    grid->addWidget(row.automatic, i + 1, 1);
    grid->addWidget(row.min, i + 1, 2);
    grid->addWidget(row.max, i + 1, 3);
    rows_.push_back(row);
  }
  auto* buttons = new QDialogButtonBox(
      QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
  buttons->button(QDialogButtonBox::Cancel)->setText(Tr(english, "Abbrechen", "Cancel"));
  buttons->button(QDialogButtonBox::Apply)->setText(Tr(english, "Über&nehmen", "&Apply"));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    Apply();
    accept();
  });
  connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
          &AxisScaleDialog::Apply);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(buttons);
}

void AxisScaleDialog::Apply() {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Row& row = rows_[i];
    AxisScale scale;
    // Manual only when unchecked and the maximum is above the minimum: 5 to 5 or 10 to 2 fall back
    // to automatic scaling, though the entered numbers are still stored with the scale.
    scale.manual = !row.automatic->isChecked() && row.max->value() > row.min->value();
    scale.min = row.min->value();
    scale.max = row.max->value();
    chart_.SetAxisScale(static_cast<int>(i), scale);
  }
}

ExportDialog::ExportDialog(const ChartWidget& chart, bool english, QWidget* parent)
    : QDialog(parent), chart_(chart), english_(english) {
  setObjectName(u"ChartExportDialog"_s);
  setWindowTitle(Tr(english, "Chart exportieren", "Export Chart"));
  FormatCombo = new QComboBox(this);
  FormatCombo->setObjectName(u"FormatCombo"_s);
  FormatCombo->addItems({u"PNG"_s, u"JPEG"_s, u"BMP"_s, u"PDF"_s, u"SVG"_s});
  WidthSpin = new QSpinBox(this);
  HeightSpin = new QSpinBox(this);
  for (QSpinBox* spin : {WidthSpin, HeightSpin})
    spin->setRange(100, 10000);
  const QSize size = chart.size();
  WidthSpin->setValue(std::max(size.width(), 100));
  HeightSpin->setValue(std::max(size.height(), 100));
  TextFile = new QLineEdit(this);
  TextFile->setObjectName(u"TextFile"_s);
  TextFile->setText(QDir::home().filePath(u"chart.png"_s));
  auto* browse = new QPushButton(u"..."_s, this);
  connect(browse, &QPushButton::clicked, this, &ExportDialog::Browse);
  // Changing the format swaps only the extension and keeps folder and base name:
  // "/home/u/chart.png" with JPEG becomes "/home/u/chart.jpeg"; completeBaseName keeps inner dots,
  // so "a.b.png" becomes "a.b.jpeg".
  connect(FormatCombo, &QComboBox::currentIndexChanged, this, [this] {
    const QFileInfo info(TextFile->text());
    TextFile->setText(
        info.dir().filePath(info.completeBaseName() + u'.' + FormatCombo->currentText().toLower()));
  });
  auto* file_row = new QHBoxLayout;
  file_row->addWidget(TextFile);
  file_row->addWidget(browse);
  auto* form = new QFormLayout;
  form->addRow(Tr(english, "Format", "Format"), FormatCombo);
  form->addRow(Tr(english, "Breite", "Width"), WidthSpin);
  form->addRow(Tr(english, "Höhe", "Height"), HeightSpin);
  form->addRow(Tr(english, "Datei", "File"), file_row);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Cancel)->setText(Tr(english, "Abbrechen", "Cancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &ExportDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

void ExportDialog::Browse() {
  const QString suffix = FormatCombo->currentText().toLower();
  // The filter names the chosen format with its extension, "JPEG (*.jpg)" for JPEG; a cancelled
  // file dialog returns an empty path and the field is left as it was.
  const QString path = QFileDialog::getSaveFileName(
      this, windowTitle(), TextFile->text(),
      FormatCombo->currentText() + u" (*."_s + (suffix == u"jpeg" ? u"jpg"_s : suffix) + u')');
  if (!path.isEmpty()) TextFile->setText(path);
}

// An empty path keeps the dialog open without a message. The chart picks the format from the
// file's suffix, so a typed suffix wins over the combo: "out" with PNG becomes "out.png", while
// "out.svg" with PNG is written as SVG.
void ExportDialog::accept() {
  QString path = TextFile->text().trimmed();
  if (path.isEmpty()) return;
  if (QFileInfo(path).suffix().isEmpty()) path += u'.' + FormatCombo->currentText().toLower();
  QString error;
  // On failure the chart's error text is shown and the dialog stays open so the user can change
  // the path or format.
  if (!chart_.SaveTo(path, WidthSpin->value(), HeightSpin->value(), &error)) {
    QMessageBox::warning(this, windowTitle(), error);
    return;
  }
  QDialog::accept();
}

}  // namespace kardo::viewer::chart
