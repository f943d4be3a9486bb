/*
 * Holds the parts shared by the run dialogs: UTC conversion between device seconds and QDateTime,
 * format defaults from the system, a table of bilingual captions, the source frame, a
 * worker-thread job and the RunDialog base. RunJob runs one work function on a std::thread,
 * throttles its progress to the GUI thread through queued calls, and numbers each start, so queued
 * calls from a stopped or replaced run are dropped. Subclasses call AddSourceAndWindow, then
 * AddStatusBar, before using ShowStatus, RunStarted or RunEnded, because those touch the status
 * and progress bars.
 */
#include "kardo/export/widgets/form_parts.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <chrono>

namespace kardo::export_widgets {

using namespace Qt::StringLiterals;

QDateTime ToDateTime(recorder::DeviceSeconds t) {
  const recorder::CivilTime c = recorder::ToCivil(t);
  // UTC on both sides means no local time zone or daylight shift enters the round trip.
  return QDateTime(QDate(c.year, c.month, c.day), QTime(c.hour, c.minute, c.second), Qt::UTC);
}

// Reads the fields as they stand and ignores the time spec; the pickers are UTC.
recorder::DeviceSeconds ToDeviceSeconds(const QDateTime& t) {
  const QDate d = t.date();
  const QTime time = t.time();
  return recorder::ToDeviceSeconds(
      {d.year(), d.month(), d.day(), time.hour(), time.minute(), time.second()});
}

QString SystemDateTimeFormat(const foundation::AppSettings& settings) {
  // The date formats hold Qt's letters (dd, MM, yyyy); the export's
  // placeholders read them in either case, users know them in lower case.
  return settings.date_formats().long_date_format.toLower() + u" hh:mm:ss"_s;
}

char SystemDecimalSeparator() {
  const QString point = QLocale::system().decimalPoint();
  // A single Latin-1 character is used as is; anything longer or beyond 0xFF falls back to '.'. A
  // locale with ',' gives ','.
  return point.size() == 1 && point[0].unicode() < 0x100 ? static_cast<char>(point[0].unicode())
                                                         : '.';
}

void CaptionTable::Add(QAbstractButton* button, foundation::Bilingual text) {
  // Widgets are held by raw pointer, so Apply may only run while they exist. Here they are
  // children of the dialog that owns the table.
  entries_.emplace_back([button](const QString& s) { button->setText(s); }, text);
}

void CaptionTable::Add(QLabel* label, foundation::Bilingual text) {
  entries_.emplace_back([label](const QString& s) { label->setText(s); }, text);
}

void CaptionTable::Add(QGroupBox* frame, foundation::Bilingual text) {
  entries_.emplace_back([frame](const QString& s) { frame->setTitle(s); }, text);
}

void CaptionTable::AddTitle(QWidget* window, foundation::Bilingual text) {
  entries_.emplace_back([window](const QString& s) { window->setWindowTitle(s); }, text);
}

void CaptionTable::AddToolTip(QWidget* widget, foundation::Bilingual text) {
  entries_.emplace_back([widget](const QString& s) { widget->setToolTip(s); }, text);
}

// May be called again at any time to switch the language; the entries are applied in the order
// they were added.
void CaptionTable::Apply(bool english) const {
  for (const auto& [set, text] : entries_)
    set(foundation::Pick(text, english));
}

QDateTimeEdit* MakeTimePicker(const foundation::AppSettings& settings, const char* name,
                              QWidget* parent) {
  auto* picker = new QDateTimeEdit(parent);
  picker->setObjectName(QString::fromLatin1(name));
  // Matches ToDateTime and ToDeviceSeconds, which both work in UTC.
  picker->setTimeSpec(Qt::UTC);
  picker->setCalendarPopup(true);
  // Keeps Qt's letters unchanged, unlike SystemDateTimeFormat, because the editor needs "MM" for
  // the month and "HH" for the 24-hour clock.
  picker->setDisplayFormat(settings.date_formats().long_date_format + u"   HH:mm:ss"_s);
  return picker;
}

SourceFrame::SourceFrame(CaptionTable& captions, QWidget* parent)
    : QGroupBox(parent),
      ExportFileButton(new QPushButton(this)),
      SourceEditButton(new QPushButton(this)),
      ExportSFile(new QLabel(this)),
      ExportSPath(new QLabel(this)) {
  setObjectName(u"Frame_Source"_s);
  ExportFileButton->setObjectName(u"ExportFileButton"_s);
  SourceEditButton->setObjectName(u"SourceEditButton"_s);
  ExportSFile->setObjectName(u"ExportSFile"_s);
  ExportSPath->setObjectName(u"ExportSPath"_s);
  auto* file_label = new QLabel(this);
  auto* path_label = new QLabel(this);
  // Registered in the dialog's caption table, so the frame follows language switches.
  captions.Add(this, text::kSource);
  captions.Add(ExportFileButton, text::kSourceButton);
  captions.Add(SourceEditButton, text::kSourceEdit);
  captions.Add(file_label, text::kFileLabel);
  captions.Add(path_label, text::kPathLabel);
  ExportSPath->setWordWrap(true);

  auto* grid = new QGridLayout(this);
  grid->addWidget(ExportFileButton, 0, 0);
  grid->addWidget(SourceEditButton, 1, 0);
  grid->addWidget(file_label, 0, 1);
  grid->addWidget(ExportSFile, 0, 2);
  grid->addWidget(path_label, 1, 1);
  grid->addWidget(ExportSPath, 1, 2);
  grid->setColumnStretch(2, 1);
}

void SourceFrame::Show(const QString& path) {
  ExportSFile->setText(QFileInfo(path).fileName());
  ExportSPath->setText(FolderOf(path));
}

QString FolderOf(const QString& path) {
  const QString folder = QFileInfo(path).absolutePath();
  // Root paths already end in "/". For example, "C:/data/x.csv" gives "C:/data/".
  return folder.endsWith(u'/') ? folder : folder + u'/';
}

RunJob::~RunJob() {
  // The worker thread never outlives the object that its queued calls target.
  StopAndWait();
}

void RunJob::Start(std::function<void(const export_engine::ProgressFn&)> work,
                   std::function<void()> done) {
  // Any earlier run is stopped and joined first, which also retires its generation.
  StopAndWait();
  stop_ = false;
  running_ = true;
  // Every queued call carries this number. A later Start or StopAndWait changes generation_, and
  // the stale calls then do nothing.
  const quint64 generation = ++generation_;
  worker_ = std::thread([this, generation, work = std::move(work), done = std::move(done)] {
    using Clock = std::chrono::steady_clock;
    constexpr auto kEvery = std::chrono::milliseconds(100);
    // A default time point lies at the clock's epoch, so the first call is posted at once.
    Clock::time_point last{};
    const export_engine::ProgressFn progress = [&](const export_engine::Progress& p) {
      // After a stop request, the callback returns false and posts nothing more.
      if (stop_) return false;
      const auto now = Clock::now();
      // Posts at most one update per 100 ms. For example, 1000 calls spread over one second give
      // about 10 posts.
      if (now - last >= kEvery) {
        last = now;
        QMetaObject::invokeMethod(
            this,
            [this, generation, p] {
              if (generation == generation_) Q_EMIT Progress(p.fraction, p.time);
            },
            Qt::QueuedConnection);
      }
      return true;
    };
    work(progress);
    // Posting this is the worker's last act, so the join on the GUI thread waits at most for the
    // thread to exit. running_ is cleared before done, so done may start a new job.
    QMetaObject::invokeMethod(
        this,
        [this, generation, done] {
          // A stale run has already been joined by StopAndWait, and its done must not run.
          if (generation != generation_) return;
          worker_.join();
          running_ = false;
          done();
        },
        Qt::QueuedConnection);
  });
}

void RunJob::StopAndWait() {
  // Nothing to do when no thread was started or it has already been joined.
  if (!worker_.joinable()) return;
  stop_ = true;
  // Blocks the calling (GUI) thread until the work sees stop_ and returns.
  worker_.join();
  running_ = false;
  // Invalidates any progress or done call still queued, so done never runs for a stopped job.
  ++generation_;
}

RunDialog::RunDialog(foundation::AppSettings& settings, const char* name, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      source_path_(settings.data_path() + u"Kardo-TestData.kdt"_s) {
  setObjectName(QString::fromLatin1(name));
  connect(&job_, &RunJob::Progress, this, [this](double fraction, qint64 time) {
    // The fraction is scaled to the bar's 0..1000 range; for example, 0.25 gives 250.
    progress_->setValue(static_cast<int>(fraction * 1000));
    ShowStatus(QString::fromLatin1(recorder::FormatRecordTimeStamp(time)) + u" ("_s +
               Text(foundation::text::kReading) + u')');
  });
}

void RunDialog::AdaptEnglish() {
  if (settings_.language_english()) captions_.Apply(true);
  // English is switched on only here, because the constructor already applied German. The
  // Export/abort caption is also refreshed for the current run state.
  ZeigeAbbrechen(busy());
}

void RunDialog::ToolTipFill() {
  tool_tips_.Apply(settings_.language_english());
}

// Returns the picker grid so a subclass can add CheckExportKnx there. The checkbox is created here
// but not placed.
QGridLayout* RunDialog::AddSourceAndWindow(QBoxLayout* layout) {
  Frame_Source = new SourceFrame(captions_, this);
  layout->addWidget(Frame_Source);
  connect(Frame_Source->ExportFileButton, &QPushButton::clicked, this,
          &RunDialog::ExportFileButton_Click);
  connect(Frame_Source->SourceEditButton, &QPushButton::clicked, this,
          [this] { EditFile(source_path_); });

  auto* grid = new QGridLayout;
  DTPickerVon = MakeTimePicker(settings_, "DTPickerVon", this);
  DTPickerBis = MakeTimePicker(settings_, "DTPickerBis", this);
  auto* from_label = new QLabel(this);
  auto* to_label = new QLabel(this);
  from_label->setBuddy(DTPickerVon);
  to_label->setBuddy(DTPickerBis);
  captions_.Add(from_label, text::kFrom);
  captions_.Add(to_label, text::kTo);
  grid->addWidget(from_label, 0, 0);
  grid->addWidget(DTPickerVon, 0, 1);
  grid->addWidget(to_label, 1, 0);
  grid->addWidget(DTPickerBis, 1, 1);
  grid->setColumnStretch(1, 1);
  CheckExportKnx = new QCheckBox(this);
  CheckExportKnx->setObjectName(u"CheckExportKnx"_s);
  captions_.Add(CheckExportKnx, text::kApplyFactors);
  layout->addLayout(grid);
  return grid;
}

void RunDialog::AddStatusBar(QBoxLayout* layout) {
  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName(u"StatusBar"_s);
  StatusBar->setSizeGripEnabled(false);
  progress_ = new QProgressBar(StatusBar);
  progress_->setRange(0, 1000);
  progress_->setTextVisible(false);
  progress_->setMaximumWidth(160);
  // Hidden until RunStarted.
  progress_->hide();
  StatusBar->addPermanentWidget(progress_);
  layout->addWidget(StatusBar);
}

void RunDialog::ShowStatus(const QString& text) {
  StatusBar->showMessage(text);
}

void RunDialog::RunStarted() {
  ZeigeAbbrechen(true);
  progress_->setValue(0);
  progress_->show();
  ShowStatus(Text(foundation::text::kSearching) + u"..."_s);
}

void RunDialog::RunEnded() {
  progress_->hide();
  ZeigeAbbrechen(false);
}

void RunDialog::ShowFileMessages(const std::vector<recorder::Message>& messages) {
  const bool english = settings_.language_english();
  // One message box per message, in the order the run produced them.
  for (const recorder::Message& m : messages) {
    settings_.host().ShowMessage(QString::fromLatin1(recorder::MessageText(m.kind, english)) +
                                     u"\n\n"_s + QString::fromStdString(m.detail),
                                 QString::fromLatin1(recorder::MessageTitle(m.kind, english)),
                                 foundation::Buttons::kOk, foundation::Icon::kExclamation);
  }
}

void RunDialog::ShowError(const QString& text, foundation::Bilingual title) {
  ShowStatus(Text(foundation::text::kError));
  settings_.host().ShowMessage(text, Text(title), foundation::Buttons::kOk,
                               foundation::Icon::kExclamation);
}

void RunDialog::EditFile(const QString& path) {
  if (QFileInfo::exists(path)) {
    settings_.OpenInEditor(path);
  } else {
    settings_.host().Beep();
  }
}

void RunDialog::ExportFileButton_Click() {
  // Cancelling the file dialog keeps the current source. Otherwise SourceChosen lets the subclass
  // reread it.
  const QString chosen =
      settings_.FileDialog(Text(text::kSelectSource), source_path_, u"txtkdt"_s, false);
  if (chosen.isEmpty()) return;
  source_path_ = chosen;
  Frame_Source->Show(source_path_);
  SourceChosen();
}

void RunDialog::reject() {
  // Because StopAndWait retires the generation, the job's done callback will not run. The run's UI
  // state is therefore reset here when the bar shows that a run was active.
  job_.StopAndWait();
  if (progress_->isVisible()) {
    RunEnded();
    ShowStatus(Text(foundation::text::kAborted));
  }
  QDialog::reject();
}

}  // namespace kardo::export_widgets
