// The main window on the offscreen platform: captions in both languages,
// redraw coalescing, closing during a drawing, paging by keyboard, the
// Collector channel and the start form's language question. Drawings run a
// scripted function that waits until it is cancelled or released.

#include "kardo/viewer/schreiber_form.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <atomic>

#include "foundation/collector_channel.h"
#include "kardo/viewer/schreiber_start_form.h"
#include "test_support.h"

namespace kardo::viewer {
namespace {

using namespace Qt::StringLiterals;
using foundation::testing::ScriptedHost;

// Fixture for the main window tests; each test builds its own form through Open and drives
// drawings through the released_ flag and the draws_ counter.
class Window : public ::testing::Test {
 protected:
  // The language is written to the store before the form is constructed, because the caption test
  // expects the form to come up in the stored language; calling Open again replaces form_ and
  // destroys the previous window.
  void Open(bool english) {
    store_.Write(u"TKServer"_s, u"Misc"_s, u"language"_s, english ? u"eng"_s : u"deu"_s);
    form_ = std::make_unique<SchreiberForm>(settings_, QString(), &host_);
    // A file to draw; the scripted drawing does not read it.
    form_->SetCurrentFile(dir_.filePath(u"station.kdt"_s));
    form_->Runner().set_draw_function(
        [this](const engine::ChartRequest& request, const engine::ChartCallbacks& callbacks) {
          ++draws_;
          engine::ChartResult result;
          result.t1 = request.start;
          result.t2 = request.start + 3600;
          // The loop keeps the drawing running until the test sets released_ or progress returns
          // false, which these tests use as the cancel signal; a drawing ended by cancelling
          // reports cancelled, one ended by release does not, and both report one hour after the
          // requested start with no data.
          while (!released_ && callbacks.progress(0.5))
            QThread::msleep(2);
          result.cancelled = !released_;
          result.no_data = true;
          return result;
        });
  }

  void WaitIdle() {
    // Polls for up to five seconds; being an ASSERT inside a helper, a timeout ends only this
    // helper, and the calling test carries on.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form_->DrawBusy(); }, 5000));
  }

