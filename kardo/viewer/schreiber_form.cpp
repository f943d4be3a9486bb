/*
 * The chart window, which wires controls, menus and status panels to the navigation arithmetic,
 * the background DrawRunner, measure bars, zoom state, the online session and the file watch.
 * Every drawing goes through DrawDiagram, which evaluates the combo, clears the bars and starts
 * the runner. OnDrawFinished either starts a pending repeat, jumps to the file's end, or shows the
 * result and keeps it in last_result_, which readings, jumps and scaling use afterwards. Flags
 * such as opened_, follows_end_, quiet_draw_ and repeat_pending_ carry intent from one drawing to
 * the next.
 */
#include "kardo/viewer/schreiber_form.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "commlink/widgets/connection_dialog_widgets.h"
#include "foundation/collector_channel.h"
#include "foundation/kardo_settings.h"
#include "foundation/paths.h"
#include "kardo/viewer/chart_show.h"
#include "kardo/viewer/navigation/navigation.h"
#include "kardo/viewer/schreiber_setup.h"
#include "kardo/viewer/window_state.h"

namespace kardo::viewer {
namespace {

using namespace Qt::StringLiterals;
namespace nav = navigation;
using recorder::DeviceSeconds;

// The picker shows device local time as it is: no time zone, no daylight
// saving shift.
QDateTime ToDateTime(DeviceSeconds s) {
  // The civil fields are placed into a UTC QDateTime, so that Qt applies no zone or daylight
  // shift. The picker's time spec is UTC to match.
  const recorder::CivilTime c = recorder::ToCivil(s);
  return QDateTime(QDate(c.year, c.month, c.day), QTime(c.hour, c.minute, c.second), Qt::UTC);
}

// The picker's fields are read back as they are, so a round trip through ToDateTime returns the
// same seconds.
DeviceSeconds FromDateTime(const QDateTime& t) {
  const QDate d = t.date();
  const QTime time = t.time();
  return recorder::ToDeviceSeconds(
      {d.year(), d.month(), d.day(), time.hour(), time.minute(), time.second()});
}

DeviceSeconds Now() {
  // currentDateTime gives local wall-clock fields, which are taken as device local time.
  return FromDateTime(QDateTime::currentDateTime());
}

QString Latin1(std::string_view text) {
  // Engine and measure texts are 8-bit Latin-1, so they are widened byte by byte rather than
  // decoded as UTF-8.
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The refresh button's colours: light yellow while the chart no longer
// matches the controls.
const QString kPendingStyle = u"background-color: #FFFFC0"_s;

// How long "Start Collector + Update" keeps trying to reach a Collector it
// has just started.
constexpr int kCollectorStartTries = 20;
// 20 tries at 250 ms each cover about five seconds.
constexpr int kCollectorStartRetryMs = 250;

}  // namespace

SchreiberForm::SchreiberForm(foundation::AppSettings& settings, const QString& command_line,
                             foundation::UiHost* host, QWidget* parent,
                             foundation::ECL_Modul::ServerFactory server_factory,
                             foundation::ECL_Modul::DialogFactory dialog_factory)
    : QMainWindow(parent),
      settings_(settings),
      widget_host_(this),
      log_(settings),
      ecl_(settings, log_),
      online_(settings, ecl_),
      recording_(settings, log_, ecl_),
      command_line_(command_line) {
  setObjectName(u"SchreiberForm"_s);
  // The host is set before any other step, so messages raised during FormLoad already reach it.
  // Without a given host, the window's own widget host is used.
  settings_.set_host(host ? host : &widget_host_);
  if (server_factory) ecl_.set_server_factory(std::move(server_factory));
  if (!dialog_factory) {
    // The default factory builds the widget connection dialog with the settings folder and
    // language. A factory passed in replaces it.
    dialog_factory = [this]() -> std::unique_ptr<commlink::ConnectionDialog> {
      return std::make_unique<commlink::widgets::WidgetConnectionDialog>(
          settings_.store().folder(), settings_.language_english());
    };
  }
  ecl_.set_dialog_factory(std::move(dialog_factory));
  connect(&watch_, &online::FileWatch::Changed, this, [this] {
    // A change reported while a drawing runs is skipped; the next timer tick checks the file
    // again.
    if (!runner_.busy()) CheckFileUpdate();
  });
  BuildControls();
  BuildMenus();
  BuildStatusBar();
  connect(&runner_, &DrawRunner::Finished, this, &SchreiberForm::OnDrawFinished);
  connect(&runner_, &DrawRunner::StatusChanged, this, [this](engine::DrawStatus status) {
    ShowStatus(Latin1(engine::StatusText(status, settings_.language_english())));
  });
  connect(&runner_, &DrawRunner::Progress, this, [this](double fraction) {
    progress_->setVisible(true);
    // The fraction 0..1 maps onto the bar's range 0..1000, which BuildStatusBar sets.
    progress_->setValue(static_cast<int>(fraction * 1000));
  });
  // The filter is application-wide and is removed again in the destructor.
  qApp->installEventFilter(this);
  // FormLoad runs last, because it uses the controls, menus and panels built above.
  FormLoad();
}

SchreiberForm::~SchreiberForm() {
  qApp->removeEventFilter(this);
  // settings_ comes from outside the window, so its pointer to this window's host is dropped here.
  settings_.set_host(nullptr);
}

QString SchreiberForm::Text(const char* german, const char* english) const {
  return foundation::Pick({german, english}, settings_.language_english());
}

QAction* SchreiberForm::Action(const QString& name) const {
  // Unknown names give nullptr. Callers dereference the result, so the names must match those
  // registered by AddAction and the menu helper.
  return actions_.value(name, nullptr);
}

// ---------------------------------------------------------------- controls

void SchreiberForm::BuildControls() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(4, 4, 4, 0);
  auto* strip = new QHBoxLayout;
  layout->addLayout(strip);

  RefreshCmd = new QPushButton(central);
  RefreshCmd->setObjectName(u"RefreshCmd"_s);
  // The button fills its background, so that the pending style's colour shows.
  RefreshCmd->setAutoFillBackground(true);
  connect(RefreshCmd, &QPushButton::clicked, this, &SchreiberForm::RefreshCmd_Click);
  strip->addWidget(RefreshCmd);

  const auto nav_button = [&](const QString& name, const QString& text) {
    auto* button = new QPushButton(text, central);
    button->setObjectName(name);
    button->setFixedWidth(34);
    strip->addWidget(button);
    return button;
  };
  DateTopCmd[0] = nav_button(u"DateTopCmd0"_s, u"|<"_s);
  DatePlusCmd[0] = nav_button(u"DatePlusCmd0"_s, u"<"_s);
  DTPicker = new QDateTimeEdit(central);
  DTPicker->setObjectName(u"DTPicker"_s);
  // UTC, matching ToDateTime, so that the picker shifts no time.
  DTPicker->setTimeSpec(Qt::UTC);
  DTPicker->setCalendarPopup(true);
  strip->addWidget(DTPicker);
  DatePlusCmd[1] = nav_button(u"DatePlusCmd1"_s, u">"_s);
  DateTopCmd[1] = nav_button(u"DateTopCmd1"_s, u">|"_s);
  for (int i = 0; i < 2; ++i) {
    connect(DatePlusCmd[i], &QPushButton::clicked, this, [this, i] { DatePlusCmd_Click(i); });
    connect(DateTopCmd[i], &QPushButton::clicked, this, [this, i] { DateTopCmd_Click(i); });
  }
  // Changing the start only marks the refresh as pending, in yellow. Drawing waits for the button,
  // Enter or F2.
  connect(DTPicker, &QDateTimeEdit::dateTimeChanged, this, [this] { RefreshRequest(); });

  IntervalCombo = new QComboBox(central);
  IntervalCombo->setObjectName(u"IntervalCombo"_s);
  IntervalCombo->setEditable(true);
  // Typed periods are not added as new entries.
  IntervalCombo->setInsertPolicy(QComboBox::NoInsert);
  IntervalCombo->setMinimumWidth(90);
  strip->addWidget(IntervalCombo);
  HourLabel = new QLabel(u"h"_s, central);
  HourLabel->setObjectName(u"HourLabel"_s);
  HourLabel->hide();
  strip->addWidget(HourLabel);
  // Every edit marks a refresh as pending. The "h" label shows while the text is a bare number.
  connect(IntervalCombo, &QComboBox::editTextChanged, this, [this](const QString& text) {
    RefreshRequest();
    HourLabel->setVisible(nav::NeedsHourLabel(text.toLower().toStdString()));
  });
  connect(IntervalCombo, &QComboBox::activated, this, [this] { RefreshRequest(); });
  // Return evaluates the text and draws. Losing focus only evaluates it, in eventFilter.
  connect(IntervalCombo->lineEdit(), &QLineEdit::returnPressed, this, [this] {
    IntervalCombo_Eval();
    DrawDiagram();
  });
  IntervalCombo->lineEdit()->installEventFilter(this);

