/*
 * Builds and runs the data export dialog. The constructor lays out the controls once, sets their
 * German captions, and lets FormLoad switch them to English if the settings ask for it and fill
 * them from the stored options. ExportInit takes the source file and time window from a viewer,
 * and optionally its curve slots, then rereads the source, which refills the four curve combos.
 * Export copies the controls into slots_, format_ and apply_factors_, packs a shared ExportRun for
 * the job's worker thread, and OnExportDone reports the outcome back on the GUI thread. Pressing
 * the same button while the job runs asks it to stop.
 */
#include "kardo/export/widgets/export_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

#include "foundation/kardo_settings.h"
#include "foundation/texts.h"

namespace kardo::export_widgets {

using namespace Qt::StringLiterals;
namespace engine = export_engine;
using foundation::Bilingual;

namespace {

// Each pair holds the German text first and the English one second; "&" marks the Alt mnemonic
// letter of a button or label.
constexpr Bilingual kTitle{"Daten Export", "Data Export"};
constexpr Bilingual kDestination{"ZIEL", "DESTINATION"};
constexpr Bilingual kDestinationButton{"&Ziel...", "&Dest..."};
constexpr Bilingual kDestinationEdit{"&Editieren", "&Edit"};
constexpr Bilingual kSpreadsheet{"MS-Ex&cel", "MS-Ex&cel"};
constexpr Bilingual kSelectDestination{"Ziel-Datei auswählen", "Select Destination File"};
constexpr Bilingual kHeader{"&Header", "&Header"};
constexpr Bilingual kEquidistant{"&Äquidistant", "E&quidistant"};
constexpr Bilingual kDelimiter{"Deli&miter:", "Deli&miter:"};
constexpr Bilingual kNilCode{"&NIL Code:", "&NIL Code:"};
constexpr Bilingual kDateFormat{"Export &Datum/Zeit Format:", "E&xport Date/Time Format:"};
constexpr Bilingual kExport{"Ex&port", "Ex&port"};
constexpr Bilingual kCurve{"Kurve ", "Curve "};
constexpr Bilingual kStoreTip{"Speichern der Export-Einstellungen (Umschalt+Strg+S)",
                              "Store Export Settings (Shift+Ctrl+S)"};
constexpr Bilingual kResetTip{"Rücksetzen auf Default Export-Einstellungen (Umschalt+Strg+R)",
                              "Reset to Default Export Settings (Shift+Ctrl+R)"};
// OnExportDone puts the destination path after this text.
constexpr Bilingual kSameFile{"Die Ziel-Datei ist die Quell-Datei: ",
                              "The destination is the source file: "};

// The design-time texts of the NIL and date/time fields.
constexpr char kDesignNil[] = "NIL";

}  // namespace

// One export as the worker runs it: the request, and what comes back.
struct ExportRun {
  // Filled on the GUI thread before the job starts. The worker only reads it.
  engine::ExportRequest request;
  // A copy of slots_, so the worker never touches the dialog's own table. OnExportDone copies it
  // back.
  recorder::CurveTable slots;
  // Written by the worker and read in OnExportDone only after the worker thread has been joined.
  engine::ExportResult result;
  // File messages gathered on the worker, then shown one by one once the run is over.
  std::vector<recorder::Message> messages;
};

// The order matters. BuildControls creates the widgets and registers their captions. Apply(false)
// sets German. FormLoad needs all the widgets and the status bar to exist.
ExportForm::ExportForm(foundation::AppSettings& settings, QWidget* parent)
    : RunDialog(settings, "ExportForm", parent) {
  BuildControls();
  captions_.Apply(false);
  FormLoad();
}

ExportForm::~ExportForm() = default;

void ExportForm::BuildControls() {
  captions_.AddTitle(this, kTitle);
  auto* layout = new QVBoxLayout(this);
  // The returned grid is the from/to picker grid. The factor checkbox goes into its row 2, across
  // both columns.
  QGridLayout* window = AddSourceAndWindow(layout);
  window->addWidget(CheckExportKnx, 2, 0, 1, 2);

  Frame_Dest = new QGroupBox(this);
  Frame_Dest->setObjectName(u"Frame_Dest"_s);
  captions_.Add(Frame_Dest, kDestination);
  ExportDestFileButton = new QPushButton(Frame_Dest);
  ExportDestFileButton->setObjectName(u"ExportDestFileButton"_s);
  captions_.Add(ExportDestFileButton, kDestinationButton);
  DestEditButton = new QPushButton(Frame_Dest);
  DestEditButton->setObjectName(u"DestEditButton"_s);
  captions_.Add(DestEditButton, kDestinationEdit);
  DestOpenButton = new QPushButton(Frame_Dest);
  DestOpenButton->setObjectName(u"DestOpenButton"_s);
  captions_.Add(DestOpenButton, kSpreadsheet);
  ExportDFile = new QLabel(Frame_Dest);
  ExportDFile->setObjectName(u"ExportDFile"_s);
  ExportDPath = new QLabel(Frame_Dest);
  ExportDPath->setObjectName(u"ExportDPath"_s);
  ExportDPath->setWordWrap(true);
  auto* dest_file_label = new QLabel(Frame_Dest);
  auto* dest_path_label = new QLabel(Frame_Dest);
  captions_.Add(dest_file_label, text::kFileLabel);
  captions_.Add(dest_path_label, text::kPathLabel);
  auto* dest = new QGridLayout(Frame_Dest);
  auto* dest_buttons = new QHBoxLayout;
  dest_buttons->addWidget(DestEditButton);
  dest_buttons->addWidget(DestOpenButton);
  dest->addWidget(ExportDestFileButton, 0, 0);
  dest->addLayout(dest_buttons, 1, 0);
  dest->addWidget(dest_file_label, 0, 1);
  dest->addWidget(ExportDFile, 0, 2);
  dest->addWidget(dest_path_label, 1, 1);
  dest->addWidget(ExportDPath, 1, 2);
  dest->setColumnStretch(2, 1);
  // Index 1 places the destination frame between the source frame (index 0) and the time grid.
  layout->insertWidget(1, Frame_Dest);
  connect(ExportDestFileButton, &QPushButton::clicked, this,
          &ExportForm::ExportDestFileButton_Click);
  // The lambda reads destination_path_ at click time, so it edits whatever destination is current.
  connect(DestEditButton, &QPushButton::clicked, this, [this] { EditFile(destination_path_); });
  connect(DestOpenButton, &QPushButton::clicked, this, &ExportForm::DestOpenButton_Click);

  auto* curves = new QGridLayout;
  // Four curve slots. Slot i is 0-based, but its checkbox shows i + 1.
  for (int i = 0; i < 4; ++i) {
    const auto slot = static_cast<std::size_t>(i);
    GraphCheck[slot] = new QCheckBox(QString::number(i + 1), this);
    GraphCheck[slot]->setObjectName(u"GraphCheck%1"_s.arg(i));
    ComboGraph[slot] = new QComboBox(this);
    ComboGraph[slot]->setObjectName(u"ComboGraph%1"_s.arg(i));
    curves->addWidget(GraphCheck[slot], i, 0);
    curves->addWidget(ComboGraph[slot], i, 1);
    // Ctrl+1..4 switch a curve on or off, Alt+1..4 go to its choice.
    auto* toggle =
        new QShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + i)), this);
    connect(toggle, &QShortcut::activated, this, [this, slot] {
      // ExportFillCombo disables the checkbox of a slot with no quantities. The shortcut then does
      // nothing, so it cannot tick a slot that ExportApplyControls would ignore anyway.
      if (GraphCheck[slot]->isEnabled()) GraphCheck[slot]->toggle();
    });
    auto* focus = new QShortcut(QKeySequence(Qt::ALT | static_cast<Qt::Key>(Qt::Key_1 + i)), this);
    connect(focus, &QShortcut::activated, this, [this, slot] { ComboGraph[slot]->setFocus(); });
  }
  curves->setColumnStretch(1, 1);
  layout->addLayout(curves);

  auto* options = new QGridLayout;
  CheckExportHeader = new QCheckBox(this);
  CheckExportHeader->setObjectName(u"CheckExportHeader"_s);
  captions_.Add(CheckExportHeader, kHeader);
  CheckExportEqui = new QCheckBox(this);
  CheckExportEqui->setObjectName(u"CheckExportEqui"_s);
  captions_.Add(CheckExportEqui, kEquidistant);
  auto* deli_label = new QLabel(this);
  captions_.Add(deli_label, kDelimiter);
  // Index 0 means TAB and index 1 means semicolon. FormLoad, ExportApplyControls and
  // ExportStoreSettings all rely on this order.
  OptionDeli[0] = new QRadioButton(u"TAB"_s, this);
  OptionDeli[0]->setObjectName(u"OptionDeli0"_s);
  OptionDeli[1] = new QRadioButton(u"; "_s, this);
  OptionDeli[1]->setObjectName(u"OptionDeli1"_s);
  deli_label->setBuddy(OptionDeli[0]);
  // Only the design text. FormLoad replaces it with the stored NIL text.
  TextNIL = new QLineEdit(QString::fromLatin1(kDesignNil), this);
  TextNIL->setObjectName(u"TextNIL"_s);
  auto* nil_label = new QLabel(this);
  nil_label->setBuddy(TextNIL);
  captions_.Add(nil_label, kNilCode);
  // Only a start value. FormLoad replaces it with the stored or system format.
  DateFormatEntry = new QLineEdit(QString::fromLatin1(engine::kDefaultExportDateTime), this);
  DateFormatEntry->setObjectName(u"DateFormatEntry"_s);
  auto* format_label = new QLabel(this);
  format_label->setBuddy(DateFormatEntry);
  captions_.Add(format_label, kDateFormat);
  options->addWidget(CheckExportHeader, 0, 0);
  options->addWidget(CheckExportEqui, 0, 1);
  auto* deli = new QHBoxLayout;
  deli->addWidget(deli_label);
  deli->addWidget(OptionDeli[0]);
  deli->addWidget(OptionDeli[1]);
  deli->addStretch();
  options->addLayout(deli, 0, 2);
  options->addWidget(nil_label, 1, 0);
  options->addWidget(TextNIL, 1, 1, 1, 2);
  options->addWidget(format_label, 2, 0);
  options->addWidget(DateFormatEntry, 2, 1, 1, 2);
  layout->addLayout(options);

  auto* buttons = new QHBoxLayout;
  // The two settings buttons carry icons only. Their meaning comes from the tooltips, which
  // ToolTipFill applies.
  CommandMem = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), {}, this);
  CommandMem->setObjectName(u"CommandMem"_s);
  CommandMemReset = new QPushButton(style()->standardIcon(QStyle::SP_DialogResetButton), {}, this);
  CommandMemReset->setObjectName(u"CommandMemReset"_s);
  tool_tips_.AddToolTip(CommandMem, kStoreTip);
  tool_tips_.AddToolTip(CommandMemReset, kResetTip);
  ExportButton = new QPushButton(this);
  ExportButton->setObjectName(u"ExportButton"_s);
  // Enter presses Export. While a job runs, the same button aborts it.
  ExportButton->setDefault(true);
  captions_.Add(ExportButton, kExport);
  CancelButton = new QPushButton(this);
  CancelButton->setObjectName(u"CancelButton"_s);
  captions_.Add(CancelButton, text::kClose);
  buttons->addWidget(CommandMem);
  buttons->addWidget(CommandMemReset);
  buttons->addStretch();
  buttons->addWidget(ExportButton);
  buttons->addWidget(CancelButton);
  layout->addLayout(buttons);
  connect(CommandMem, &QPushButton::clicked, this, &ExportForm::ExportStoreSettings);
  connect(CommandMemReset, &QPushButton::clicked, this, &ExportForm::ExportDefaultSettings);
  connect(ExportButton, &QPushButton::clicked, this, &ExportForm::ExportButton_Click);
  // reject also stops and joins a running job, in RunDialog::reject.
  connect(CancelButton, &QPushButton::clicked, this, &ExportForm::reject);

  auto* store = new QShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_S), this);
  // The shortcuts click the buttons, so they go through the same slots as a mouse click.
  connect(store, &QShortcut::activated, CommandMem, &QPushButton::click);
  auto* reset = new QShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_R), this);
  connect(reset, &QShortcut::activated, CommandMemReset, &QPushButton::click);
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(help, &QShortcut::activated, this, [this] { settings_.OpenHelp(); });

  // The status bar must be added last and before FormLoad, because ShowStatus and the progress bar
  // live in it.
  AddStatusBar(layout);
}