  // Members are built in declaration order, so dir_ must come first because store_ and settings_
  // take their paths from it; form_ is destroyed before host_ and settings_, which it was given.
  QTemporaryDir dir_;
  foundation::SettingsStore store_{dir_.filePath(u"cfg"_s)};
  foundation::AppSettings settings_{store_, u"Kardo"_s, dir_.path()};
  ScriptedHost host_;
  std::unique_ptr<SchreiberForm> form_;
  std::atomic<int> draws_{0};
  std::atomic<bool> released_{false};
};

TEST_F(Window, MenuCaptionsAndShortcutsInBothLanguages) {
  struct Entry {
    const char* name;
    const char* german;
    const char* english;
    QKeySequence key;
  };
  const Entry entries[] = {
      {"M_Datei", "&Datei", "&File", {}},
      {"M_Datei_Oeffnen", "Ö&ffnen ...", "&Open ...", Qt::Key_F3},
      {"M_Datei_Online", "&Online", "Onl&ine", QKeySequence(Qt::CTRL | Qt::Key_F3)},
      {"M_Datei_Statistik", "&Statistik ...", "&Statistics ...", Qt::Key_F6},
      {"M_Datei_Beenden", "&Beenden", "E&xit", Qt::Key_F12},
      {"M_Bearbeiten_Messungen3",
       "M&odifizieren der letzten Messung ...",
       "&Modify Last Reading ...",
       {}},
      {"M_Bearbeiten_ChartEigenschaften", "Chart &Setup ...", "Chart &Setup ...",
       QKeySequence(Qt::CTRL | Qt::Key_F11)},
      {"M_Ansicht_Dia3", "Diagramm  U+I + cos(phi)", "Diagram  U+I + cos(phi)", {}},
      {"M_Ansicht_Uebereinander", "Über&einander darstellen", "Tile &Vertically", {}},
      {"M_Ansicht_Verdichten",
       "Ver&dichten ab 24h / 14Tagen(NK)",
       "Co&mpress from 24h / 14days(NK) on",
       {}},
      {"M_Ansicht_IntervallStartZeit3",
       "Har&monisieren von Start+Dauer",
       "Harmoni&ze Start+Period",
       {}},
      {"M_Ansicht_Refresh", "&Refresh", "&Refresh", Qt::Key_F2},
      {"M_Skalierung_U5", "U  &Toleranz Band", "U  &Tolerance band", {}},
      {"M_Extras_SammlerUpdate", "Sammler + &Update starten", "Start Collector + &Update", {}},
      {"M_Extras_RecallCurrent", "Aktuell", "Current",
       QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F12)},
      {"M_Extras_StoreCurrent", "Aktuell", "Current", QKeySequence(Qt::CTRL | Qt::Key_S)},
      {"M_Hilfe_Hilfe", "&Hilfe", "&Help", Qt::Key_F1},
      {"M_Hilfe_Info", "Inf&o", "&About ...", {}},
  };
  // Each language gets its own form built from the language that Open wrote; an entry with an
  // empty key sequence expects the action to have no shortcut at all.
  for (const bool english : {false, true}) {
    Open(english);
    for (const Entry& e : entries) {
      QAction* action = form_->Action(QString::fromLatin1(e.name));
      ASSERT_NE(action, nullptr) << e.name;
      EXPECT_EQ(action->text(), QString::fromUtf8(english ? e.english : e.german)) << e.name;
      EXPECT_EQ(action->shortcut(), e.key) << e.name;
    }
    // The refresh button is found by its object name and only its tooltip is compared.
    auto* refresh = form_->findChild<QWidget*>(u"RefreshCmd"_s);
    EXPECT_EQ(refresh->toolTip(), english ? u"Refresh graph"_s : u"Neuzeichnen"_s);
  }
}

TEST_F(Window, ExportAndStatisticsOpenWithWhatTheChartShows) {
  Open(false);
  form_->SetCurrentFile(dir_.filePath(u"station.kdt"_s));
  const recorder::DeviceSeconds start = recorder::ToDeviceSeconds({2024, 5, 1, 6, 0, 0});
  form_->SetIntervalStart(start);
  form_->Action(u"M_Datei_DataExport"_s)->trigger();
  export_widgets::ExportForm* exp = form_->DataExportWindow();
  ASSERT_NE(exp, nullptr);
  EXPECT_TRUE(exp->isVisible());
  EXPECT_EQ(exp->source_path(), form_->CurrentFile());
  // The export form's end picker is expected three hours after the chart start, so 06:00 becomes
  // 09:00.
  EXPECT_EQ(
      export_widgets::ToDeviceSeconds(exp->findChild<QDateTimeEdit*>(u"DTPickerBis"_s)->dateTime()),
      start + 3 * 3600);

  form_->Action(u"M_Datei_Statistik"_s)->trigger();
  ASSERT_NE(form_->StatisticsWindow(), nullptr);
  EXPECT_TRUE(form_->StatisticsWindow()->isVisible());
  // A time stamp double-clicked in the report comes back as the middle of the chart.
  released_ = true;
  // released_ is set just before this line, so any drawing started by the double-click ends
  // without waiting for a cancel, and WaitIdle at the end lets it finish before the form goes
  // away.
  const recorder::DeviceSeconds t = recorder::ToDeviceSeconds({2024, 5, 5, 12, 0, 0});
  const export_engine::DateTimeFormat format(
      export_widgets::SystemDateTimeFormat(settings_).toStdString());
  // The time stamp is put in braces and formatted with the system date-time format, so it reads
  // back as the same device seconds.
  form_->StatisticsWindow()->TextLineAppend(u"Umax   = 230,0 V   {"_s +
                                            QString::fromStdString(format.Format(t)) + u'}');
  const auto* report = form_->StatisticsWindow()->findChild<QPlainTextEdit*>(u"Text1"_s);
  // The position passed is where "Umax" starts, a point inside the appended line.
  form_->StatisticsWindow()->Text1_DoubleClick(report->document()->find(u"Umax"_s).position());
  // With the three-hour period the stamp lands in the middle: 12:00 minus 5400 s gives a start of
  // 10:30.
  EXPECT_EQ(form_->IntervalStart(), t - 3 * 3600 / 2);
  WaitIdle();
}

TEST_F(Window, ThreeRedrawRequestsDuringADrawingGiveOneFurtherDrawing) {
  Open(false);
  form_->DrawDiagram();
  ASSERT_TRUE(QTest::qWaitFor([this] { return draws_ == 1; }, 5000));
  // While the first drawing is held, three repeat requests do not start drawings at once, so
  // DrawingsStarted stays 1. The first drawing is ended early, since draws_ reaches 2 before
  // released_ is set, and just one more drawing follows.
  form_->DrawDiagramRepeat();
  form_->DrawDiagramRepeat();
  form_->DrawDiagramRepeat();
  EXPECT_EQ(form_->DrawingsStarted(), 1);
  ASSERT_TRUE(QTest::qWaitFor([this] { return draws_ == 2; }, 5000));
  released_ = true;
  WaitIdle();
  // The extra 50 ms gives a queued third drawing time to start before the counts are checked.
  QTest::qWait(50);
  EXPECT_EQ(draws_, 2);
  EXPECT_EQ(form_->DrawingsStarted(), 2);
}

TEST_F(Window, ClosingDuringADrawingCancelsItAndKeepsTheWindow) {
  Open(true);
  form_->show();
  form_->DrawDiagram();
  ASSERT_TRUE(form_->DrawBusy());
  // Closing while busy is refused; the drawing sees progress return false and ends.
  EXPECT_FALSE(form_->close());
  EXPECT_TRUE(form_->isVisible());
  WaitIdle();  // the drawing saw the cancel request and ended
  EXPECT_EQ(draws_, 1);
  // Once idle the close goes through, and the current file is stored as LastFile under
  // Kardo/INTERNAL.
  EXPECT_TRUE(form_->close());
  EXPECT_EQ(store_.Read(u"Kardo"_s, u"INTERNAL"_s, u"LastFile"_s), form_->CurrentFile());
}

TEST_F(Window, PageDownWithOneDayMovesTheStartByADay) {
  // released_ is set before Open so every drawing in this test ends at once.
  released_ = true;
  Open(false);
  form_->show();
  auto* combo = form_->findChild<QComboBox*>(u"IntervalCombo"_s);
  auto* picker = form_->findChild<QDateTimeEdit*>(u"DTPicker"_s);
  // "1 T" sets a one-day period, which IntervalHours reports as 24.
  combo->setEditText(u"1 T"_s);
  const recorder::DeviceSeconds start = recorder::ToDeviceSeconds({2024, 3, 31, 6, 0, 0});
  form_->SetIntervalStart(start);
  // Setting the start leaves a refresh pending; the last check expects it cleared after the
  // key-triggered drawings have run.
  EXPECT_TRUE(form_->RefreshPending());
  // The picker has the focus; the window takes the key first.
  picker->setFocus();
  // PageDown adds one period of 86400 s; PageUp, sent to the combo box below, takes it off again.
  QTest::keyClick(picker, Qt::Key_PageDown);
  EXPECT_EQ(form_->IntervalStart(), start + 86400);
  EXPECT_DOUBLE_EQ(form_->IntervalHours(), 24);
  WaitIdle();
  QTest::keyClick(combo, Qt::Key_PageUp);
  EXPECT_EQ(form_->IntervalStart(), start);
  WaitIdle();
  EXPECT_FALSE(form_->RefreshPending());
}

TEST_F(Window, CollectorEntriesSendTheirRequestToARunningCollector) {
  Open(false);
  QLocalServer collector;
  // removeServer clears a name left behind by an earlier run so that listen can succeed.
  QLocalServer::removeServer(foundation::CollectorServerName());
  ASSERT_TRUE(collector.listen(foundation::CollectorServerName()));
  QStringList received;
  // The text of every incoming connection is trimmed and appended, so the two menu entries must
  // yield two messages in the order they were triggered.
  QObject::connect(&collector, &QLocalServer::newConnection, [&] {
    QLocalSocket* socket = collector.nextPendingConnection();
    QObject::connect(socket, &QLocalSocket::readyRead, [&received, socket] {
      received << QString::fromUtf8(socket->readAll()).trimmed();
    });
  });
  form_->Action(u"M_Extras_Sammler"_s)->trigger();
  form_->Action(u"M_Extras_SammlerUpdate"_s)->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }, 5000));
  EXPECT_EQ(received, (QStringList{u"activate"_s, u"select-and-update"_s}));
  // The host was given no message to show, so both requests went to the listening collector.
  EXPECT_TRUE(host_.messages.isEmpty());
}