  auto* frame = new QWidget(central);
  frame->setObjectName(u"SubsetCheckFrame"_s);
  auto* frame_layout = new QHBoxLayout(frame);
  frame_layout->setContentsMargins(8, 0, 8, 0);
  for (int i = 0; i < 4; ++i) {
    SubsetCheck[i] = new QCheckBox(QString::number(i + 1), frame);
    SubsetCheck[i]->setObjectName(u"SubsetCheck%1"_s.arg(i));
    frame_layout->addWidget(SubsetCheck[i]);
    connect(SubsetCheck[i], &QCheckBox::toggled, this, [this] {
      // The quick checks only hide or show subsets of the current drawing, with no redraw.
      // ShownCurves gives four flags, which are cut down to the chart's subset count.
      if (!last_result_) return;
      const std::array<bool, 4> shown = engine::ShownCurves(QuickChecks(), Pesgo1->SubsetCount());
      Pesgo1->SetShownSubsets(
          std::vector<bool>(shown.begin(), shown.begin() + Pesgo1->SubsetCount()));
    });
  }
  strip->addWidget(frame);
  strip->addStretch(1);
  PE_Command_UndoZoom = new QPushButton(central);
  PE_Command_UndoZoom->setObjectName(u"PE_Command_UndoZoom"_s);
  PE_Command_ZoomOut = new QPushButton(central);
  PE_Command_ZoomOut->setObjectName(u"PE_Command_ZoomOut"_s);
  strip->addWidget(PE_Command_UndoZoom);
  strip->addWidget(PE_Command_ZoomOut);

  Pesgo1 = new chart::ChartWidget(central);
  Pesgo1->setObjectName(u"Pesgo1"_s);
  layout->addWidget(Pesgo1, 1);
  connect(Pesgo1, &chart::ChartWidget::ContextMenuRequested, this, &SchreiberForm::CustomMenu);
  connect(Pesgo1, &chart::ChartWidget::MouseMoved, this, [this](double x) {
    // The live readout of the point under the mouse.
    if (!last_result_) return;
    ShowMeasures(measure::GetMeasureString(
        measure::ReadAt(*last_result_, recorder::SecondsFromDateValue(x)), MeasureStyle()));
  });
  // A click adds a new bar (index -1) at the clicked time.
  connect(Pesgo1, &chart::ChartWidget::Clicked, this,
          [this](double x) { InsertMeasureBar(x, -1); });
  connect(Pesgo1, &chart::ChartWidget::ZoomFinished, this,
          [this](double x_min, double x_max, double y_min, double y_max, bool box, int subset) {
            zoom_.ZoomIn({box, x_min, x_max, y_min, y_max, subset});
          });
  connect(Pesgo1, &chart::ChartWidget::ZoomUndone, this, [this] { zoom_.Reset(); });
  connect(Pesgo1, &chart::ChartWidget::KeyPressed, this,
          [this](int key, Qt::KeyboardModifiers modifiers) {
            // O or U zoom out unless Ctrl or Alt is held; Shift is allowed.
            if ((key == Qt::Key_O || key == Qt::Key_U) &&
                !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
              ZoomOut();
            }
          });
  connect(Pesgo1, &chart::ChartWidget::YAxisLabelClicked, this, &SchreiberForm::YAxisLabel);
  setCentralWidget(central);

