/*
 * Builds the Quick Setup dialog and moves its choices between a private SetupValues copy, the
 * settings store and the Applied signal. The constructor makes one row per curve slot (enable box,
 * channel combo, colour button), the mark colour buttons, the clipboard format radios and the
 * store-at-end boxes, reading the current options from the store. It then captions everything
 * language-dependent through AdaptEnglish. Every edit enables Apply through ApplyActive, and curve
 * edits also set redraw_. ApplyCommand_Click copies the rows into values_.curves, writes the three
 * options and emits Applied with the redraw flag, which it then clears; OK runs it before
 * accepting.
 */
#include "kardo/viewer/schreiber_setup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "foundation/kardo_settings.h"
#include "kardo/viewer/chart/chart_dialogs.h"
#include "kardo/viewer/engine/curve_setup.h"

namespace kardo::viewer {
namespace {

using namespace Qt::StringLiterals;

// Captions: the German design caption and the English one.
struct Caption {
  const char* german;
  const char* english;
};
// The window title is this caption followed by the device family, for example "Quick Setup -
// Device Type: TRQ-N".
constexpr Caption kTitle{"Quick Setup - Geräte-Typ:", "Quick Setup - Device Type:"};
// Entry k labels the mark colour button ColorCmd[kSubsetCount + k], so the order must match the
// anno_colors order.
constexpr Caption kColorLabels[chart::kAnnoColorCount] = {{"Sollwert", "Setpoint"},
                                                          {"Toleranz", "Tolerance"},
                                                          {"Stufensymbole", "TapPos Symbol"},
                                                          {"Stufentexte", "TapPos Text"},
                                                          {"&Messlatte", "Measure Bar"}};

// The captions contain UTF-8 umlauts, so they are decoded as UTF-8 rather than Latin-1.
QString Pick(const Caption& c, bool english) {
  return QString::fromUtf8(english ? c.english : c.german);
}

// Any other kind, including 0 for no file, gives "?".
QString Family(std::int16_t kind) {
  if (kind == recorder::kKindAnalog) return u"TRQ-NK"_s;
  if (kind == recorder::kKindRegulator) return u"TRQ-N"_s;
  return u"?"_s;
}

}  // namespace

SchreiberSetup::SchreiberSetup(foundation::AppSettings& settings, SetupValues values,
                               std::int16_t kind, QWidget* parent)
    : QDialog(parent), settings_(settings), values_(std::move(values)), kind_(kind) {
  setObjectName(u"SchreiberSetup"_s);
  setModal(true);

  // Row i of this grid holds the slot number i + 1, the enable box, the channel combo and the
  // colour button, in columns 0 to 3.
  FrameColors = new QGroupBox(this);
  auto* curves = new QGridLayout(FrameColors);
  for (int i = 0; i < recorder::kCurveSlotCount; ++i) {
    LabelNum[i] = new QLabel(QString::number(i + 1), FrameColors);
    GraphCheck[i] = new QCheckBox(FrameColors);
    GraphCheck[i]->setObjectName(u"GraphCheck%1"_s.arg(i));
    ComboGraph[i] = new QComboBox(FrameColors);
    ComboGraph[i]->setObjectName(u"ComboGraph%1"_s.arg(i));
    ComboGraph[i]->setMinimumWidth(200);
    // Colour buttons pass false: a colour change enables Apply but does not ask for the chart to
    // be redrawn.
    ColorCmd[i] =
        chart::ColorButton(values_.subset_colors[i], FrameColors, [this] { ApplyActive(false); });
    curves->addWidget(LabelNum[i], i, 0);
    curves->addWidget(GraphCheck[i], i, 1);
    curves->addWidget(ComboGraph[i], i, 2);
    curves->addWidget(ColorCmd[i], i, 3);
    // FillCombo takes a 1-based slot and reads this row's combo and check box, so it must run
    // after they are created.
    FillCombo(i + 1);
    // activated is emitted only when the user picks an item, so FillCombo filling the combo does
    // not enable Apply.
    connect(ComboGraph[i], &QComboBox::activated, this, [this] { ApplyActive(true); });
    connect(GraphCheck[i], &QCheckBox::clicked, this, [this] { ApplyActive(true); });
  }
  auto* marks = new QGridLayout;
  for (int k = 0; k < chart::kAnnoColorCount; ++k) {
    // Mark buttons follow the curve buttons in ColorCmd; with kSubsetCount 4, mark 0 is
    // ColorCmd[4].
    const int index = chart::kSubsetCount + k;
    ColorCmd[index] =
        chart::ColorButton(values_.anno_colors[k], this, [this] { ApplyActive(false); });
    ColorLabel[k] = new QLabel(this);
    // The buddy lets the label's mnemonic, such as the German "&Messlatte", move focus to its
    // button.
    ColorLabel[k]->setBuddy(ColorCmd[index]);
    marks->addWidget(ColorCmd[index], k, 0);
    marks->addWidget(ColorLabel[k], k, 1);
  }
  // Names are given over the whole array, curve buttons first, so "ColorCmdN" always matches index
  // N.
  for (std::size_t i = 0; i < ColorCmd.size(); ++i)
    ColorCmd[i]->setObjectName(u"ColorCmd%1"_s.arg(i));

  foundation::SettingsStore& store = settings_.store();
  FrameClipboard = new QGroupBox(this);
  auto* clipboard = new QVBoxLayout(FrameClipboard);
  const char* formats[] = {"&BMP", "&JPG", "&WMF"};
  // The stored option is an index into BMP, JPG, WMF; clamp turns an out-of-range value into the
  // nearest end, e.g. 5 checks WMF and -1 checks BMP.
  const int format = foundation::ReadOption(store, foundation::kOptionClipAsJpg);
  for (int i = 0; i < 3; ++i) {
    OptionJPG[i] = new QRadioButton(QString::fromLatin1(formats[i]), FrameClipboard);
    OptionJPG[i]->setObjectName(u"OptionJPG%1"_s.arg(i));
    OptionJPG[i]->setChecked(i == std::clamp(format, 0, 2));
    clipboard->addWidget(OptionJPG[i]);
    connect(OptionJPG[i], &QRadioButton::clicked, this, [this] { ApplyActive(false); });
  }
  FrameAtProgramEnd = new QGroupBox(this);
  auto* at_end = new QVBoxLayout(FrameAtProgramEnd);
  CheckStoreSize = new QCheckBox(FrameAtProgramEnd);
  CheckStoreSize->setObjectName(u"CheckStoreSize"_s);
  CheckStoreSettings = new QCheckBox(FrameAtProgramEnd);
  CheckStoreSettings->setObjectName(u"CheckStoreSettings"_s);
  // Any non-zero stored value checks the box.
  CheckStoreSize->setChecked(foundation::ReadOption(store, foundation::kOptionStoreSize) != 0);
  CheckStoreSettings->setChecked(foundation::ReadOption(store, foundation::kOptionStoreSettings) !=
                                 0);
  at_end->addWidget(CheckStoreSize);
  at_end->addWidget(CheckStoreSettings);
  for (QCheckBox* box : {CheckStoreSize, CheckStoreSettings})
    connect(box, &QCheckBox::clicked, this, [this] { ApplyActive(false); });

  // "OK" is the same in both languages, so AdaptEnglish does not touch it.
  OkCommand = new QPushButton(u"OK"_s, this);
  OkCommand->setObjectName(u"OkCommand"_s);
  OkCommand->setDefault(true);
  CancelCommand = new QPushButton(this);
  CancelCommand->setObjectName(u"CancelCommand"_s);
  ApplyCommand = new QPushButton(this);
  ApplyCommand->setObjectName(u"ApplyCommand"_s);
  // Apply starts disabled because nothing has been edited yet.
  ApplyCommand->setEnabled(false);
  // OK applies first, so it always writes the options and emits Applied, with redraw false unless
  // a curve was edited.
  connect(OkCommand, &QPushButton::clicked, this, [this] {
    ApplyCommand_Click();
    accept();
  });
  connect(CancelCommand, &QPushButton::clicked, this, &QDialog::reject);
  connect(ApplyCommand, &QPushButton::clicked, this, &SchreiberSetup::ApplyCommand_Click);

  auto* right = new QVBoxLayout;
  right->addWidget(FrameClipboard);
  right->addWidget(FrameAtProgramEnd);
  right->addStretch(1);
  auto* top = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(FrameColors);
  left->addLayout(marks);
  top->addLayout(left);
  top->addLayout(right);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OkCommand);
  buttons->addWidget(CancelCommand);
  buttons->addWidget(ApplyCommand);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);
  // Runs last because it sets text on widgets created above.
  AdaptEnglish();
}

