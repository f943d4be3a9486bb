/*
 * Builds and drives the statistics window on top of RunDialog. The constructor lays out the source
 * frame, the time pickers, four quick window buttons, the read-only report text and the button
 * row, then sets captions and the status. A click on the statistics button copies the controls
 * into a StatisticsJob that the worker lambda and the done callback share. RunStatistics fills
 * that job on the worker thread, and OnStatisticsDone keeps the run, writes the report lines into
 * the text and shows the file's messages. report_ holds the 8-bit lines that the save button
 * writes, and double-clicks on the report reach Text1_DoubleClick through eventFilter, which
 * selects a braced time stamp and calls the viewer back.
 */
#include "kardo/export/widgets/statistik_form.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>
#include <ctime>

#include "foundation/texts.h"
#include "kardo/export/engine/statistics_report.h"

namespace kardo::export_widgets {

using namespace Qt::StringLiterals;
namespace engine = export_engine;
using foundation::Bilingual;

namespace {

// Serves both as the window title and as the title of every message box this window shows.
constexpr Bilingual kTitle{"Statistik", "Statistics"};
constexpr Bilingual kStatistikButton{"&Statistik", "St&atistics"};
constexpr Bilingual kSpeichernButton{"S&peichern ...", "Sa&ve ..."};
constexpr Bilingual kFromTip{"Beginn des Statistik-Zeitfensters (inklusive)",
                             "Begin of statistics time window (inclusive)"};
constexpr Bilingual kToTip{"Ende des Statistik-Zeitfensters (exklusive)",
                           "End of statistics time window (exclusive)"};
constexpr Bilingual kDayTip{"Tag auf ersten des Monats setzen (01)",
                            "Set day to first day in month (01)"};
constexpr Bilingual kTimeTip{"Reset hh:mm:ss auf 00:00:00", "Reset hh:mm:ss to 00:00:00"};
constexpr Bilingual kStatistikTip{
    "Statistik erzeugen - Auf in  { } eingeschlossene Zeitstempel doppelklicken, um Diagram zu "
    "zeigen",
    "Generate statistics - Double click on timestamps enclosed in { } to show diagram"};
constexpr Bilingual kSpeichernTip{"Speichern oder Anhängen der Statistik in/an eine Text-Datei",
                                  "Save or append statistics in/to a text file"};
constexpr Bilingual kSaveTitle{"Statistik speichern in Text-Datei", "Save Statistics in Text File"};
constexpr Bilingual kFileWord{"Datei ", "File "};
constexpr Bilingual kExistsOverwrite{" existiert bereits, überschreiben ?",
                                     " already exists, overwrite ?"};
constexpr Bilingual kAppendQuestion{"Text an Datei anhängen ?", "Append text to file ?"};
// The default report file name, taken in the active language, which FormLoad puts in the data
// folder.
constexpr Bilingual kStatisticsFile{"Statistik.txt", "Statistics.txt"};

// Captions of the quick buttons, the same in both languages.
constexpr const char* kModifyCaptions[] = {"&hms=0", "&dd=01", "+&7 D", "+1 &M"};
// Kept in step with kModifyCaptions, so button i applies change i. BuildControls and
// CommandModify_Click both count on exactly four entries in each array.
constexpr engine::WindowChange kModifyChanges[] = {
    engine::WindowChange::kMidnight, engine::WindowChange::kFirstOfMonth,
    engine::WindowChange::kPlusSevenDays, engine::WindowChange::kPlusOneMonth};

}  // namespace

// One run's input and output. It is held by a shared_ptr that both the worker lambda and the done
// lambda copy, so it outlives the click handler. The worker fills run and messages, and the done
// callback reads them only after the job has finished.
struct StatisticsJob {
  engine::StatisticsRequest request;
  // The local device time when the run was started, handed to RunStatistics.
  recorder::DeviceSeconds created = 0;
  engine::StatisticsRun run;
  std::vector<recorder::Message> messages;
};

StatistikForm::StatistikForm(foundation::AppSettings& settings, QWidget* parent)
    : RunDialog(settings, "StatistikForm", parent) {
  // BuildControls registers every caption before Apply(false) sets the German texts. FormLoad then
  // calls AdaptEnglish, which swaps in the English ones when English is active.
  BuildControls();
  captions_.Apply(false);
  FormLoad();
}

StatistikForm::~StatistikForm() = default;

void StatistikForm::BuildControls() {
  captions_.AddTitle(this, kTitle);
  auto* layout = new QVBoxLayout(this);
  QGridLayout* window = AddSourceAndWindow(layout);
  tool_tips_.AddToolTip(DTPickerVon, kFromTip);
  tool_tips_.AddToolTip(DTPickerBis, kToTip);
  auto* modify = new QHBoxLayout;
  // i is captured by value, so each button's lambda passes its own index from 0 to 3.
  for (int i = 0; i < 4; ++i) {
    auto*& button = CommandModify[static_cast<std::size_t>(i)];
    button = new QPushButton(QString::fromLatin1(kModifyCaptions[i]), this);
    button->setObjectName(u"CommandModify%1"_s.arg(i));
    modify->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, i] { CommandModify_Click(i); });
  }
  // Only the first two quick buttons get tool tips.
  tool_tips_.AddToolTip(CommandModify[0], kTimeTip);
  tool_tips_.AddToolTip(CommandModify[1], kDayTip);
  // The quick buttons go in row 2 beside the rows AddSourceAndWindow filled, and the factor check
  // box spans both columns of row 3.
  window->addLayout(modify, 2, 1);
  window->addWidget(CheckExportKnx, 3, 0, 1, 2);

  Text1 = new QPlainTextEdit(this);
  Text1->setObjectName(u"Text1"_s);
  Text1->setReadOnly(true);
  Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont courier(u"Courier"_s);
  courier.setStyleHint(QFont::TypeWriter);
  Text1->setFont(courier);
  Text1->setMinimumSize(460, 360);
  // Mouse events of a QPlainTextEdit arrive at its viewport, so the filter is installed there, and
  // eventFilter compares against the viewport.
  Text1->viewport()->installEventFilter(this);
  // Stretch factor 1 gives the report all spare height.
  layout->addWidget(Text1, 1);

  auto* buttons = new QHBoxLayout;
  StatistikButton = new QPushButton(this);
  StatistikButton->setObjectName(u"StatistikButton"_s);
  // The default button, so Enter starts the statistics.
  StatistikButton->setDefault(true);
  captions_.Add(StatistikButton, kStatistikButton);
  tool_tips_.AddToolTip(StatistikButton, kStatistikTip);
  SpeichernButton = new QPushButton(this);
  SpeichernButton->setObjectName(u"SpeichernButton"_s);
  captions_.Add(SpeichernButton, kSpeichernButton);
  tool_tips_.AddToolTip(SpeichernButton, kSpeichernTip);
  CancelButton = new QPushButton(this);
  CancelButton->setObjectName(u"CancelButton"_s);
  captions_.Add(CancelButton, text::kClose);
  buttons->addWidget(StatistikButton);
  buttons->addWidget(SpeichernButton);
  buttons->addStretch();
  buttons->addWidget(CancelButton);
  layout->addLayout(buttons);
  connect(StatistikButton, &QPushButton::clicked, this, &StatistikForm::StatistikButton_Click);
  connect(SpeichernButton, &QPushButton::clicked, this, &StatistikForm::SpeichernButton_Click);
  // Close goes through reject, which stops a running job first.
  connect(CancelButton, &QPushButton::clicked, this, &StatistikForm::reject);

  AddStatusBar(layout);
}

