/*
 * Lets the user list folders or files, test them into a report file and repair recorder files from
 * a chosen control file. Both runs are bracketed by BeginRun and EndRun, which mark the form busy
 * and turn the exit button into an abort button. During a run, the callback from MakeRunControl
 * lets the host process pending events and reports whether abort_ is still unset. So the abort
 * button, Escape or closing the window only set abort_, and the run stops at its next poll. Every
 * log line passes through log_ and is mirrored into TextLog.
 */
#include "collector/filetest/widgets/rec_ftest_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <ctime>

#include "collector/filetest/repair.h"
#include "foundation/log_file.h"
#include "foundation/paths.h"

namespace collector::filetest::widgets {
namespace {

using namespace Qt::StringLiterals;
using foundation::Bilingual;

// Appended to ToolTitle() for the window title, so it starts with a separator.
constexpr Bilingual kTitle{" - Test und Reparatur von Kardo Schreiberdateien",
                           " - Test and Repair of Kardo Recorder Files"};
constexpr Bilingual kPathList{"&Pfad-Liste:", "&Path List:"};
constexpr Bilingual kFileList{"Datei-&Liste:", "File &List:"};
constexpr Bilingual kSubDirs{"&Unterordner mit einbeziehen", "&Use Sub-Directories"};
constexpr Bilingual kOutputFile{"Ausgabe-Datei:", "Output File:"};
constexpr Bilingual kActivityLog{"Aktivitäts-Log::", "Activity Log:"};
constexpr Bilingual kTest{"&TEST", "&TEST"};
constexpr Bilingual kExit{"&BEENDEN", "E&XIT"};
constexpr Bilingual kAbort{"&ABBRECHEN", "&ABORT"};
constexpr Bilingual kRepair{"&REPARIEREN...", "&REPAIR..."};
constexpr Bilingual kEdit{"E&ditieren", "E&dit"};
constexpr Bilingual kHelp{"&Hilfe eintragen", "Enter &Help"};
constexpr Bilingual kSelectOutput{"Ausgabe Datei wählen", "Select Output File"};
constexpr Bilingual kSelectFile{"Datei auswählen", "Select File"};
constexpr Bilingual kSelectPath{"Ordner auswählen (beliebige Datei)", "Select Path (any file)"};
constexpr Bilingual kSelectControl{"Reparatur-Steuerdatei auswählen", "Select Repair Command File"};
constexpr Bilingual kRepairing{"Reparieren", "Repairing"};
constexpr Bilingual kRepairWarning{"WARNUNG: Reparatur mit Steuer-Datei = Ausgabe-Datei ",
                                   "WARNING: Proceed repairing with command file = output file "};
constexpr Bilingual kRepairQuestion{"Reparatur mit Steuer-Datei ",
                                    "Proceed repairing with command file "};
constexpr Bilingual kRepairQuestionEnd{" durchführen ?", " ?"};
// Added to the question only when the chosen control file is the output file itself, that is, a
// report written by TEST.
constexpr Bilingual kAllFaultyDeleted{
    "BEI VERWENDUNG DER AUTOMATISCH ERSTELLTEN DATEI WERDEN ALLE DEFEKTEN RECORDS GELÖSCHT !",
    "IF USING AUTOMATIC GENERATED FILE THEN ALL FAULTY RECORDS WILL BE DELETED !"};
// Shown by the session's ask callback with "1" already filled in; the answer is read by
// TimestampChoiceFromAnswer, so only a leading 1 or 2 counts.
constexpr Bilingual kTimestampQuestion{
    "Wie sollen unterschiedliche innere und äußere Zeitstempel behandelt werden ?\n"
    "Ziffer 1 oder 2 zur Auswahl eingeben:\n"
    "1  : Der innere (codierte) Zeitstempel wird zum äußeren (lesbaren) Zeitstempel.\n"
    "2  : Der äußere (lesbare) Zeitstempel wird zum inneren (codierten) Zeitstempel.\n"
    "Andere Eingabe oder Abbrechen : Unterschiede beibehalten.",
    "How to process different inner and outer timestamps ?\n"
    "Enter Digits 1 or 2 to select:\n"
    "1  : The inner (coded) timestamp becomes the outer (readable) timestamp.\n"
    "2  : The outer (readable) timestamp becomes the inner (coded) timestamp.\n"
    "Other entry or Cancel : Maintain differences."};
constexpr Bilingual kNoOutputFile{"Keine Ausgabe-Datei angegeben", "No output file given"};

// Where the support address for repair files is configured.
constexpr char kKeySupportAddress[] = "SupportAddress";
// Appended to app_path() to give the default output file in TextOutput.
constexpr char kReportName[] = "RecFTest.txt";

// Sets the object name and hands the widget back, so one expression can create, name and store it.
template <typename W>
W* Named(W* widget, const QString& name) {
  widget->setObjectName(name);
  return widget;
}

// The same file, whatever the letter case or the way the path is written.
bool SameFile(const QString& a, const QString& b) {
  // Both paths are made absolute against the current folder and cleaned of "." and ".." parts
  // before a case-insensitive compare, so "out/../RecFTest.txt" and "RECFTEST.TXT" match. Symbolic
  // links are not resolved.
  return QDir::cleanPath(QFileInfo(a).absoluteFilePath())
             .compare(QDir::cleanPath(QFileInfo(b).absoluteFilePath()), Qt::CaseInsensitive) == 0;
}

}  // namespace

QString ToolTitle() {
  return QString::fromLatin1(kToolName) + u" V"_s + QString::fromLatin1(kToolVersion);
}

// Builds the layout top to bottom: mode row, entry grid, log, button row. The path-list mode is
// checked by default.
RecFTestForm::RecFTestForm(foundation::AppSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings), english_(settings.language_english()), log_(english_) {
  setObjectName(u"RecFTestForm"_s);
  setWindowTitle(ToolTitle() + Say(kTitle));

  auto* modes = new QHBoxLayout;
  OptionPathList = Named(new QRadioButton(Say(kPathList), this), u"OptionPathList"_s);
  OptionFileList = Named(new QRadioButton(Say(kFileList), this), u"OptionFileList"_s);
  OptionPathList->setChecked(true);
  CheckSubDirs = Named(new QCheckBox(Say(kSubDirs), this), u"CheckSubDirs"_s);
  modes->addWidget(OptionPathList);
  modes->addWidget(OptionFileList);
  modes->addStretch();
  modes->addWidget(CheckSubDirs);

  auto* entries = new QGridLayout;
  const auto browse_button = [this](const QString& name) {
    auto* b = Named(new QPushButton(u"..."_s, this), name);
    b->setAutoDefault(false);
    // Three times the width of four dots, so the "..." text fits with margin in any font.
    b->setFixedWidth(b->fontMetrics().horizontalAdvance(u"...."_s) * 3);
    return b;
  };
  // The lambda copies i, so each browse button passes its own row index. Rows 0 to kEntryCount-1
  // hold the entries.
  for (int i = 0; i < kEntryCount; ++i) {
    const auto n = static_cast<std::size_t>(i);
    TextEntry[n] = Named(new QLineEdit(this), u"TextEntry%1"_s.arg(i));
    CommandBrowse[n] = browse_button(u"CommandBrowse%1"_s.arg(i));
    entries->addWidget(TextEntry[n], i, 0);
    entries->addWidget(CommandBrowse[n], i, 1);
    connect(CommandBrowse[n], &QPushButton::clicked, this, [this, i] { CommandBrowse_Click(i); });
  }

  auto* output_label = new QLabel(Say(kOutputFile), this);
  TextOutput = Named(new QLineEdit(settings_.app_path() + QLatin1StringView(kReportName), this),
                     u"TextOutput"_s);
  output_label->setBuddy(TextOutput);
  CommandBrowseOutput = browse_button(u"CommandBrowseOutput"_s);
  // Index -1 tells CommandBrowse_Click to choose the output file instead of an entry.
  connect(CommandBrowseOutput, &QPushButton::clicked, this, [this] { CommandBrowse_Click(-1); });
  // The output label and field take the two rows after the entries, so the grid has kEntryCount +
  // 2 rows.
  entries->addWidget(output_label, kEntryCount, 0);
  entries->addWidget(TextOutput, kEntryCount + 1, 0);
  entries->addWidget(CommandBrowseOutput, kEntryCount + 1, 1);

  auto* log_label = new QLabel(Say(kActivityLog), this);
  TextLog = Named(new QPlainTextEdit(this), u"TextLog"_s);
  TextLog->setReadOnly(true);
  TextLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  TextLog->setFont(QFont(u"monospace"_s));
  log_label->setBuddy(TextLog);

  CommandTest = Named(new QPushButton(Say(kTest), this), u"CommandTest"_s);
  CommandExit = Named(new QPushButton(Say(kExit), this), u"CommandExit"_s);
  CommandRepair = Named(new QPushButton(Say(kRepair), this), u"CommandRepair"_s);
  CommandEdit = Named(new QPushButton(Say(kEdit), this), u"CommandEdit"_s);
  CommandHelp = Named(new QPushButton(Say(kHelp), this), u"CommandHelp"_s);
  connect(CommandTest, &QPushButton::clicked, this, &RecFTestForm::CommandTest_Click);
  connect(CommandExit, &QPushButton::clicked, this, &RecFTestForm::CommandExit_Click);
  connect(CommandRepair, &QPushButton::clicked, this, &RecFTestForm::CommandRepair_Click);
  connect(CommandEdit, &QPushButton::clicked, this, &RecFTestForm::CommandEdit_Click);
  connect(CommandHelp, &QPushButton::clicked, this, &RecFTestForm::CommandHelp_Click);
  auto* buttons = new QHBoxLayout;
  // With auto-default off, Enter in a line edit does not press TEST or any other button.
  for (QPushButton* b : {CommandTest, CommandRepair, CommandEdit, CommandHelp}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  buttons->addStretch();
  CommandExit->setAutoDefault(false);
  buttons->addWidget(CommandExit);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(modes);
  layout->addLayout(entries);
  layout->addWidget(log_label);
  // Stretch factor 1 gives the log all the extra height when the dialog is resized.
  layout->addWidget(TextLog, 1);
  layout->addLayout(buttons);
  resize(900, 640);
  TextEntry[0]->setFocus();
}

// Paths beyond kEntryCount are dropped, and rows past paths.size() are cleared. One flag sets the
// mode for all rows.
void RecFTestForm::SetEntries(const QStringList& paths, bool folders) {
  (folders ? OptionPathList : OptionFileList)->setChecked(true);
  for (int i = 0; i < kEntryCount; ++i)
    TextEntry[static_cast<std::size_t>(i)]->setText(i < paths.size() ? paths[i] : QString());
}

// Blank rows are skipped. Every entry gets the folder flag the radio button has at call time,
// never a flag per row.
std::vector<TestEntry> RecFTestForm::Entries() const {
  std::vector<TestEntry> entries;
  for (const QLineEdit* edit : TextEntry) {
    const QString text = edit->text().trimmed();
    if (!text.isEmpty())
      entries.push_back({foundation::ToFsPath(text), OptionPathList->isChecked()});
  }
  return entries;
}

// When Append returns true, the whole text is reloaded from log_ with CR LF turned into LF and the
// view moved to the end. Otherwise only this line is appended. Both paths read the text as
// Latin-1.
void RecFTestForm::ShowLogLine(std::string_view line) {
  if (log_.Append(line)) {
    TextLog->setPlainText(QString::fromLatin1(log_.text()).replace(u"\r\n"_s, u"\n"_s));
    TextLog->moveCursor(QTextCursor::End);
  } else {
    TextLog->appendPlainText(QString::fromLatin1(line));
  }
}

// The callback captures this, so the control must not outlive the form. Processing events here is
// what lets abort clicks reach abort_ while a run is in progress.
RunControl RecFTestForm::MakeRunControl() {
  return RunControl([this] {
    settings_.host().ProcessEvents();
    return !abort_;
  });
}

// Resets abort_ so a stop from the previous run does not end this one. Edit stays enabled during
// the run.
void RecFTestForm::BeginRun() {
  busy_ = true;
  abort_ = false;
  CommandExit->setText(Say(kAbort));
  for (QPushButton* b : {CommandTest, CommandRepair, CommandHelp})
    b->setEnabled(false);
}

void RecFTestForm::EndRun() {
  busy_ = false;
  CommandExit->setText(Say(kExit));
  for (QPushButton* b : {CommandTest, CommandRepair, CommandHelp})
    b->setEnabled(true);
}

// The report is created before BeginRun, so a missing output name or a create error returns with
// the buttons untouched. The run's time is taken once, as local device seconds.
void RecFTestForm::CommandTest_Click() {
  if (busy_) return;
  foundation::UiHost& host = settings_.host();
  const QString output = TextOutput->text().trimmed();
  if (output.isEmpty()) {
    host.ShowMessage(Say(kNoOutputFile), ToolTitle(), foundation::Buttons::kOk,
                     foundation::Icon::kExclamation);
    return;
  }
  TestReport report([this](std::string_view line) { ShowLogLine(line); });
  std::string error;
  if (!report.Create(foundation::ToFsPath(output), &error)) {
    host.ShowMessage(QString::fromLocal8Bit(error), Say(foundation::text::kError),
                     foundation::Buttons::kOk, foundation::Icon::kCritical);
    return;
  }
  BeginRun();
  RunControl control = MakeRunControl();
  const Counters counters =
      RunTest(Entries(), CheckSubDirs->isChecked(),
              recorder::LocalDeviceSeconds(std::time(nullptr)), report, control);
  // Closed before EndRun. A close error is shown in place of the findings, because the report
  // would be incomplete.
  const bool written = report.Close(&error);
  EndRun();
  if (!written) {
    host.ShowMessage(QString::fromLocal8Bit(error), Say(foundation::text::kError),
                     foundation::Buttons::kOk, foundation::Icon::kCritical);
    return;
  }
  const std::string findings = FindingsMessage(counters, english_);
  // Findings are suppressed after an abort, and when FindingsMessage returns nothing.
  if (!control.stopped() && !findings.empty()) {
    host.ShowMessage(QString::fromLatin1(findings).trimmed(), ToolTitle(), foundation::Buttons::kOk,
                     foundation::Icon::kExclamation);
  }
}

// The control-file dialog opens at the output file, which is the usual control file. Cancelling
// the dialog or the question ends without a run.
void RecFTestForm::CommandRepair_Click() {
  if (busy_) return;
  foundation::UiHost& host = settings_.host();
  const QString output = TextOutput->text().trimmed();
  const QString control_file =
      settings_.FileDialog(Say(kSelectControl), output, u"txtkdt"_s, false);
  if (control_file.isEmpty()) return;
  const QString question = SameFile(control_file, output)
                               ? Say(kRepairWarning) + control_file + Say(kRepairQuestionEnd) +
                                     u'\n' + Say(kAllFaultyDeleted)
                               : Say(kRepairQuestion) + control_file + Say(kRepairQuestionEnd);
  if (host.ShowMessage(question, Say(kRepairing), foundation::Buttons::kOkCancel,
                       foundation::Icon::kQuestion) != foundation::Answer::kOk) {
    return;
  }
  RepairSession session;
  session.activity = [this](std::string_view line) { ShowLogLine(line); };
  session.english = english_;
  // Captures host by reference, which holds because the callback is only used inside RepairRun
  // below. Cancel gives no answer, which keeps the differences.
  session.ask = [this, &host] {
    const auto answer = host.AskText(ToolTitle(), Say(kTimestampQuestion), u"1"_s);
    if (!answer) return TimestampChoiceFromAnswer(std::nullopt);
    const std::string text = answer->toStdString();
    return TimestampChoiceFromAnswer(text);
  };
  BeginRun();
  RunControl control = MakeRunControl();
  // The result is not used here: progress, errors and the count of repaired files reach the user
  // only through the activity log.
  RepairRun(foundation::ToFsPath(control_file), session, control);
  EndRun();
}

// While busy, the button acts as ABORT: it only flags the run, which stops at its next poll.
void RecFTestForm::CommandExit_Click() {
  if (busy_) {
    abort_ = true;
    return;
  }
  close();
}

void RecFTestForm::CommandEdit_Click() {
  const QString output = TextOutput->text().trimmed();
  // Beeps when there is no output name or when OpenInEditor reports failure.
  if (output.isEmpty() || !settings_.OpenInEditor(output)) settings_.host().Beep();
}

// The support address comes from the stored settings, trimmed. log_ receives the help with LF
// turned into CR LF while the widget shows LF, the same split ShowLogLine keeps.
void RecFTestForm::CommandHelp_Click() {
  const QString support = settings_.store().Read(QLatin1StringView(foundation::kAppKardo),
                                                 QLatin1StringView(foundation::kSectionCollector),
                                                 QLatin1StringView(kKeySupportAddress));
  const QString help = RecFTestHelpText(english_, support.trimmed());
  log_.Replace(help.toLatin1().replace('\n', "\r\n").toStdString());
  TextLog->setPlainText(help);
}

void RecFTestForm::CommandBrowse_Click(int entry) {
  // The output browse passes true as the last FileDialog argument; the entry browse below passes
  // false.
  if (entry < 0) {
    const QString chosen =
        settings_.FileDialog(Say(kSelectOutput), TextOutput->text(), u"txtkdt"_s, true);
    if (!chosen.isEmpty()) TextOutput->setText(chosen);
    return;
  }
  // Indexes past the entry rows are ignored rather than used to index TextEntry.
  if (entry >= kEntryCount) return;
  QLineEdit* edit = TextEntry[static_cast<std::size_t>(entry)];
  const bool folder = OptionPathList->isChecked();
  const QString chosen = settings_.FileDialog(Say(folder ? kSelectPath : kSelectFile), edit->text(),
                                              u"txtkdt"_s, false);
  if (chosen.isEmpty()) return;
  // A folder is chosen by picking any file in it.
  edit->setText(folder ? QDir::toNativeSeparators(QFileInfo(chosen).absolutePath()) : chosen);
}

void RecFTestForm::reject() {
  // Escape during a run aborts it; the window stays until the run has ended.
  if (busy_) {
    abort_ = true;
    return;
  }
  QDialog::reject();
}

// Ignoring the event keeps the window open until the run has ended; the user must close it again
// afterwards.
void RecFTestForm::closeEvent(QCloseEvent* event) {
  if (busy_) {
    abort_ = true;
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

}  // namespace collector::filetest::widgets