// Reads the language on every call, so calling it again re-captions an open dialog.
void SchreiberSetup::AdaptEnglish() {
  const bool english = settings_.language_english();
  setWindowTitle(Pick(kTitle, english) + u' ' + Family(kind_));
  FrameColors->setTitle(Pick({"Kurven-Einstellungen", "Curve Settings"}, english));
  for (int k = 0; k < chart::kAnnoColorCount; ++k)
    ColorLabel[k]->setText(Pick(kColorLabels[k], english));
  FrameClipboard->setTitle(Pick({"Zwischenablage-Format", "Clipboard Format"}, english));
  FrameAtProgramEnd->setTitle(
      Pick({"Bei Programm-Ende speichern:", "Store at Program End:"}, english));
  CheckStoreSize->setText(Pick({"&Fenstergröße + Position", "&Window Size + Position"}, english));
  CheckStoreSettings->setText(Pick({"&Skin - Einstellungen", "&Skin Settings"}, english));
  CancelCommand->setText(Pick({"Abbrechen", "Cancel"}, english));
  ApplyCommand->setText(Pick({"Über&nehmen", "&Apply"}, english));
}

void SchreiberSetup::FillCombo(int slot) {
  // slot is 1-based, so slot 1 is row 0.
  QComboBox* combo = ComboGraph[slot - 1];
  const recorder::CurveSlot& s = values_.curves.slots[static_cast<std::size_t>(slot - 1)];
  // After clear, the first addItem makes item 0 current; if no choice matches the stored quantity,
  // item 0 stays selected.
  combo->clear();
  for (const engine::SlotChoice& choice :
       engine::SlotChoices(values_.curves, slot, settings_.language_english())) {
    // Each item's data holds the choice's quantity, which ApplyCombo writes back; the name is
    // taken with its explicit size as Latin-1 bytes.
    combo->addItem(
        QString::fromLatin1(choice.name.data(), static_cast<qsizetype>(choice.name.size())),
        static_cast<int>(choice.quantity));
    if (choice.quantity == s.quantity) combo->setCurrentIndex(combo->count() - 1);
  }
  GraphCheck[slot - 1]->setChecked(s.enabled);
}