void ExportForm::FormLoad() {
  AdaptEnglish();
  ToolTipFill();
  // A default name in the data folder, used only when no destination has been set yet.
  if (destination_path_.isEmpty()) destination_path_ = settings_.data_path() + u"Export.csv"_s;
  CreateExportFilePath();
  const foundation::SettingsStore& store = settings_.store();
  const QString format =
      foundation::ReadTextOption(store, foundation::kOptionExportDateTime).trimmed();
  // An empty or blank stored format falls back to the system date with "hh:mm:ss".
  DateFormatEntry->setText(format.isEmpty() ? SystemDateTimeFormat(settings_) : format);
  // The stored options are numbers. Any nonzero value checks the box.
  CheckExportHeader->setChecked(
      foundation::ReadOption(store, foundation::kOptionExportWithHeader) != 0);
  CheckExportEqui->setChecked(foundation::ReadOption(store, foundation::kOptionExportEquidistant) !=
                              0);
  TextNIL->setText(foundation::ReadTextOption(store, foundation::kOptionExportNil));
  // Delimiter code 0 selects TAB and any other value selects semicolon. This mirrors the 0 or 1
  // that ExportStoreSettings writes.
  OptionDeli[foundation::ReadOption(store, foundation::kOptionExportDeliCode) != 0 ? 1 : 0]
      ->setChecked(true);
  ShowStatus(Text(foundation::text::kReady));
}