void StatistikForm::FormLoad() {
  AdaptEnglish();
  ToolTipFill();
  // Set only while empty, so the first load gives data folder plus file name, and a path chosen in
  // the save dialog is kept afterwards.
  if (statistics_path_.isEmpty()) statistics_path_ = settings_.data_path() + Text(kStatisticsFile);
  CreateStatistikFilePath();
  ShowStatus(Text(foundation::text::kReady));
}

void StatistikForm::StatistikInit(const ViewerLink& viewer) {
  // An empty viewer file keeps the current source path.
  if (!viewer.file.isEmpty()) source_path_ = viewer.file;
  CreateStatistikFilePath();
  DTPickerVon->setDateTime(ToDateTime(viewer.interval_start));
  DTPickerBis->setDateTime(ToDateTime(viewer.interval_end));
  CheckExportKnx->setChecked(viewer.apply_factors);
  // May be empty; Text1_DoubleClick checks it before calling.
  show_chart_at_ = viewer.show_chart_at;
}

void StatistikForm::CreateStatistikFilePath() {
  Frame_Source->Show(source_path_);
}

void StatistikForm::ZeigeAbbrechen(bool show) {
  StatistikButton->setText(show ? Text(foundation::text::kAbort) : Text(kStatistikButton));
}

void StatistikForm::StatistikApplyControls() {
  // Read only when a run starts, so ticking the box during a run does not change it.
  apply_factors_ = CheckExportKnx->isChecked();
}