  // The caption is recomputed twice a second, which picks up online state and file changes.
  ResizeTimer = new QTimer(this);
  ResizeTimer->setInterval(500);
  connect(ResizeTimer, &QTimer::timeout, this, &SchreiberForm::UpdateCaption);
  ResizeTimer->start();
  // The one-second tick for keep-alive, device reads and file checks.
  ServerAliveTimer = new QTimer(this);
  ServerAliveTimer->setObjectName(u"ServerAliveTimer"_s);
  ServerAliveTimer->setInterval(1000);
  connect(ServerAliveTimer, &QTimer::timeout, this, &SchreiberForm::ServerAliveTimer_Timer);
  ServerAliveTimer->start();
}

void SchreiberForm::BuildStatusBar() {
  // Panels 1..14; 3 to 8 show the readings of issue-free files and are
  // hidden until there is something to show.
  const char* names[] = {"pan_Status", "pan_Date",       "pan_U",      "pan_I",   "pan_SWLabel",
                         "pan_SW",     "pan_StufeLabel", "pan_Stufe",  "pan_P",   "pan_Density",
                         "pan_Curve4", "pan_Difference", "pan_Mevana", "pan_Zoom"};
  for (int i = 0; i < 14; ++i) {
    panels_[i] = new QLabel(this);
    panels_[i]->setObjectName(QString::fromLatin1(names[i]));
    panels_[i]->setContentsMargins(4, 0, 4, 0);
    if (i == 0) {
      // The status panel takes the stretch; the others sit at the right as permanent widgets.
      statusBar()->addWidget(panels_[i], 1);
    } else {
      statusBar()->addPermanentWidget(panels_[i]);
    }
  }
  // Placeholder texts for date and set point, until a reading replaces them.
  panels_[1]->setText(u"00.00.00 00:00:00"_s);
  panels_[5]->setText(u"100 V +/-2V (2%)"_s);
  // The fourth curve and the difference panels stay hidden until ShowMeasures and ShowMeasureLines
  // show them.
  panels_[10]->hide();
  panels_[11]->hide();
  panels_[12]->setText(u"Mevana"_s);
  panels_[13]->setText(u"XZ"_s);
  for (int i = 2; i < 8; ++i)
    panels_[i]->hide();
  progress_ = new QProgressBar(this);
  progress_->setObjectName(u"DrawProgress"_s);
  progress_->setRange(0, 1000);
  progress_->setMaximumWidth(160);
  progress_->hide();
  statusBar()->addPermanentWidget(progress_);
}

// ------------------------------------------------------------------- menus

QAction* SchreiberForm::AddAction(QMenu* menu, const char* name, const char* german,
                                  const char* english, const QKeySequence& shortcut) {
  // The German caption is the initial text. captions_ keeps both languages so that AdaptEnglish
  // can switch them, and actions_ makes the action findable by object name.
  auto* action = new QAction(QString::fromUtf8(german), this);
  action->setObjectName(QString::fromLatin1(name));
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  captions_.insert(action, {QString::fromUtf8(german), QString::fromUtf8(english)});
  actions_.insert(action->objectName(), action);
  // A null menu is allowed for actions that are only looked up by name.
  if (menu) menu->addAction(action);
  return action;
}

void SchreiberForm::BuildMenus() {
  QMenuBar* bar = menuBar();
  const auto menu = [this, bar](QMenu* parent_menu, QMenuBar* parent_bar, const char* name,
                                const char* german, const char* english) {
    // The menu's own action is registered in actions_, so its state can be reached by name too. A
    // menu is placed either in a parent menu or on the bar.
    auto* m = new QMenu(QString::fromUtf8(german), this);
    m->setObjectName(QString::fromLatin1(name));
    captions_.insert(m, {QString::fromUtf8(german), QString::fromUtf8(english)});
    actions_.insert(m->objectName(), m->menuAction());
    if (parent_menu) parent_menu->addMenu(m);
    if (parent_bar) bar->addMenu(m);
    return m;
  };
  // The handler may be a member pointer or a lambda; the action is returned for chaining.
  const auto on = [this](QAction* action, auto handler) {
    connect(action, &QAction::triggered, this, handler);
    return action;
  };

  // File.
  QMenu* datei = menu(nullptr, bar, "M_Datei", "&Datei", "&File");
  on(AddAction(datei, "M_Datei_Oeffnen", "Ö&ffnen ...", "&Open ...", Qt::Key_F3), [this] {
    // The dialog starts at the open file, or else at the last file from the settings.
    const QString file = settings_.FileDialog(Text("Kardo-Datei öffnen", "Open Kardo File"),
                                              current_file_.isEmpty() ? last_file_ : current_file_,
                                              u"txtkdt"_s, false);
    if (!file.isEmpty()) OpenFile(file);
  });
  // This option has no handler: CheckFileUpdate reads its checked state on every tick.
  AddAction(datei, "M_Datei_MitRefresh", "mit &Refresh bei Datei-Update", "with &Refresh On Update")
      ->setCheckable(true);
  datei->addSeparator();
  QAction* online =
      AddAction(datei, "M_Datei_Online", "&Online", "Onl&ine", QKeySequence(Qt::CTRL | Qt::Key_F3));
  online->setCheckable(true);
  on(online, &SchreiberForm::M_Datei_Online_Click);
  on(AddAction(datei, "M_Datei_GeraeteAuswahl", "&Geräte-Auswahl ...", "De&vice Selection ...",
               QKeySequence(Qt::CTRL | Qt::Key_A)),
     &SchreiberForm::M_Datei_GeraeteAuswahl_Click);
  on(AddAction(datei, "M_Datei_VerbindungslisteEditieren", "Verbindungs-&Liste editieren ...",
               "Edit Connection &List ..."),
     [this] { ecl_.EditConnectionList(); });
  datei->addSeparator();
  on(AddAction(datei, "M_Datei_DataExport", "Daten Ex&port ...", "D&ata-Export ...", Qt::Key_F5),
     &SchreiberForm::ShowDataExport);
  on(AddAction(datei, "M_Datei_ChartExport", "&Chart Export ...", "&Chart-Export ..."),
     [this] { Pesgo1->ShowExportDialog(settings_.language_english()); });
  on(AddAction(datei, "M_Datei_Statistik", "&Statistik ...", "&Statistics ...", Qt::Key_F6),
     &SchreiberForm::ShowStatistics);
  on(AddAction(datei, "M_Datei_Drucken", "&Drucken ...", "&Print ...",
               QKeySequence(Qt::CTRL | Qt::Key_P)),
     [this] { Pesgo1->ShowPrintDialog(settings_.language_english()); });
  datei->addSeparator();
  // The entries are filled in from the settings each time the menu opens.
  work_files_menu_ = datei;
  for (int i = 1; i <= kWorkFileCount; ++i) {
    const QByteArray name = "M_Datei_WorkFiles" + QByteArray::number(i);
    QAction* entry = AddAction(datei, name.constData(), "", "");
    // Without a caption entry, AdaptEnglish leaves the file name text alone.
    captions_.remove(entry);  // the caption is the file name
    on(entry, [this, entry] {
      const QString file = entry->data().toString();
      if (!file.isEmpty()) OpenFile(file);
    });
  }
  datei->addSeparator();
  on(AddAction(datei, "M_Datei_Beenden", "&Beenden", "E&xit", Qt::Key_F12), &QWidget::close);
  connect(datei, &QMenu::aboutToShow, this, [this] {
    // Opening a file is disabled while online, because the shown file is then the device
    // recording.
    Action(u"M_Datei_Oeffnen"_s)->setEnabled(!online_.online());
    Action(u"M_Datei_GeraeteAuswahl"_s)->setEnabled(online_.online() && online_.connected());
    FillWorkFiles();
  });

  // Edit.
  QMenu* bearbeiten = menu(nullptr, bar, "M_Bearbeiten", "&Bearbeiten", "&Edit");
  on(AddAction(bearbeiten, "M_Bearbeiten_ChartKopieren", "&Chart kopieren", "&Copy Chart",
               QKeySequence(Qt::CTRL | Qt::Key_C)),
     [this] {
       // The stored option is clamped into the three clip formats 0..2.
       const int format = foundation::ReadOption(settings_.store(), foundation::kOptionClipAsJpg);
       Pesgo1->CopyToClipboard(static_cast<chart::ClipFormat>(std::clamp(format, 0, 2)));
     });
  bearbeiten->addSeparator();
  const std::array<std::pair<const char*, const char*>, 4> readings{{
      {"&Messungen kopieren", "Copy &Readings"},
      {"&Letzte Messung entfernen", "Re&move Last Reading"},
      {"&Alle Messungen entfernen", "Remove &All Readings"},
      {"M&odifizieren der letzten Messung ...", "&Modify Last Reading ..."},
  }};
  // These are in the same order as the captions above; the actions are named
  // M_Bearbeiten_Messungen0..3.
  const std::array<void (SchreiberForm::*)(), 4> reading_commands{
      &SchreiberForm::CopyReadings, &SchreiberForm::RemoveLastMeasure,
      &SchreiberForm::RemoveMeasure, &SchreiberForm::ModifyLastMeasure};
  for (int i = 0; i < 4; ++i) {
    const QByteArray name = "M_Bearbeiten_Messungen" + QByteArray::number(i);
    on(AddAction(bearbeiten, name.constData(), readings[i].first, readings[i].second),
       reading_commands[static_cast<std::size_t>(i)]);
  }
  bearbeiten->addSeparator();
  on(AddAction(bearbeiten, "M_Bearbeiten_DateiEditieren", "Aktuelle Kardo-Datei &editieren",
               "&Edit Current Kardo File", QKeySequence(Qt::CTRL | Qt::Key_E)),
     [this] {
       if (QFileInfo::exists(current_file_)) {
         settings_.OpenInEditor(current_file_);
       } else {
         host().Beep();
       }
     });
  bearbeiten->addSeparator();
  on(AddAction(bearbeiten, "M_Bearbeiten_Setup", "&Quick Setup ...", "&Quick Setup ...",
               Qt::Key_F11),
     &SchreiberForm::ShowSetup);
  on(AddAction(bearbeiten, "M_Bearbeiten_ChartEigenschaften", "Chart &Setup ...",
               "Chart &Setup ...", QKeySequence(Qt::CTRL | Qt::Key_F11)),
     [this] { Pesgo1->ShowCustomizeDialog(settings_.language_english()); });
  connect(bearbeiten, &QMenu::aboutToShow, this, [this] {
    for (int i = 0; i < 4; ++i)
      Action(u"M_Bearbeiten_Messungen%1"_s.arg(i))->setEnabled(bars_.count() > 0);
    Action(u"M_Bearbeiten_DateiEditieren"_s)
        ->setEnabled(QFileInfo::exists(current_file_) && !online_.online());
  });

  // View.
  QMenu* ansicht = menu(nullptr, bar, "M_Ansicht", "&Ansicht", "&View");
  const char* dia[] = {"U+I+phi", "U+I",     "U+I+phi", "U+I + cos(phi)",
                       "U+I + P", "U+I + Q", "U+I + S", "U+I + P + TapPos"};
  // Each diagram entry redraws. They are enabled only for regulator files, in aboutToShow.
  for (int i = 0; i < 8; ++i) {
    const QByteArray name = "M_Ansicht_Dia" + QByteArray::number(i);
    const QByteArray german = QByteArray("Diagramm  ") + dia[i];
    const QByteArray english = QByteArray("Diagram  ") + dia[i];
    QAction* entry = AddAction(ansicht, name.constData(), german.constData(), english.constData());
    on(entry, &SchreiberForm::DrawDiagram);
  }
  ansicht->addSeparator();
  on(AddAction(ansicht, "M_Ansicht_Kurvenauswahl", "&Kurven-Auswahl ...", "&Curve Selection ...",
               QKeySequence(Qt::CTRL | Qt::Key_K)),
     &SchreiberForm::ShowSetup);
  QAction* stacked =
      AddAction(ansicht, "M_Ansicht_Uebereinander", "Über&einander darstellen", "Tile &Vertically");
  stacked->setCheckable(true);
  // Stacked curves are the initial layout.
  stacked->setChecked(true);
  on(stacked, &SchreiberForm::ApplyLayout);
  QAction* compress = AddAction(ansicht, "M_Ansicht_Verdichten", "Ver&dichten ab 24h / 14Tagen(NK)",
                                "Co&mpress from 24h / 14days(NK) on");
  compress->setCheckable(true);
  compress->setChecked(true);
  // Compression and the factors change the drawing's input, so they redraw through
  // DrawDiagramRepeat, which overtakes a drawing already running.
  on(compress, &SchreiberForm::DrawDiagramRepeat);
  ansicht->addSeparator();
  QMenu* start =
      menu(ansicht, nullptr, "M_Ansicht_IntervallStart", "Intervall-&Start", "Interval &Start");
  const std::array<std::pair<const char*, const char*>, 4> start_items{{
      {"Intervall-&Startzeit ...", "Interval &Start Time ..."},
      {"hh:00:00", "hh:00:00"},
      {"00:00:00", "00:00:00"},
      {"Har&monisieren von Start+Dauer", "Harmoni&ze Start+Period"},
  }};
  for (int i = 0; i < 4; ++i) {
    const QByteArray name = "M_Ansicht_IntervallStartZeit" + QByteArray::number(i);
    // Entries 0..3 map directly onto the cases of StartTimeCommand.
    on(AddAction(start, name.constData(), start_items[i].first, start_items[i].second),
       [this, i] { StartTimeCommand(i); });
  }
  on(AddAction(ansicht, "M_Ansicht_Intervall", "&Intervall-Dauer ...", "&Interval Period ...",
               QKeySequence(Qt::CTRL | Qt::Key_I)),
     [this] { IntervalCombo->setFocus(); });
  ansicht->addSeparator();
  QAction* box_zoom = AddAction(ansicht, "M_Ansicht_BoxZoom", "&Box Zoom", "&Box Zoom",
                                QKeySequence(Qt::CTRL | Qt::Key_B));
  box_zoom->setCheckable(true);
  on(box_zoom, [this, box_zoom] {
    // The panel text follows the zoom style: "BZ" for box zoom, "XZ" for x only.
    Pesgo1->SetZoomStyle(box_zoom->isChecked() ? chart::ZoomStyle::kBox : chart::ZoomStyle::kXOnly);
    panels_[13]->setText(box_zoom->isChecked() ? u"BZ"_s : u"XZ"_s);
  });
  on(AddAction(ansicht, "M_Ansicht_UndoZoom", "Undo &Zoom", "Undo &Zoom"),
     &SchreiberForm::UndoZoom);
  on(AddAction(ansicht, "M_Ansicht_ZoomOut", "Zoom &Out", "Zoom &Out",
               QKeySequence(Qt::CTRL | Qt::Key_O)),
     &SchreiberForm::ZoomOut);
  on(AddAction(ansicht, "M_Ansicht_Zoom2Voll", "Letzter Voll-Bereich", "Zoom Range --> &Full Range",
               Qt::Key_F9),
     &SchreiberForm::Zoom2Voll);
  // The strip buttons trigger the menu actions, so both paths share one handler.
  connect(PE_Command_UndoZoom, &QPushButton::clicked, Action(u"M_Ansicht_UndoZoom"_s),
          &QAction::trigger);
  connect(PE_Command_ZoomOut, &QPushButton::clicked, Action(u"M_Ansicht_ZoomOut"_s),
          &QAction::trigger);
  ansicht->addSeparator();
  on(AddAction(ansicht, "M_Ansicht_Refresh", "&Refresh", "&Refresh", Qt::Key_F2),
     &SchreiberForm::DrawDiagram);
  connect(ansicht, &QMenu::aboutToShow, this, [this] {
    // Diagram entries are cleared and enabled only when the last drawing is of the regulator
    // family.
    const bool regulator = last_result_ && last_result_->header.kind == recorder::kKindRegulator;
    for (int i = 0; i < 8; ++i) {
      QAction* entry = Action(u"M_Ansicht_Dia%1"_s.arg(i));
      entry->setEnabled(regulator);
      entry->setChecked(false);
    }
    QAction* zoom2voll = Action(u"M_Ansicht_Zoom2Voll"_s);
    // The caption tells which way F9 goes: with a zoom, the zoomed range becomes the new interval;
    // without one, the last full range comes back.
    zoom2voll->setText(zoom_.zoomed() ? u"Zoom Range --> &Full Range"_s
                                      : Text("Letzter Voll-Bereich", "Last &Full Range"));
    zoom2voll->setEnabled(zoom_.zoomed() || full_range_.available());
  });

  // Scaling.
  QMenu* skalierung = menu(nullptr, bar, "M_Skalierung", "S&kalierung", "S&caling");
  QAction* knu =
      AddAction(skalierung, "M_Ansicht_KnuAnwenden", "&Knu, Kni anwenden", "Apply &Knu, Kni");
  knu->setCheckable(true);
  on(knu, &SchreiberForm::DrawDiagramRepeat);
  on(AddAction(skalierung, "M_SkalierungAUTO", "Achsen-Skalierung ...", "Achsen-Skalierung ..."),
     [this] { Pesgo1->ShowAxisScaleDialog(settings_.language_english()); });
  skalierung->addSeparator();
  // The group makes the six voltage scales exclusive. kScaleItems maps a menu position to the item
  // passed on.
  auto* u_group = new QActionGroup(this);
  const std::array<std::pair<const char*, const char*>, 6> u_items{{
      {"U  &AUTO", "U  &AUTO"},
      {"U  +/-&3%", "U  +/-&3%"},
      {"U  +/-&5%", "U  +/-&5%"},
      {"U  +/-&10%", "U  +/-&10%"},
      {"U  +/-&20%", "U  +/-&20%"},
      {"U  &Toleranz Band", "U  &Tolerance band"},
  }};
  for (int i = 0; i < 6; ++i) {
    const QByteArray name = "M_Skalierung_U" + QByteArray::number(i);
    QAction* entry = AddAction(skalierung, name.constData(), u_items[i].first, u_items[i].second);
    entry->setCheckable(true);
    entry->setChecked(i == 0);
    u_group->addAction(entry);
    on(entry, [this, i] { M_Skalierung_U(zoom::kScaleItems[static_cast<std::size_t>(i)]); });
  }

  // Extras.
  QMenu* extras = menu(nullptr, bar, "M_Extras", "E&xtras", "E&xtras");
  on(AddAction(extras, "M_Extras_Sammler", "&Sammler starten", "Start &Collector"),
     [this] { StartCollector(false); });
  on(AddAction(extras, "M_Extras_SammlerUpdate", "Sammler + &Update starten",
               "Start Collector + &Update"),
     [this] { StartCollector(true); });
  extras->addSeparator();
  on(AddAction(extras, "M_Extras_INI_Editieren",
               "Geräte-&Zuordnungen in Kardo-LookUp.ini editieren",
               "Edit Device Associations in Kardo-LookUp.ini"),
     [this] {
       // Beeps when the look-up file cannot be prepared.
       if (settings_.PrepareLookUpFile()) {
         settings_.OpenInEditor(settings_.LookUpFilePath());
       } else {
         host().Beep();
       }
     });
  QMenu* pfade = menu(extras, nullptr, "M_Extras_Pfade", "Pfad-Einstellungen", "Path Settings");
  on(AddAction(pfade, "M_Extras_Pfade_Data", "Kardo-Dateien Pfad ...", "Path of Kardo Files ..."),
     [this] { settings_.EditPathSetting(QString::fromLatin1(foundation::kKeyDataPath)); });
  on(AddAction(pfade, "M_Extras_Pfade_LookUp", "Kardo-LookUp.ini Pfad ...",
               "Path of Kardo-LookUp.ini ..."),
     [this] {
       // The look-up path is reloaded only when the setting was changed.
       if (settings_.EditPathSetting(QString::fromLatin1(foundation::kKeyIniPath))) {
         lookup_.SetPath(foundation::ToFsPath(settings_.LookUpFilePath()));
       }
     });
  QMenu* ext = menu(pfade, nullptr, "M_Extras_Pfade_Erweiterung", "Kardo Dateinamen-Erweiterung",
                    "Kardo Filename Extension");
  for (const char* e : {".kdt", ".txt"}) {
    // Object names are built from the extension without its dot ("_kdt", "_txt"), which
    // aboutToShow looks up.
    const QByteArray name = QByteArray("M_Extras_Pfade_Erweiterung_") + (e + 1);
    QAction* entry = AddAction(ext, name.constData(), e, e);
    entry->setCheckable(true);
    on(entry, [this, e] { settings_.ChangeDataExt(QString::fromLatin1(e)); });
  }
  on(AddAction(pfade, "M_Extras_Pfade_Editor", "&Text-Editor Programm ...",
               "&Text Editor Program ..."),
     [this] { settings_.EditTextEditor(); });
  extras->addSeparator();
  QMenu* recall = menu(extras, nullptr, "M_Extras_RecallSettings", "Skin-Einstellungen ab&rufen",
                       "&Recall Skin Settings");
  on(AddAction(recall, "M_Extras_RecallCurrent", "Aktuell", "Current",
               QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F12)),
     [this] { RecallSkin(settings_slot_); });
  for (int i = 0; i < 10; ++i) {
    const QByteArray name = "M_Extras_RecallS" + QByteArray::number(i);
    const QByteArray caption = "Settings" + QByteArray::number(i);
    on(AddAction(recall, name.constData(), caption.constData(), caption.constData()),
       [this, i] { RecallSkin(i); });
  }
  on(AddAction(recall, "M_Extras_RecallS_Defaults", "Default Skin", "Default Skin"), [this] {
    // The default skin is imported into the store first; recalling the current slot then shows it
    // on the chart.
    if (foundation::ImportSettings(settings_, settings_.DefaultSettingsPath(), true)) {
      RecallSkin(settings_slot_);
    }
  });
  on(AddAction(recall, "M_Extras_RecallImport", "Skin-Einstellungen importieren ...",
               "Import Skin Settings ..."),
     [this] {
       const QString file =
           settings_.FileDialog(Text("Skin-Einstellungen importieren", "Import Skin Settings"),
                                settings_.app_path(), u"ini"_s, false);
       if (!file.isEmpty() && foundation::ImportSettings(settings_, file, true)) {
         RecallSkin(settings_slot_);
       }
     });
  QMenu* store = menu(extras, nullptr, "M_Extras_StoreSettings", "Skin-Einstellungen &speichern",
                      "&Store Skin Settings");
  on(AddAction(store, "M_Extras_StoreCurrent", "Aktuell", "Current",
               QKeySequence(Qt::CTRL | Qt::Key_S)),
     [this] { StoreSkin(settings_slot_); });
  for (int i = 0; i < 10; ++i) {
    const QByteArray name = "M_Extras_Stores" + QByteArray::number(i);
    const QByteArray caption = "Settings" + QByteArray::number(i);
    on(AddAction(store, name.constData(), caption.constData(), caption.constData()),
       [this, i] { StoreSkin(i); });
  }
  on(AddAction(store, "M_Extras_StoreExport", "Skin-Einstellungen exportieren ...",
               "Export Skin Settings ..."),
     [this] {
       const QString file =
           settings_.FileDialog(Text("Skin-Einstellungen exportieren", "Export Skin Settings"),
                                settings_.app_path(), u"ini"_s, true);
       if (!file.isEmpty()) foundation::ExportSettings(settings_, file);
     });
  connect(extras, &QMenu::aboutToShow, this, [this] {
    Action(u"M_Extras_Pfade_Erweiterung_kdt"_s)->setChecked(settings_.data_ext() == u".kdt");
    Action(u"M_Extras_Pfade_Erweiterung_txt"_s)->setChecked(settings_.data_ext() == u".txt");
  });