void ExportForm::ExportInit(const ViewerLink& viewer, bool copy_viewer_slots) {
  // An empty viewer file keeps the current source.
  if (!viewer.file.isEmpty()) source_path_ = viewer.file;
  CreateExportFilePath();
  DTPickerVon->setDateTime(ToDateTime(viewer.interval_start));
  DTPickerBis->setDateTime(ToDateTime(viewer.interval_end));
  // Without copying, the dialog keeps its own slots and factor checkbox, and only the file and
  // window follow the viewer.
  if (copy_viewer_slots) {
    slots_ = viewer.slots;
    CheckExportKnx->setChecked(viewer.apply_factors);
  }
  // Runs last so the combos and checkboxes reflect slots that may have just been copied.
  ReadSource();
}

void ExportForm::ReadSource() {
  // Cleared first, so a failed read leaves Export refusing to run (it beeps).
  source_read_ = false;
  const engine::SourceInfo info =
      engine::ReadSourceInfo(source_path_.toStdString(), settings_.language_english());
  recorder::DeviceHeader header = info.header;
  recorder::CountEnabledSlots(slots_, header, settings_.language_english());
  // The curve controls are refilled even when the read fails, so they always match slots_.
  for (int slot = 0; slot < 4; ++slot) {
    ExportFillCombo(slot);
    // Setting the state of a disabled checkbox is harmless, because ExportApplyControls counts
    // only enabled ones.
    GraphCheck[static_cast<std::size_t>(slot)]->setChecked(
        slots_.slots[static_cast<std::size_t>(slot)].enabled);
  }
  if (!info.ok) {
    ShowStatus(Text(foundation::text::kCannotRead) + QString::fromStdString(info.error));
    return;
  }
  source_read_ = true;
  ShowStatus(Text(foundation::text::kReady));
}