void StatistikForm::TextClear() {
  Text1->clear();
}

void StatistikForm::TextLineAppend(const QString& line) {
  Text1->appendPlainText(line);
}

// The same format renders the report and parses stamps on double-click, so the separator and date
// layout that are searched match the printed ones.
engine::ReportFormat StatistikForm::Format() const {
  engine::ReportFormat format;
  format.english = settings_.language_english();
  format.decimal_separator = SystemDecimalSeparator();
  format.date_time_format = SystemDateTimeFormat(settings_).toLatin1().toStdString();
  return format;
}

void StatistikForm::ShowStatistik() {
  // With no successful run the report is empty, which makes Save beep. Lines are appended, so
  // callers clear the text first, as OnStatisticsDone does.
  report_ = has_run_ ? engine::ShowStatistik(run_, Format()) : std::vector<std::string>{};
  for (const std::string& line : report_)
    TextLineAppend(QString::fromLatin1(line));
  // Shows the report's head first.
  Text1->moveCursor(QTextCursor::Start);  // the report's head first
}

void StatistikForm::CommandModify_Click(int index) {
  // Keeps index inside kModifyChanges.
  if (index < 0 || index > 3) return;
  // Both picker times go in and both come back, so a change can move the end as well as the start.
  const engine::TimeWindow changed = engine::ChangeWindow(
      {ToDeviceSeconds(DTPickerVon->dateTime()), ToDeviceSeconds(DTPickerBis->dateTime())},
      kModifyChanges[index]);
  DTPickerVon->setDateTime(ToDateTime(changed.from));
  DTPickerBis->setDateTime(ToDateTime(changed.to));
  // Focus returns to the statistics button, so Enter runs with the changed window.
  StatistikButton->setFocus();
}

void StatistikForm::Text1_DoubleClick(int position) {
  const QTextBlock block = Text1->document()->findBlock(position);
  if (!block.isValid()) return;
  // The report was made from Latin-1 lines, one byte per character, so the byte offsets in found
  // map straight onto positions in the block.
  const auto found = engine::FindBracedTime(block.text().toLatin1().toStdString(), Format());
  if (!found) return;
  QTextCursor cursor(block);
  // Selects the braced stamp by anchoring at its start and extending to its end with KeepAnchor.
  cursor.setPosition(block.position() + static_cast<int>(found->begin));
  cursor.setPosition(block.position() + static_cast<int>(found->begin + found->length),
                     QTextCursor::KeepAnchor);
  Text1->setTextCursor(cursor);
  // The stamp is selected even when no time was parsed; the chart opens only when there is both a
  // time and a callback.
  if (found->time && show_chart_at_) show_chart_at_(*found->time);
}