  // Help.
  QMenu* hilfe = menu(nullptr, bar, "M_Hilfe", "&Hilfe", "&Help");
  on(AddAction(hilfe, "M_Hilfe_Hilfe", "&Hilfe", "&Help", Qt::Key_F1),
     [this] { settings_.OpenHelp(); });
  on(AddAction(hilfe, "M_Hilfe_Info", "Inf&o", "&About ..."), &SchreiberForm::ShowAbout);
}

void SchreiberForm::AdaptEnglish() {
  const bool english = settings_.language_english();
  // captions_ holds both actions and menus; qobject_cast picks the matching setter, and work-file
  // entries are absent from it.
  for (auto it = captions_.cbegin(); it != captions_.cend(); ++it) {
    const QString& caption = english ? it.value().second : it.value().first;
    if (auto* action = qobject_cast<QAction*>(it.key())) action->setText(caption);
    if (auto* m = qobject_cast<QMenu*>(it.key())) m->setTitle(caption);
  }
  // While a drawing runs, the button is the Break command.
  RefreshCmd->setText(runner_.busy() ? Text("Ab&rechen", "B&reak") : u"&Refresh"_s);
  PE_Command_UndoZoom->setText(u"Undo &Zoom"_s);
  PE_Command_ZoomOut->setText(u"Zoom &Out"_s);
  panels_[4]->setText(Text("Sollwert:", "SetPoint:"));
  panels_[6]->setText(Text("Stufe:", "TapPos:"));
  // The ready text is set only when idle, so a running drawing's status stays.
  if (!runner_.busy()) ShowStatus(settings_.Text(foundation::text::kReady));
}

void SchreiberForm::ToolTipFill() {
  RefreshCmd->setToolTip(Text("Neuzeichnen", "Refresh graph"));
  PE_Command_UndoZoom->setToolTip(Text("Zoom aufheben", "Undo zoom"));
  PE_Command_ZoomOut->setToolTip(Text("Letzter Zoom-Bereich", "Last zoom range"));
  DateTopCmd[0]->setToolTip(
      Text("Springe an Datei-Anfang (STRG+POS1)", "Jump to begin of file (CTRL+POS1)"));
  DatePlusCmd[0]->setToolTip(
      Text("1 Seite zum Anfang blättern (BILD-AUF)", "Scroll 1 page towards begin (PAGE-UP)"));
  DTPicker->setToolTip(Text("Intervall-Startzeit", "Interval start time"));
  DatePlusCmd[1]->setToolTip(
      Text("1 Seite zum Ende blättern (BILD-AB)", "Scroll 1 page towards end (PAGE-DOWN)"));
  DateTopCmd[1]->setToolTip(
      Text("Springe ans Datei-Ende (STRG+ENDE)", "Jump to end of file (CTRL+END)"));
  IntervalCombo->setToolTip(Text("Intervall-Dauer", "Interval period"));
  for (int i = 0; i < 4; ++i) {
    SubsetCheck[i]->setToolTip(settings_.language_english()
                                   ? u"Curve No.%1 Quick On/Off"_s.arg(i + 1)
                                   : u"Kurve Nr.%1 Schnell-Ein/Aus"_s.arg(i + 1));
  }
}