void ExportForm::CreateExportFilePath() {
  Frame_Source->Show(source_path_);
  ExportDFile->setText(QFileInfo(destination_path_).fileName());
  ExportDPath->setText(FolderOf(destination_path_));
}

void ExportForm::set_destination_path(const QString& path) {
  destination_path_ = path;
  CreateExportFilePath();
}

// ExportButton_Click uses busy(), not this text, to decide between exporting and aborting.
void ExportForm::ZeigeAbbrechen(bool show) {
  ExportButton->setText(show ? Text(foundation::text::kAbort) : Text(kExport));
}

void ExportForm::ExportFillCombo(int slot) {
  const auto i = static_cast<std::size_t>(slot);
  const recorder::CurveSlot& curve = slots_.slots[i];
  QComboBox* combo = ComboGraph[i];
  combo->clear();
  for (int q = 0; q < recorder::kQuantityListSize; ++q) {
    const std::string& name = curve.quantities[static_cast<std::size_t>(q)];
    // Empty names are skipped and each item keeps its list index q as data, so combo positions and
    // quantity indices can differ. For example, names only at q = 2 and q = 5 give two items with
    // data 2 and 5.
    if (!name.empty()) combo->addItem(QString::fromLatin1(name), q);
  }
  const bool any = combo->count() > 0;
  if (!any) {
    // The placeholder carries no data. currentData is then invalid, and ExportApplyControls leaves
    // the slot's quantity unchanged.
    combo->addItem(Text(kCurve) + QString::number(slot + 1));
    combo->setCurrentIndex(0);
  } else if (combo->count() == 1) {
    combo->setCurrentIndex(0);
  } else {
    // findData returns -1 when the slot's quantity is not listed, and std::max turns that into the
    // first item. With items 2 and 5 and quantity 7, item 0 (data 2) is chosen.
    combo->setCurrentIndex(std::max(0, combo->findData(static_cast<int>(curve.quantity))));
  }
  // A slot without quantities can be neither chosen nor switched on.
  combo->setEnabled(any);
  GraphCheck[i]->setEnabled(any);
}