bool StatistikForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Text1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    Text1_DoubleClick(Text1->cursorForPosition(mouse->position().toPoint()).position());
    // The event is consumed, so the edit's own word selection does not replace the selection just
    // made.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void StatistikForm::StatistikButton_Click() {
  // During a run this button is the cancel button, so a click only asks the job to stop; the done
  // callback still runs when the job returns.
  if (busy()) {
    job_.RequestStop();
    return;
  }
  StatistikApplyControls();
  const recorder::DeviceSeconds from = ToDeviceSeconds(DTPickerVon->dateTime());
  // EffectiveEnd may move the end. Writing it back into the picker keeps the shown window equal to
  // the one evaluated.
  const recorder::DeviceSeconds to =
      engine::EffectiveEnd(from, ToDeviceSeconds(DTPickerBis->dateTime()));
  DTPickerBis->setDateTime(ToDateTime(to));

  auto job = std::make_shared<StatisticsJob>();
  job->request.source = source_path_.toStdString();
  job->request.from = from;
  job->request.to = to;
  job->request.apply_factors = apply_factors_;
  job->request.english = settings_.language_english();
  job->created = recorder::LocalDeviceSeconds(std::time(nullptr));
  RunStarted();
  job_.Start(
      [job](const engine::ProgressFn& progress) {
        // Messages are collected on the worker thread and read only in the done callback, after
        // the job has ended.
        recorder::MessageThrottle messages(
            [&job](const recorder::Message& m) { job->messages.push_back(m); });
        job->run = engine::RunStatistics(job->request, job->created, progress, &messages);
      },
      [this, job] { OnStatisticsDone(*job); });
}

void StatistikForm::OnStatisticsDone(const StatisticsJob& job) {
  // The status bar and button are restored before the report is filled.
  RunEnded();
  TextClear();
  // A source error drops the previous run and report, so Save then has nothing to write.
  if (job.run.status == engine::StatisticsStatus::kSourceError) {
    has_run_ = false;
    report_.clear();
    ShowError(Text(foundation::text::kCannotRead) + QString::fromStdString(job.run.error), kTitle);
  } else {
    // Every other status, stopped runs included, keeps the run and shows its report.
    run_ = job.run;
    has_run_ = true;
    ShowStatus(Text(foundation::text::kReady) + u"   ("_s + QString::number(run_.records_read) +
               u' ' + Text(foundation::text::kLines) + u')');
    ShowStatistik();
  }
  // Shown after errors too.
  ShowFileMessages(job.messages);
  // Emitted after each run, failed or not.
  Q_EMIT StatisticsFinished();
}

void StatistikForm::SpeichernButton_Click() {
  if (report_.empty()) {
    settings_.host().Beep();
    return;
  }
  const QString chosen = settings_.FileDialog(Text(kSaveTitle), statistics_path_, u"txt"_s, true);
  if (chosen.isEmpty()) return;
  // Remembered even if the user then declines both overwrite and append.
  statistics_path_ = chosen;
  foundation::UiHost& host = settings_.host();
  auto mode = engine::SaveMode::kOverwrite;
  // For a file that exists, OK overwrites; otherwise Yes to the append question appends, and No
  // abandons the save.
  if (QFileInfo::exists(chosen)) {
    const foundation::Answer overwrite =
        host.ShowMessage(Text(kFileWord) + chosen + Text(kExistsOverwrite), Text(kTitle),
                         foundation::Buttons::kOkCancel, foundation::Icon::kQuestion);
    if (overwrite != foundation::Answer::kOk) {
      const foundation::Answer append =
          host.ShowMessage(Text(kAppendQuestion), Text(kTitle), foundation::Buttons::kYesNo,
                           foundation::Icon::kQuestion);
      if (append != foundation::Answer::kYes) return;
      mode = engine::SaveMode::kAppend;
    }
  }
  std::string error;
  // On failure SaveReport fills error, which is shown after the cannot-write text.
  if (!engine::SaveReport(chosen.toStdString(), report_, mode, &error)) {
    host.ShowMessage(Text(foundation::text::kCannotWrite) + QString::fromStdString(error),
                     Text(kTitle), foundation::Buttons::kOk, foundation::Icon::kExclamation);
  }
}

}  // namespace kardo::export_widgets