TEST(StartForm, AsksForTheLanguageOnlyWhenNoneIsStored) {
  // This store sits directly in the temporary folder and holds no language yet, so Run has to ask.
  QTemporaryDir dir;
  foundation::SettingsStore store(dir.path());
  foundation::AppSettings settings(store, u"Kardo"_s, dir.path());
  ScriptedHost host;
  // The answer has spaces around it; the checks below show that it is trimmed, that 1 selects
  // English and that English is stored as "eng".
  host.inputs = {u" 1 "_s};
  EXPECT_TRUE(SchreiberStartForm::Run(settings, host));
  EXPECT_TRUE(settings.language_english());
  EXPECT_EQ(store.Read(u"TKServer"_s, u"Misc"_s, u"language"_s), u"eng"_s);
  EXPECT_TRUE(host.prompts[0].contains(u" 1    : English"_s));
  EXPECT_TRUE(SchreiberStartForm::Run(settings, host));  // stored: no question
  // Only the first run prompted; the second run found the stored language.
  EXPECT_EQ(host.prompts.size(), 1);

  QTemporaryDir other;
  foundation::SettingsStore fresh(other.path());
  foundation::AppSettings unset(fresh, u"Kardo"_s, other.path());
  host.inputs = {u"2"_s};
  // On a fresh store the answer "2" makes Run return false and beep once.
  EXPECT_FALSE(SchreiberStartForm::Run(unset, host));
  EXPECT_EQ(host.beeps, 1);
}

}  // namespace
}  // namespace kardo::viewer