void ExportForm::ExportApplyControls() {
  for (std::size_t i = 0; i < 4; ++i) {
    recorder::CurveSlot& slot = slots_.slots[i];
    // A disabled checkbox never enables its slot, even if it was left checked.
    slot.enabled = GraphCheck[i]->isEnabled() && GraphCheck[i]->isChecked();
    const QVariant quantity = ComboGraph[i]->currentData();
    if (quantity.isValid()) slot.quantity = static_cast<std::int16_t>(quantity.toInt());
  }
  format_.with_header = CheckExportHeader->isChecked();
  format_.equidistant = CheckExportEqui->isChecked();
  // Only the TAB button is checked; any other state means semicolon.
  format_.delimiter = OptionDeli[0]->isChecked() ? '\t' : ';';
  format_.nil_text = TextNIL->text().toLatin1().toStdString();
  format_.date_time_format = DateFormatEntry->text().toLatin1().toStdString();
  // Taken from the system locale each time, not from a control, and never stored.
  format_.decimal_separator = SystemDecimalSeparator();
  apply_factors_ = CheckExportKnx->isChecked();
}

// Stores the controls as they stand, not format_, so unsaved changes made since the last export
// are stored too.
void ExportForm::ExportStoreSettings() {
  foundation::SettingsStore& store = settings_.store();
  foundation::WriteOption(store, foundation::kOptionExportWithHeader,
                          CheckExportHeader->isChecked() ? 1 : 0);
  foundation::WriteOption(store, foundation::kOptionExportEquidistant,
                          CheckExportEqui->isChecked() ? 1 : 0);
  foundation::WriteOption(store, foundation::kOptionExportDeliCode,
                          OptionDeli[0]->isChecked() ? 0 : 1);
  foundation::WriteTextOption(store, foundation::kOptionExportNil, TextNIL->text());
  foundation::WriteTextOption(store, foundation::kOptionExportDateTime, DateFormatEntry->text());
}