// ------------------------------------------------------------------- start

void SchreiberForm::FormLoad() {
  // Settings problems found while loading are shown as message boxes through the host.
  settings_.InitSettings([this](const QString& text, const QString& title) {
    host().ShowMessage(text, title, foundation::Buttons::kOk, foundation::Icon::kExclamation);
  });
  AdaptEnglish();
  ToolTipFill();
  settings_.PrepareLookUpFile();
  lookup_.SetPath(foundation::ToFsPath(settings_.LookUpFilePath()));

  foundation::SettingsStore& store = settings_.store();
  const WindowPlacement placement = ReadWindowPlacement(store);
  resize(placement.width.value_or(1100), placement.height.value_or(720));
  // The window moves only when a left or top was stored; a missing coordinate keeps the current
  // one.
  if (placement.left || placement.top) {
    move(placement.left.value_or(x()), placement.top.value_or(y()));
  }
  last_file_ = store.Read(QString::fromLatin1(foundation::kAppKardo),
                          QString::fromLatin1(foundation::kSectionInternal),
                          QString::fromLatin1(kKeyLastFile));
  DTPicker->setDisplayFormat(settings_.date_formats().short_date_format + u"  HH:mm:ss"_s);

  // loaded_ guards the one-time setup, so a second FormLoad only reapplies language, tooltips and
  // placement.
  if (!loaded_) {
    IntervalCombo_Setup();
    interval_hours_ = 3;
    setWindowTitle(settings_.program_name() + u' ' + QString::fromLatin1(kVersionText));
    SetIntervalStart(nav::DefaultStart(Now()));
    const CommandLine command = CommandLineEval(command_line_, settings_.app_path());
    settings_slot_ = command.settings_slot;
    // The command-line file is treated like an opened file: with opened_ set, a window outside its
    // records moves to the newest data.
    current_file_ = command.file;
    Pesgo1->SetDateFormat(settings_.date_formats().short_date_format);
    Pesgo1->SetAppearance(chart::LoadSkin(store, settings_slot_, settings_.DefaultSettingsPath()));
    ShowEmptyChart(*Pesgo1);
  }
  loaded_ = true;
  // The combo and picker set above marked a refresh as pending; this clears the yellow again.
  RefreshDone();
  if (!current_file_.isEmpty()) {
    opened_ = true;
    DrawDiagram();
  }
}

// ---------------------------------------------------------------- drawing

std::array<bool, 4> SchreiberForm::QuickChecks() const {
  std::array<bool, 4> checked{};
  for (int i = 0; i < 4; ++i)
    checked[i] = SubsetCheck[i]->isChecked();
  return checked;
}

void SchreiberForm::DrawDiagram() {
  // The combo is evaluated first so that interval_hours_ matches the text. Bars are removed
  // because their readings belong to the old drawing.
  IntervalCombo_Eval();
  RemoveMeasure();
  if (ShownFile().isEmpty()) {
    // Nothing opened yet: the empty chart stays.
    RefreshDone();
    return;
  }
  engine::ChartRequest request;
  request.file = foundation::ToFsPath(ShownFile());
  request.start = IntervalStart();
  request.hours = interval_hours_;
  request.compress = Action(u"M_Ansicht_Verdichten"_s)->isChecked();
  request.apply_factors = Action(u"M_Ansicht_KnuAnwenden"_s)->isChecked();
  request.english = settings_.language_english();
  request.curves = curves_;
  // Done before the runner starts, so edits made during the drawing mark a new pending refresh.
  RefreshDone();
  RefreshCmd->setText(Text("Ab&rechen", "B&reak"));
  ++drawings_started_;
  runner_.Start(request);
}

void SchreiberForm::DrawDiagramRepeat() {
  // Counts the requests since the last finished drawing; OnDrawFinished resets the count.
  ++redraw_requests_;
  if (runner_.busy()) {
    // The running drawing is overtaken: it stops, and one further drawing
    // follows it however many requests arrive meanwhile.
    repeat_pending_ = true;
    runner_.Cancel();
    return;
  }
  DrawDiagram();
}

void SchreiberForm::RefreshCmd_Click() {
  // While busy, the button means Break: it cancels and also drops a pending repeat.
  if (runner_.busy()) {
    repeat_pending_ = false;
    runner_.Cancel();
    return;
  }
  DrawDiagram();
}

void SchreiberForm::OnDrawFinished(quint64, std::shared_ptr<const engine::ChartResult> result) {
  // The finished drawing was overtaken, so its result is discarded and a fresh drawing with the
  // current controls starts. The progress bar and the Break caption stay on.
  if (repeat_pending_) {
    repeat_pending_ = false;
    DrawDiagram();
    return;
  }
  redraw_requests_ = 0;
  progress_->hide();
  RefreshCmd->setText(u"&Refresh"_s);
  const bool english = settings_.language_english();
  // Redraws of a file that grows (refresh on update, online) show no boxes:
  // they come every second, and the user did not ask for them.
  const bool quiet = std::exchange(quiet_draw_, false);
  // On error, last_result_ still holds the previous drawing, so readings and jumps keep working on
  // it.
  if (!result->error.empty()) {
    ShowStatus(settings_.Text(foundation::text::kReady));
    if (quiet) return;
    host().ShowMessage(Latin1(result->error), settings_.Text(foundation::text::kError),
                       foundation::Buttons::kOk, foundation::Icon::kExclamation);
    return;
  }
  last_result_ = result;
  curves_ = result->curves_table;
  // opened_ is consumed by the first drawing that finishes after an open.
  const bool opened = std::exchange(opened_, false);
  if (opened && result->no_data && !result->cancelled && result->summary.last_time) {
    // A file opened with a window outside its records shows its newest data
    // instead of an empty chart.
    DateTopCmd_Click(1);
    return;
  }
  // Comparing EndStart with the current start ends the chain once the window already sits at the
  // end.
  if (follows_end_ && !result->cancelled && result->summary.last_time &&
      *result->summary.last_time > result->t2 && EndStart() != IntervalStart()) {
    // The view follows the file's end, which has moved beyond the window.
    quiet_draw_ = quiet;
    DateTopCmd_Click(1);
    return;
  }
  recorder::TitleSource source;
  source.file = current_file_.toLatin1().toStdString();
  source.online = online_.online();
  source.connection_name = online_.connection_name().toLatin1().toStdString();
  const chart::Titles titles = TitlesFor(*result, source, lookup_);
  ShowChartResult(*result, titles, QuickChecks(), english, *Pesgo1);
  ApplyLayout();
  // A new drawing has no zoom. Passing -1 reapplies the voltage scale chosen last.
  zoom_.Reset();
  M_Skalierung_U(-1);
  panels_[9]->setText(Latin1(
      engine::getPunkteDichteString(result->data.PointCount(), result->compression_s, english)));
  ShowStatus(settings_.Text(foundation::text::kReady));
  UpdateCaption();
  // Quiet redraws report neither decode problems nor a missing-data notice.
  if (quiet) return;
  for (const engine::DecodeProblem& problem : result->problems) {
    host().ShowMessage(Latin1(recorder::MessageText(problem.first.kind, english)) + u"\n\n"_s +
                           QString::fromStdString(problem.first.detail),
                       Latin1(recorder::MessageTitle(problem.first.kind, english)),
                       foundation::Buttons::kOk, foundation::Icon::kExclamation);
  }
  if (result->no_data && !result->cancelled) {
    host().ShowMessage(Latin1(engine::NoDataMessage(english)), settings_.program_name(),
                       foundation::Buttons::kOk, foundation::Icon::kInformation);
  }
}

void SchreiberForm::ShowStatus(const QString& text) {
  panels_[0]->setText(text);
}

void SchreiberForm::ApplyLayout() {
  Pesgo1->SetLayout(Action(u"M_Ansicht_Uebereinander"_s)->isChecked() ? chart::Layout::kStacked
                                                                      : chart::Layout::kOverlaid);
}

void SchreiberForm::UpdateCaption() {
  QString caption = settings_.program_name() + u' ' + QString::fromLatin1(kVersionText);
  if (online_.online()) {
    caption +=
        u" - "_s + online_.connection_name() + u' ' + online_.device_address() + u" - Online "_s;
  } else if (!current_file_.isEmpty()) {
    caption += u" - "_s + QDir::toNativeSeparators(current_file_);
  }
  // The title is set only on change, because this runs every 500 ms.
  if (windowTitle() != caption) setWindowTitle(caption);
}

// -------------------------------------------------------------- navigation

recorder::DeviceSeconds SchreiberForm::IntervalStart() const {
  return FromDateTime(DTPicker->dateTime());
}

void SchreiberForm::SetIntervalStart(recorder::DeviceSeconds start) {
  DTPicker->setDateTime(ToDateTime(start));
}

void SchreiberForm::ShowInterval(std::optional<recorder::DeviceSeconds> start,
                                 const QString& period) {
  IntervalCombo->setEditText(period);
  // Without a start, only the period changes and the window keeps following the end as before.
  if (start) {
    follows_end_ = false;
    SetIntervalStart(*start);
    // The start was chosen: no move to the file's end when it holds no data.
    opened_ = false;
  }
  DrawDiagram();
}