void SchreiberSetup::ApplyCombo() {
  // Every row is written back, edited or not; the item's data decides the quantity, and an empty
  // combo's invalid data reads as 0.
  for (int i = 0; i < recorder::kCurveSlotCount; ++i) {
    engine::ApplySlotChoice(values_.curves, i + 1,
                            static_cast<std::int16_t>(ComboGraph[i]->currentData().toInt()),
                            GraphCheck[i]->isChecked());
  }
}

void SchreiberSetup::ApplyActive(bool with_refresh) {
  ApplyCommand->setEnabled(true);
  // redraw_ is cleared only by ApplyCommand_Click, so edits accumulate: a curve edit followed by a
  // colour edit still redraws on the next Apply.
  if (with_refresh) redraw_ = true;
}

void SchreiberSetup::ApplyCommand_Click() {
  // Runs first so that values_ holds the current curve choices when Applied is emitted.
  ApplyCombo();
  foundation::SettingsStore& store = settings_.store();
  foundation::WriteOption(store, foundation::kOptionStoreSize, CheckStoreSize->isChecked() ? 1 : 0);
  foundation::WriteOption(store, foundation::kOptionStoreSettings,
                          CheckStoreSettings->isChecked() ? 1 : 0);
  // Writes the index of the checked radio; if none is checked, the stored option stays as it was.
  for (int i = 0; i < 3; ++i) {
    if (OptionJPG[i]->isChecked()) foundation::WriteOption(store, foundation::kOptionClipAsJpg, i);
  }
  // Reads and clears in one step, so the next Apply redraws only after a new curve edit.
  const bool redraw = std::exchange(redraw_, false);
  ApplyCommand->setEnabled(false);
  // Emitted last, after the options are stored and Apply is disabled, so a receiver that reads the
  // store sees the new values.
  Q_EMIT Applied(values_, redraw);
}

void SchreiberSetup::keyPressEvent(QKeyEvent* event) {
  // Ctrl+1 .. Ctrl+8 switch the curves on and off; there are four of them.
  const int k = event->key() - Qt::Key_1;
  // The keypad bit is masked so Ctrl with keypad digits works too. Key_1 to Key_8 are consecutive,
  // so Ctrl+3 gives k = 2, the third row. Ctrl with a digit above the slot count is still
  // consumed, so it never reaches QDialog.
  if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier && k >= 0 && k < 8) {
    if (k < recorder::kCurveSlotCount) {
      // toggle() emits no clicked signal, so ApplyActive is called here directly.
      GraphCheck[k]->toggle();
      ApplyActive(true);
    }
    return;
  }
  // Other keys reach QDialog, which handles Escape (reject) and Enter (the default OK button).
  QDialog::keyPressEvent(event);
}

}  // namespace kardo::viewer