void ExportForm::ExportDefaultSettings() {
  DateFormatEntry->setText(SystemDateTimeFormat(settings_));
  CheckExportHeader->setChecked(true);
  CheckExportEqui->setChecked(false);
  TextNIL->clear();
  OptionDeli[0]->setChecked(true);
}

void ExportForm::ExportDestFileButton_Click() {
  const QString chosen =
      settings_.FileDialog(Text(kSelectDestination), destination_path_, u"txtcsv"_s, true);
  // An empty result means the dialog was cancelled; the destination then stays as it was.
  if (!chosen.isEmpty()) set_destination_path(chosen);
}

void ExportForm::DestOpenButton_Click() {
  // The desktop's spreadsheet program is whatever opens CSV files.
  if (QFileInfo::exists(destination_path_)) {
    // Beeps instead when no export file exists yet at the destination.
    settings_.ShellStart(destination_path_);
  } else {
    settings_.host().Beep();
  }
}

void ExportForm::ExportButton_Click() {
  // The button doubles as abort. The run still ends through OnExportDone.
  if (busy()) {
    job_.RequestStop();
    return;
  }
  // The last ReadSource failed, so there is nothing to export.
  if (!source_read_) {
    settings_.host().Beep();
    return;
  }
  ExportApplyControls();
  const recorder::DeviceSeconds from = ToDeviceSeconds(DTPickerVon->dateTime());
  // EffectiveEnd derives the end actually used from the start and the picked end. The end picker
  // is then set to it so the window shows what is exported.
  const recorder::DeviceSeconds to =
      engine::EffectiveEnd(from, ToDeviceSeconds(DTPickerBis->dateTime()));
  DTPickerBis->setDateTime(ToDateTime(to));

  // Shared between the work lambda and the done lambda, so the run outlives both, whichever
  // finishes last.
  auto run = std::make_shared<ExportRun>();
  run->request.source = source_path_.toStdString();
  run->request.destination = destination_path_.toStdString();
  run->request.from = from;
  run->request.to = to;
  run->request.apply_factors = apply_factors_;
  run->request.english = settings_.language_english();
  run->request.format = format_;
  run->slots = slots_;

  RunStarted();
  job_.Start(
      [run](const engine::ProgressFn& progress) {
        recorder::MessageThrottle messages(
            [&run](const recorder::Message& m) { run->messages.push_back(m); });
        run->result = engine::RunExport(run->request, run->slots, progress, &messages);
      },
      [this, run] { OnExportDone(*run); });
}

void ExportForm::OnExportDone(const ExportRun& run) {
  last_result_ = run.result;
  slots_ = run.slots;
  // Hides the progress bar and restores the Export caption before any message box appears.
  RunEnded();
  // The line count is shown for finished and cancelled runs alike.
  const QString lines = u"   ("_s + QString::number(run.result.lines_written) + u' ' +
                        Text(foundation::text::kLines) + u')';
  QString error;
  // Success and cancel only change the status text. The three error cases open a message box, and
  // ShowError sets the status to the error word.
  switch (run.result.status) {
    case engine::ExportStatus::kDone:
      ShowStatus(Text(foundation::text::kReady) + lines);
      break;
    case engine::ExportStatus::kCancelled:
      ShowStatus(Text(foundation::text::kAborted) + lines);
      break;
    case engine::ExportStatus::kSourceError:
      error = Text(foundation::text::kCannotRead) + QString::fromStdString(run.result.error);
      break;
    case engine::ExportStatus::kDestinationError:
      error = Text(foundation::text::kCannotWrite) + QString::fromStdString(run.result.error);
      break;
    case engine::ExportStatus::kSameFile:
      error = Text(kSameFile) + destination_path_;
      break;
  }
  if (!error.isEmpty()) ShowError(error, kTitle);
  ShowFileMessages(run.messages);
  // Emitted for every outcome, after errors and file messages have been shown.
  Q_EMIT ExportFinished();
}

}  // namespace kardo::export_widgets