void SchreiberForm::RefreshRequest() {
  refresh_pending_ = true;
  RefreshCmd->setStyleSheet(kPendingStyle);
}

void SchreiberForm::RefreshDone() {
  refresh_pending_ = false;
  RefreshCmd->setStyleSheet(QString());
}

void SchreiberForm::IntervalCombo_Setup() {
  IntervalCombo->clear();
  for (const std::string& item : nav::IntervalComboItems(settings_.language_english())) {
    IntervalCombo->addItem(QString::fromStdString(item));
  }
  IntervalCombo->setEditText(u"3 h"_s);
  HourLabel->hide();
}

void SchreiberForm::IntervalCombo_Eval() {
  const nav::Period period = nav::EvalIntervalText(IntervalCombo->currentText().toStdString(),
                                                   settings_.language_english());
  interval_hours_ = period.hours;
  const QString text = QString::fromStdString(period.text);
  // Example: "1,5h" becomes "1.5 h". Setting the text raises editTextChanged and marks a refresh
  // pending. When none was pending before, that mark is undone, since only the spelling changed.
  if (IntervalCombo->currentText() != text) {
    const bool pending = refresh_pending_;
    IntervalCombo->setEditText(text);
    if (!pending) RefreshDone();  // only the spelling changed
  }
}

void SchreiberForm::DatePlusCmd_Click(int index) {
  follows_end_ = false;
  IntervalCombo_Eval();
  // Example: a 3 h window starting at 12:00 moves to 09:00 with index 0, or to 15:00 with index 1.
  SetIntervalStart(nav::PagedStart(IntervalStart(), interval_hours_, index == 0 ? -1 : 1));
  DrawDiagramRepeat();
  Pesgo1->setFocus();
}

void SchreiberForm::DateTopCmd_Click(int index) {
  // Indices 0 and 1, from buttons and keys, move and redraw. The negative indices -1 (beginning)
  // and -2 (end) only move the start without drawing.
  const bool redraw = index >= 0;
  const bool to_end = index == 1 || index == -2;
  if (redraw) Pesgo1->setFocus();
  if (online_.online() && !to_end) {
    // The device's recorder has no beginning to jump to.
    host().Beep();
    return;
  }
  IntervalCombo_Eval();
  if (to_end) {
    SetIntervalStart(EndStart());
  } else if (last_result_ && last_result_->summary.first_time) {
    SetIntervalStart(
        nav::JumpStart(IntervalStart(), *last_result_->summary.first_time, interval_hours_, false));
  }
  if (redraw) {
    DrawDiagramRepeat();
    // Only a jump to the end makes a growing file carry the window along.
    follows_end_ = to_end;
  }
}

void SchreiberForm::StartTimeCommand(int index) {
  follows_end_ = false;
  switch (index) {
    case 0:
      DTPicker->setFocus();
      break;
    case 1:
      // Cases 1 and 2 only move the picker; its change signal marks a refresh as pending, and
      // nothing draws yet.
      SetIntervalStart(nav::HourStart(IntervalStart()));
      break;
    case 2:
      SetIntervalStart(nav::DayStart(IntervalStart()));
      break;
    case 3: {
      // The text is evaluated twice: once to get the current length, and once more so that
      // interval_hours_ is the harmonised one. Example: 2.5 h at 10:07:40 becomes "3 h" and a
      // start of 10:10:00 on the 300 s grid.
      IntervalCombo_Eval();
      if (const auto text =
              nav::HarmonizedPeriodText(interval_hours_, settings_.language_english())) {
        IntervalCombo->setEditText(QString::fromStdString(*text));
      }
      IntervalCombo_Eval();
      SetIntervalStart(nav::RoundToGrid(static_cast<double>(IntervalStart()), interval_hours_,
                                        nav::Grid::kHarmonize));
      break;
    }
    default:
      break;
  }
}

// ------------------------------------------------------------ menu actions

void SchreiberForm::SaveLastFiles(const QString& file) {
  kardo::viewer::SaveLastFiles(settings_.store(), settings_slot_, file);
}

void SchreiberForm::FillWorkFiles() {
  const QStringList files = WorkFiles(settings_.store(), settings_slot_, settings_.app_path());
  for (int i = 1; i <= kWorkFileCount; ++i) {
    QAction* entry = Action(u"M_Datei_WorkFiles%1"_s.arg(i));
    // The list is indexed from 0, the entries from 1. An empty slot hides its entry, and "&n:"
    // gives each entry a mnemonic.
    const QString& file = files[i - 1];
    entry->setData(file);
    entry->setText(u"&%1: "_s.arg(i) + QFileInfo(file).fileName());
    entry->setVisible(!file.isEmpty());
  }
}

void SchreiberForm::OpenFile(const QString& file) {
  current_file_ = file;
  SaveLastFiles(file);
  opened_ = true;
  DrawDiagram();
}

export_widgets::ViewerLink SchreiberForm::DialogLink() {
  export_widgets::ViewerLink link;
  link.file = current_file_;
  link.interval_start = IntervalStart();
  // The dialogs get the current window as start and end, and a callback that recentres the chart
  // on a time they pick.
  link.interval_end = link.interval_start + IntervalSeconds();
  link.slots = curves_;
  link.apply_factors = Action(u"M_Ansicht_KnuAnwenden"_s)->isChecked();
  link.show_chart_at = [this](recorder::DeviceSeconds t) { ShowChartAt(t); };
  return link;
}

void SchreiberForm::ShowDataExport() {
  // Created once and kept, so it remembers its state between openings.
  if (!export_form_) export_form_ = std::make_unique<export_widgets::ExportForm>(settings_, this);
  // A running export keeps its window as it is.
  if (!export_form_->busy()) export_form_->ExportInit(DialogLink(), true);
  export_form_->show();
  export_form_->raise();
  export_form_->activateWindow();
}

void SchreiberForm::ShowStatistics() {
  if (!statistik_form_) {
    statistik_form_ = std::make_unique<export_widgets::StatistikForm>(settings_, this);
  }
  if (!statistik_form_->busy()) statistik_form_->StatistikInit(DialogLink());
  statistik_form_->show();
  statistik_form_->raise();
  statistik_form_->activateWindow();
}

void SchreiberForm::ShowChartAt(recorder::DeviceSeconds t) {
  follows_end_ = false;
  // Centres `t`: with a 3 h window, t = 12:00 gives a start of 10:30.
  SetIntervalStart(t - IntervalSeconds() / 2);
  DrawDiagramRepeat();
  raise();
  activateWindow();
}

void SchreiberForm::ShowAbout() {
  QMessageBox box(this);
  box.setObjectName(u"SchreiberInfo"_s);
  box.setWindowTitle(settings_.program_name());
  box.setIconPixmap(windowIcon().pixmap(64, 64));
  box.setText(settings_.program_name() + u' ' + QString::fromLatin1(kVersionText));
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

void SchreiberForm::StartCollector(bool update) {
  const QString message = QString::fromLatin1(update ? foundation::kCollectorSelectAndUpdate
                                                     : foundation::kCollectorActivate);
  // Succeeds when a Collector is already listening.
  if (foundation::SendToCollector(message)) return;
  // No Collector listens: start the one installed beside this program.
  const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(u"collector"_s);
  if (!QFileInfo(program).isExecutable() || !QProcess::startDetached(program, {})) {
    host().ShowMessage(
        QDir::toNativeSeparators(program) + settings_.Text(foundation::text::kDoesNotExist),
        settings_.program_name(), foundation::Buttons::kOk, foundation::Icon::kExclamation);
    return;
  }
  if (!update) return;
  // The new Collector takes the update request once it listens.
  auto tries = std::make_shared<int>(0);
  auto* timer = new QTimer(this);
  timer->setInterval(kCollectorStartRetryMs);
  connect(timer, &QTimer::timeout, this, [timer, tries, message] {
    if (foundation::SendToCollector(message, 100) || ++*tries >= kCollectorStartTries) {
      timer->deleteLater();
      timer->stop();
    }
  });
  timer->start();
}

void SchreiberForm::RecallSkin(int slot) {
  Pesgo1->SetAppearance(chart::LoadSkin(settings_.store(), slot, settings_.DefaultSettingsPath()));
}

void SchreiberForm::StoreSkin(int slot) {
  if (!chart::StoreSkin(settings_.store(), slot, Pesgo1->appearance())) {
    host().ShowMessage(settings_.Text(foundation::text::kCannotWrite) +
                           settings_.store().FilePath(QString::fromLatin1(foundation::kAppKardo)),
                       settings_.program_name(), foundation::Buttons::kOk,
                       foundation::Icon::kExclamation);
  }
}

void SchreiberForm::CustomMenu(const QPoint& global_position) {
  QMenu popup(this);
  popup.setObjectName(u"ChartPopupMenu"_s);
  const bool english = settings_.language_english();
  popup.addAction(u"Chart &Setup ..."_s, this,
                  [this, english] { Pesgo1->ShowCustomizeDialog(english); });
  popup.addAction(u"Chart E&xport ..."_s, this,
                  [this, english] { Pesgo1->ShowExportDialog(english); });
  popup.addAction(u"&Quick Setup ..."_s, this, &SchreiberForm::ShowSetup);
  QMenu* background = popup.addMenu(Text("Hintergrund", "Background"));
  // The split gives six items, the first of which is skipped. Items 1..3 are named, and the empty
  // items 4 and 5 get numbered default captions.
  const QStringList items = u"|Solvin|Sky 1|Sky 2||"_s.split(u'|');
  for (int i = 1; i < items.size(); ++i) {
    const QString caption = items[i].isEmpty() ? u"Kardo-BG %1"_s.arg(i) : items[i];
    background->addAction(caption, this, [this, i] { SetBackgroundPicture(i); });
  }
  background->addSeparator();
  background->addAction(Text("Kein Bild", "No picture"), this, [this] { SetBackgroundPicture(0); });
  popup.exec(global_position);
}

void SchreiberForm::SetBackgroundPicture(int item) {
  chart::Appearance appearance = Pesgo1->appearance();
  if (item == 0) {
    appearance.bitmap_gradient_mode = false;
    Pesgo1->SetAppearance(appearance);
    return;
  }
  // Item 1 is the logo, items 2 and 3 the sky (item 3 with style 1), and the others the plain
  // picture.
  const char* picture = item == 1                ? "Kardo-BG-Logo.bmp"
                        : item == 2 || item == 3 ? "Kardo-BG-Sky.bmp"
                                                 : "Kardo-BG.bmp";
  const QString path = settings_.app_path() + QString::fromLatin1(picture);
  // A missing picture beeps and leaves the appearance unchanged.
  if (!QFileInfo::exists(path)) {
    host().Beep();
    return;
  }
  appearance.desk_bmp_filename = path;
  appearance.desk_bmp_style = item == 3 ? 1 : 0;
  appearance.bitmap_gradient_mode = true;
  Pesgo1->SetAppearance(appearance);
}

// ---------------------------------------------------------- measure bars

QString SchreiberForm::PanelText(int number) const {
  // Takes a 1-based panel number; out of range gives an empty text.
  return number >= 1 && number <= 14 ? panels_[static_cast<std::size_t>(number - 1)]->text()
                                     : QString();
}

measure::TextStyle SchreiberForm::MeasureStyle() const {
  measure::TextStyle style;
  style.english = settings_.language_english();
  const QString point = QLocale::system().decimalPoint();
  // Only a single ASCII character can serve in the 8-bit texts; any other system separator falls
  // back to '.'.
  style.decimal = point.size() == 1 && point[0].unicode() < 0x80 ? point[0].toLatin1() : '.';
  // The record-form stamp is rearranged into the system's date order. The formats are captured by
  // value, so the style holds no reference to the settings.
  style.time_text = [formats = settings_.date_formats()](DeviceSeconds t) {
    return foundation::ToSystemDateOrder(QString::fromStdString(recorder::FormatRecordTimeStamp(t)),
                                         formats)
        .toStdString();
  };
  return style;
}

void SchreiberForm::ShowMeasures(const measure::ReadingText& text) {
  panels_[1]->setText(Latin1(text.time));
  // Curves 1 to 4 in pan_U, pan_I, pan_P and the fourth panel; the set
  // point and the tap position of the regulator family after their labels.
  const std::array<int, 4> curve_panels{2, 3, 8, 10};
  // The curve panels follow the last drawing's curve count, not the reading alone.
  const std::size_t curves = last_result_ ? last_result_->data.curves.size() : 0;
  for (std::size_t c = 0; c < curve_panels.size(); ++c) {
    QLabel* panel = panels_[static_cast<std::size_t>(curve_panels[c])];
    const bool shown = c < curves && c < text.parts.size();
    panel->setVisible(shown);
    if (shown) panel->setText(Latin1(text.parts[c].label) + u": "_s + Latin1(text.parts[c].text));
  }
  // A regulator reading has two parts after the curves: the set point and the tap position. For
  // example, 3 curves give 5 parts.
  const bool regulator = text.parts.size() == curves + 2;
  for (const int panel : {4, 5, 6, 7})
    panels_[static_cast<std::size_t>(panel)]->setVisible(regulator);
  if (regulator) {
    panels_[5]->setText(Latin1(text.parts[curves].text));
    panels_[7]->setText(Latin1(text.parts[curves + 1].text));
  }
}

void SchreiberForm::ShowMeasureLines() {
  std::vector<chart::VerticalLine> lines;
  // Lines are numbered 1..n at the bars' times, in chart date values.
  for (int n = 1; n <= bars_.count(); ++n) {
    lines.push_back({recorder::DateValueFromSeconds(bars_.bar(n).t), QString::number(n),
                     chart::kMeasureBarColor, chart::kMeasureBarColor, false});
  }
  Pesgo1->SetMeasureLines(std::move(lines));
  // With two bars or more: what changed between the last two.
  QLabel* difference = panels_[11];
  const int n = bars_.count();
  // Both readings are taken afresh from last_result_ at the two bar times.
  difference->setVisible(n >= 2 && last_result_);
  if (n >= 2 && last_result_) {
    difference->setText(Latin1(measure::DifferenceText(
        measure::ReadAt(*last_result_, bars_.bar(n - 1).t),
        measure::ReadAt(*last_result_, bars_.bar(n).t), n - 1, n, MeasureStyle())));
  }
}

void SchreiberForm::InsertMeasureBar(double x, int index) {
  if (!last_result_) return;
  // The chart's date value is turned into device seconds before reading.
  const DeviceSeconds t = recorder::SecondsFromDateValue(x);
  const measure::ReadingText text =
      measure::GetMeasureString(measure::ReadAt(*last_result_, t), MeasureStyle());
  // The bar stores the one-line text, which CopyText and the reading lines use later.
  bars_.Insert(t, index, text.Line());
  ShowMeasures(text);
  ShowMeasureLines();
}

void SchreiberForm::RemoveLastMeasure() {
  bars_.RemoveLast();
  ShowMeasureLines();
}

void SchreiberForm::RemoveMeasure() {
  bars_.RemoveAll();
  ShowMeasureLines();
}

void SchreiberForm::ModifyLastMeasure() {
  const int n = bars_.count();
  if (n == 0) return;
  const QString prompt =
      settings_.language_english()
          ? u"Modify Timestamp of Reading No."_s + QString::number(n) + u':'
          : u"Zeitstempel der Messung Nr."_s + QString::number(n) + QString::fromUtf8(" ändern:");
  // The prompt is prefilled with the bar's current time in the shown format, so the user edits
  // rather than retypes it.
  const std::optional<QString> answer = host().AskText(
      settings_.program_name(), prompt, Latin1(MeasureStyle().time_text(bars_.bar(n).t)));
  if (!answer) return;
  // The user's date order decides how the day, month and year fields are read.
  const std::optional<DeviceSeconds> t = measure::ParseReadingTime(
      answer->toStdString(), static_cast<int>(settings_.date_formats().order));
  if (!t) return;  // not a time: nothing changes
  // Index n - 1 moves bar n (as in Insert) and recomputes its reading at the new time.
  InsertMeasureBar(recorder::DateValueFromSeconds(*t), n - 1);
}

void SchreiberForm::CopyReadings() {
  QGuiApplication::clipboard()->clear();
  QGuiApplication::clipboard()->setText(Latin1(bars_.CopyText()));
}

// -------------------------------------------------------- zoom and scaling

void SchreiberForm::ZoomOut() {
  // False means there is nothing to go back to. Still zoomed means the previous range is applied;
  // otherwise the zoom is undone fully.
  if (!zoom_.ZoomOut()) {
    host().Beep();
  } else if (zoom_.zoomed()) {
    const zoom::ZoomRange& r = zoom_.current();
    // A box zoom brings its value range back too.
    Pesgo1->SetZoomRange(r.x_min, r.x_max,
                         r.box ? std::optional(std::pair(r.y_min, r.y_max)) : std::nullopt,
                         r.subset);
  } else {
    Pesgo1->UndoZoom();
  }
  Pesgo1->setFocus();
}

void SchreiberForm::UndoZoom() {
  if (!zoom_.zoomed()) {
    host().Beep();
  } else {
    Pesgo1->UndoZoom();
  }
  Pesgo1->setFocus();
}

void SchreiberForm::Zoom2Voll() {
  const zoom::Interval current{IntervalStart(), IntervalCombo->currentText().toStdString()};
  // While zoomed, the full interval is saved and the zoomed x range becomes the new start and
  // period, which is then drawn.
  if (zoom_.zoomed()) {
    full_range_.Save(current);
    const auto [x_min, x_max] = Pesgo1->XRange();
    const zoom::Interval zoomed = zoom::ZoomedInterval(x_min, x_max);
    ShowInterval(zoomed.start, QString::fromStdString(zoomed.period_text));
    return;
  }
  // Without a zoom, the saved full range comes back, given the current interval to compare.
  const std::optional<zoom::Interval> last = full_range_.Restore(current);
  if (!last) {
    host().Beep();
    return;
  }
  ShowInterval(last->start, QString::fromStdString(last->period_text));
}

void SchreiberForm::M_Skalierung_U(int item) {
  if (!last_result_) return;  // only after a first drawing
  // -1 reapplies the scale chosen last.
  if (item < 0) item = voltage_scale_;
  voltage_scale_ = item;
  for (std::size_t i = 0; i < zoom::kScaleItems.size(); ++i)
    Action(u"M_Skalierung_U%1"_s.arg(i))->setChecked(zoom::kScaleItems[i] == item);
  // A box zoom set its own y range, which would cover up the voltage scale.
  if (zoom_.zoomed() && zoom_.current().box) Pesgo1->UndoZoom();
  const std::optional<zoom::AxisLimits> limits =
      zoom::VoltageAxisLimits(item, zoom::ReferenceOf(*last_result_));
  // With no limits, the default AxisScale leaves the voltage axis on automatic.
  Pesgo1->SetAxisScale(
      zoom::VoltageSubset(*last_result_),
      limits ? chart::AxisScale{true, limits->min, limits->max} : chart::AxisScale{});
}

void SchreiberForm::YAxisLabel(int subset) {
  // A click on the voltage axis of a regulator file reapplies the chosen scale; any other axis
  // goes back to automatic.
  if (last_result_ && last_result_->header.kind == recorder::kKindRegulator &&
      subset == zoom::VoltageSubset(*last_result_)) {
    M_Skalierung_U(-1);
  } else {
    Pesgo1->SetAxisScale(subset, {});
  }
}

// ------------------------------------------------------------------ setup

void SchreiberForm::ShowSetup() {
  SetupValues values;
  values.curves = curves_;
  values.subset_colors = Pesgo1->appearance().subset_colors;
  values.anno_colors = Pesgo1->appearance().anno_colors;
  // Before any drawing, the dialog gets kind 0.
  SchreiberSetup dialog(settings_, std::move(values),
                        last_result_ ? last_result_->header.kind : std::int16_t{0}, this);
  // Applied may fire while the dialog is still open, so changes show at once.
  connect(&dialog, &SchreiberSetup::Applied, this, &SchreiberForm::ApplySetup);
  dialog.exec();
}

void SchreiberForm::ApplySetup(const SetupValues& values, bool redraw) {
  chart::Appearance appearance = Pesgo1->appearance();
  appearance.subset_colors = values.subset_colors;
  appearance.anno_colors = values.anno_colors;
  Pesgo1->SetAppearance(appearance);
  curves_ = values.curves;
  if (!redraw) return;
  for (QCheckBox* box : SubsetCheck) {
    // The blocker keeps the toggled handler from running for each unchecked box.
    const QSignalBlocker quiet(box);
    box->setChecked(false);
  }
  // Redraws through the button's handler, which cancels a running drawing instead.
  RefreshCmd_Click();
}

// ------------------------------------------------------ online and refresh

void SchreiberForm::M_Datei_Online_Click() {
  QAction* entry = Action(u"M_Datei_Online"_s);
  // Not while a drawing or a read from the device runs.
  if (runner_.busy() || tick_running_) {
    host().Beep();
    // The click already toggled the check, so it is set back to the real state.
    entry->setChecked(online_.online());
    return;
  }
  if (online_.online()) {
    online_.SwitchOffline();
    recording_.Stop();
    entry->setChecked(false);
    UpdateCaption();
    // Back offline, the local file is drawn again in place of the device recording.
    if (!current_file_.isEmpty()) DrawDiagram();
    return;
  }
  const bool online = online_.SwitchOnline();
  entry->setChecked(online);
  UpdateCaption();
  if (online) StartRecording();
}

void SchreiberForm::M_Datei_GeraeteAuswahl_Click() {
  if (runner_.busy() || tick_running_) {
    host().Beep();
    return;
  }
  const bool chosen = online_.SelectDevice();
  UpdateCaption();
  if (chosen && online_.online()) StartRecording();
}

recorder::DeviceSeconds SchreiberForm::EndStart() const {
  // Online, the end is now; offline, it is the last record drawn. 0 means unknown, and JumpStart
  // then keeps the start.
  DeviceSeconds end = 0;
  if (online_.online()) {
    end = Now();
  } else if (last_result_ && last_result_->summary.last_time) {
    end = *last_result_->summary.last_time;
  }
  return nav::JumpStart(IntervalStart(), end, interval_hours_, true);
}

QString SchreiberForm::ShownFile() const {
  // The device recording is shown only while online and recording; otherwise it is the opened
  // file.
  return online_.online() && recording_.active() ? recording_.path() : current_file_;
}

void SchreiberForm::StartRecording() {
  IntervalCombo_Eval();
  // The recording starts where an end jump would put the window, so the first drawing is covered.
  const DeviceSeconds from = nav::JumpStart(IntervalStart(), Now(), interval_hours_, true);
  tick_running_ = true;  // the reads let events through: no tick meanwhile
  // A device without readable recorder data leaves the file shown (the
  // reason was reported).
  if (!recording_.Start(online_.device_address(), from)) recording_.Stop();
  tick_running_ = false;
  // Cleared so that the new file's first check has no previous stamp and gives no redraw.
  watch_.Clear();
  // Jumps to the end and draws, showing the recording or, failing that, the opened file.
  DateTopCmd_Click(1);
}

void SchreiberForm::ServerAliveTimer_Timer() {
  // A tick whose device read still runs is skipped rather than run twice.
  if (tick_running_) return;
  tick_running_ = true;
  // An end request stays until the window could close (not while drawing).
  terminate_requested_ = online_.KeepAlive() || terminate_requested_;
  if (terminate_requested_) {
    close();
  } else if (!runner_.busy()) {
    // Online: what the device recorded since the last tick.
    if (online_.online() && online_.connected()) recording_.Update();
    if (!runner_.busy()) CheckFileUpdate();
  }
  tick_running_ = false;
}

void SchreiberForm::CheckFileUpdate() {
  // Online the device's blocks are always followed.
  const QString file = ShownFile();
  // Online, the file is always followed; offline, only with the refresh option. Either way,
  // nothing is watched without a file.
  if (!(online_.online() || Action(u"M_Datei_MitRefresh"_s)->isChecked()) || file.isEmpty()) {
    watch_.Clear();
    return;
  }
  // Take records the new stamp even when no redraw follows, so the next check compares against it.
  nav::RefreshCheck check = watch_.Take(file);
  check.zoomed = zoom_.zoomed();
  check.measure_bars = bars_.count();
  check.start = IntervalStart();
  check.hours = interval_hours_;
  if (last_result_ && last_result_->summary.last_time) {
    check.last_record = *last_result_->summary.last_time;
  }
  if (!nav::RefreshDue(check)) return;
  // The redraw follows the end and stays silent.
  follows_end_ = true;
  quiet_draw_ = true;
  DrawDiagramRepeat();
}

// ---------------------------------------------------------------- keyboard

bool SchreiberForm::eventFilter(QObject* watched, QEvent* event) {
  // Evaluation on focus loss normalises the text; the event passes on.
  if (event->type() == QEvent::FocusOut && watched == IntervalCombo->lineEdit()) {
    IntervalCombo_Eval();
    return false;
  }
  if (event->type() != QEvent::KeyPress) return QMainWindow::eventFilter(watched, event);
  // The window sees keys before its controls.
  auto* widget = qobject_cast<QWidget*>(watched);
  // Only widgets of this window are handled; dialogs and other windows keep their keys.
  if (!widget || widget->window() != this || !widget->isWidgetType()) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  // The keypad flag is stripped so that keypad keys match the same cases.
  const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
  // Set by any key with Shift held, and cleared on the window's key release.
  if (mods & Qt::ShiftModifier) shift_held_ = true;
  switch (key->key()) {
    case Qt::Key_Escape:
      // Escape is handled only during a drawing; otherwise it reaches the control.
      if (!runner_.busy()) return false;
      repeat_pending_ = false;
      runner_.Cancel();
      return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      DatePlusCmd_Click(key->key() == Qt::Key_PageUp ? 0 : 1);
      return true;
    case Qt::Key_Home:
    case Qt::Key_End:
      if (!(mods & Qt::ControlModifier)) return false;
      DateTopCmd_Click(key->key() == Qt::Key_Home ? 0 : 1);
      return true;
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
    case Qt::Key_4:
      // Exactly Ctrl, with no other modifier, toggles a quick check.
      if (mods != Qt::ControlModifier) return false;
      SubsetCheck[key->key() - Qt::Key_1]->toggle();
      return true;
    case Qt::Key_E:
    case Qt::Key_D:
      if (mods != (Qt::ControlModifier | Qt::ShiftModifier)) return false;
      // The language of the next start.
      settings_.LanguageToRegistry(key->key() == Qt::Key_E ? u"eng"_s : u"deu"_s);
      // The language also switches for this session's later texts. Two beeps half a second apart
      // confirm it, blocking the window meanwhile.
      settings_.set_language_english(key->key() == Qt::Key_E);
      host().Beep();
      QThread::msleep(500);
      host().Beep();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter in the start-time picker draws at once.
      if (widget == DTPicker || DTPicker->isAncestorOf(widget)) {
        // Shift+Enter is consumed without drawing.
        if (!shift_held_) DrawDiagram();
        return true;
      }
      return false;
    default:
      return false;
  }
}

void SchreiberForm::keyReleaseEvent(QKeyEvent* event) {
  // Any release clears the flag, whichever key it was.
  shift_held_ = false;
  QMainWindow::keyReleaseEvent(event);
}

// ------------------------------------------------------------------- close

void SchreiberForm::closeEvent(QCloseEvent* event) {
  if (runner_.busy()) {
    // A drawing runs: it is stopped, and the window stays.
    repeat_pending_ = false;
    runner_.Cancel();
    // The ignored close leaves the window open; a second close succeeds once the runner is idle.
    event->ignore();
    return;
  }
  // Going offline and deleting the device recording happen before the settings are written.
  online_.SwitchOffline();
  recording_.Stop();
  Action(u"M_Datei_Online"_s)->setChecked(false);
  foundation::SettingsStore& store = settings_.store();
  if (foundation::ReadOption(store, foundation::kOptionStoreSettings) != 0) {
    StoreSkin(settings_slot_);
  }
  if (foundation::ReadOption(store, foundation::kOptionStoreSize) != 0) {
    // Maximised or minimised windows store their normal geometry, so the next start opens in a
    // usable size.
    WriteWindowPlacement(store, isMaximized() || isMinimized() ? normalGeometry() : geometry());
  }
  // The opened file is always saved, whatever the options, and is read back as last_file_ at the
  // next start.
  store.Write(QString::fromLatin1(foundation::kAppKardo),
              QString::fromLatin1(foundation::kSectionInternal), QString::fromLatin1(kKeyLastFile),
              current_file_);
  event->accept();
}

}  // namespace kardo::viewer
