// The main window's measure bars, zoom and scaling, setup dialog, online
// mode and file-update refresh on the offscreen platform. Drawings return a
// made-up regulator window at once; the communication component and the
// connection dialog are scripted.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "foundation/kardo_settings.h"
#include "kardo/viewer/schreiber_form.h"
#include "kardo/viewer/schreiber_setup.h"
#include "tests/foundation/fake_server.h"
#include "tests/foundation/scripted_host.h"

namespace kardo::viewer {
namespace {

using namespace Qt::StringLiterals;
using foundation::testing::DialogScript;
using foundation::testing::FakeDialog;
using foundation::testing::FakeServer;
using foundation::testing::ScriptedHost;
using foundation::testing::ServerScript;
using recorder::DeviceSeconds;

const DeviceSeconds kFileEnd = recorder::ToDeviceSeconds({2024, 3, 12, 12, 0, 0});

// The component of the test: it asks the viewer to end when told to.
class EndingServer : public FakeServer {
 public:
  EndingServer(ServerScript& script, bool& end) : FakeServer(script), end_(end) {}
  bool CTerminateApps() override { return std::exchange(end_, false); }

 private:
  bool& end_;
};

class Tools : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.Write(u"TKServer"_s, u"Misc"_s, u"language"_s, u"eng"_s);
    file_ = dir_.filePath(u"station.kdt"_s);
    QFile f(file_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("id=1;typ=TRQ-N;name=Test\r\n");
    f.close();
    server_.reply = [](const QString& command) {
      if (command == u"1,1,+,!"_s) return u"2"_s;
      if (command.endsWith(u":dirn_"_s)) return u"Station 5"_s;
      return QString();
    };
    form_ = std::make_unique<SchreiberForm>(
        settings_, QString(), &host_, nullptr,
        [this] { return std::make_unique<EndingServer>(server_, end_); },
        [this] { return std::make_unique<FakeDialog>(dialog_); });
    // A regulator window: U every minute from the start, set point 100 V
    // +/- 2 %, tap 5; the file ends at kFileEnd.
    form_->Runner().set_draw_function(
        [](const engine::ChartRequest& request, const engine::ChartCallbacks&) {
          engine::ChartResult r;
          r.header.kind = recorder::kKindRegulator;
          r.curves_table = request.curves;
          recorder::CountEnabledSlots(r.curves_table, r.header, request.english);
          r.t1 = request.start;
          r.t2 = request.start + static_cast<DeviceSeconds>(request.hours * 3600) - 1;
          r.summary.first_time = kFileEnd - 86400;
          r.summary.last_time = kFileEnd;
          engine::ChartCurve u{1, 0, "U [V]", {}};
          for (DeviceSeconds t = r.t1; t <= std::min(r.t2, kFileEnd); t += 60)
            u.points.push_back({t, 100.5f});
          r.data.curves = {u};
          r.setpoint_curve = 0;
          r.data.setpoint_line = {{r.t1, 100, 2}, {r.t2, 100, 2}};
          r.data.tap_changes = {{r.t1, 5}};
          r.data.samples = static_cast<std::int64_t>(u.points.size());
          r.no_data = u.points.empty();
          return r;
        });
    form_->SetCurrentFile(file_);
    form_->resize(1000, 700);
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    // The window at the file's end: 10:00 to 13:00.
    form_->ShowInterval(kFileEnd - 7200, u"3 h"_s);
    WaitIdle();
  }

  void WaitIdle() {
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form_->DrawBusy(); }, 5000));
  }

  double At(DeviceSeconds t) const { return recorder::DateValueFromSeconds(t); }

  QTemporaryDir dir_;
  foundation::SettingsStore store_{dir_.filePath(u"cfg"_s)};
  foundation::AppSettings settings_{store_, u"Kardo"_s, dir_.path()};
  ScriptedHost host_;
  ServerScript server_;
  DialogScript dialog_;
  bool end_ = false;
  QString file_;
  std::unique_ptr<SchreiberForm> form_;
};

TEST_F(Tools, AClickPlacesABarWhoseReadingsCanBeCopied) {
  chart::ChartWidget& chart = form_->Chart();
  chart.ReplotNow();
  const QRectF area = chart.PlotArea();
  QWidget* plot = chart.findChild<QWidget*>(u"ChartPlot"_s);
  QTest::mouseClick(plot, Qt::LeftButton, {}, area.center().toPoint());
  ASSERT_EQ(form_->Bars().count(), 1);
  EXPECT_EQ(chart.measure_lines().size(), 1u);
  // The tests run with a German system locale: decimal comma.
  EXPECT_EQ(form_->PanelText(3), u"U: 100,5 V"_s);
  EXPECT_EQ(form_->PanelText(6), u"100,0 V +/-2,0 V (2,0%)"_s);
  EXPECT_EQ(form_->PanelText(8), u"5"_s);

  form_->InsertMeasureBar(At(kFileEnd - 3600), -1);
  EXPECT_TRUE(form_->PanelText(12).startsWith(u"Difference 1->2  dt "_s));
  form_->Action(u"M_Bearbeiten_Messungen0"_s)->trigger();
  const QStringList lines = QApplication::clipboard()->text().split(u"\r\n"_s);
  ASSERT_EQ(lines.size(), 3);  // two lines and the end of the last
  EXPECT_TRUE(lines[0].startsWith(u"1: "_s));
  EXPECT_TRUE(lines[1].startsWith(u"2: "_s));
  EXPECT_FALSE(lines[1].contains(u'|'));

  // "Modify Last Reading": the time typed in the system's date order.
  host_.inputs = {u"12.03.24 11:30:00"_s};
  form_->Action(u"M_Bearbeiten_Messungen3"_s)->trigger();
  EXPECT_EQ(form_->Bars().bar(2).t, kFileEnd - 1800);
  EXPECT_EQ(host_.prompts.back(), u"Modify Timestamp of Reading No.2:"_s);
  host_.inputs = {u"not a time"_s};
  form_->Action(u"M_Bearbeiten_Messungen3"_s)->trigger();
  EXPECT_EQ(form_->Bars().bar(2).t, kFileEnd - 1800);

  form_->Action(u"M_Bearbeiten_Messungen1"_s)->trigger();
  EXPECT_EQ(form_->Bars().count(), 1);
  form_->RefreshCmd_Click();  // a drawing starts without bars
  EXPECT_EQ(form_->Bars().count(), 0);
  EXPECT_TRUE(chart.measure_lines().empty());
  WaitIdle();
}

TEST_F(Tools, ZoomOutStepsBackAndTheZoomedRangeBecomesTheInterval) {
  chart::ChartWidget& chart = form_->Chart();
  const double ten = At(kFileEnd - 7200);
  Q_EMIT chart.ZoomFinished(ten, ten + 1.0 / 24, 99, 101, true, 0);
  chart.SetZoomRange(ten, ten + 1.0 / 24);
  Q_EMIT chart.ZoomFinished(ten, ten + 2.0 / 24, 0, 0, false, 0);
  chart.SetZoomRange(ten, ten + 2.0 / 24);
  EXPECT_EQ(form_->Zoom().level(), 2);
  form_->Action(u"M_Ansicht_ZoomOut"_s)->trigger();
  EXPECT_EQ(form_->Zoom().level(), 1);
  EXPECT_NEAR(chart.XRange().second, ten + 1.0 / 24, 1e-9);
  EXPECT_EQ(chart.YRange(0), (std::pair<double, double>(99, 101)));  // the box zoom's values

  // Zoom Range --> Full Range: 10:00 and "1 h"; Last Full Range brings 3 h back.
  form_->Zoom2Voll();
  EXPECT_EQ(form_->IntervalStart(), kFileEnd - 7200);
  EXPECT_EQ(form_->findChild<QComboBox*>(u"IntervalCombo"_s)->currentText(), u"1 h"_s);
  WaitIdle();
  EXPECT_FALSE(form_->Zoom().zoomed());
  form_->Zoom2Voll();
  EXPECT_EQ(form_->findChild<QComboBox*>(u"IntervalCombo"_s)->currentText(), u"3 h"_s);
  WaitIdle();
  const int beeps = host_.beeps;
  form_->Zoom2Voll();  // the saved range is shown already
  form_->ZoomOut();    // level 0
  form_->UndoZoom();
  EXPECT_EQ(host_.beeps, beeps + 3);
}

TEST_F(Tools, VoltageScalingHoldsAcrossDrawings) {
  form_->Action(u"M_Skalierung_U2"_s)->trigger();  // +/-5 %
  EXPECT_EQ(form_->Chart().axis_scale(0).min, 95);
  EXPECT_EQ(form_->Chart().axis_scale(0).max, 105);
  form_->RefreshCmd_Click();
  WaitIdle();
  EXPECT_TRUE(form_->Chart().axis_scale(0).manual);
  EXPECT_TRUE(form_->Action(u"M_Skalierung_U2"_s)->isChecked());
  form_->Action(u"M_Skalierung_U5"_s)->trigger();  // the tolerance band: +/-2 %
  EXPECT_EQ(form_->Chart().axis_scale(0).min, 98);
  form_->Action(u"M_Skalierung_U0"_s)->trigger();
  EXPECT_FALSE(form_->Chart().axis_scale(0).manual);
}

TEST_F(Tools, ATouchedFileIsRedrawnAtItsEndButNotWhileZoomed) {
  // The ticks come from the test; the file watcher reports on its own.
  form_->findChild<QTimer*>(u"ServerAliveTimer"_s)->stop();
  form_->Action(u"M_Datei_MitRefresh"_s)->setChecked(true);
  form_->ServerAliveTimer_Timer();  // the first look at the file
  const auto append = [this] {
    QFile f(file_);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("x");
  };
  int drawings = form_->DrawingsStarted();
  append();
  form_->ServerAliveTimer_Timer();
  EXPECT_EQ(form_->DrawingsStarted(), drawings + 1);
  WaitIdle();
  // Without a tick: the watcher's report.
  append();
  EXPECT_TRUE(QTest::qWaitFor([&] { return form_->DrawingsStarted() == drawings + 2; }, 10000));
  WaitIdle();

  Q_EMIT form_->Chart().ZoomFinished(At(kFileEnd - 3600), At(kFileEnd), 0, 0, false, 0);
  drawings = form_->DrawingsStarted();
  append();
  form_->ServerAliveTimer_Timer();
  QTest::qWait(50);  // the file watcher's report too
  EXPECT_EQ(form_->DrawingsStarted(), drawings);

  // Paged back a day: the file's end is out of view.
  form_->Chart().UndoZoom();
  form_->ShowInterval(kFileEnd - 86400, u"3 h"_s);
  WaitIdle();
  form_->ServerAliveTimer_Timer();
  drawings = form_->DrawingsStarted();
  append();
  form_->ServerAliveTimer_Timer();
  EXPECT_EQ(form_->DrawingsStarted(), drawings);
}

TEST_F(Tools, OnlineWithoutADeviceOffersTheListOnceAndStaysOffline) {
  server_.reply = [](const QString&) { return QString(); };  // nobody answers the probe
  form_->Action(u"M_Datei_Online"_s)->trigger();
  EXPECT_FALSE(form_->Online().online());
  EXPECT_FALSE(form_->Action(u"M_Datei_Online"_s)->isChecked());
  ASSERT_EQ(host_.messages.size(), 1);
  EXPECT_EQ(host_.messages[0], u"No device connected! Please check connection"_s);
  EXPECT_EQ(server_.opens, 1);  // the list was cancelled: no second try
  EXPECT_EQ(form_->Online().ecl().ServerState(), foundation::kStateNoServer);
}

TEST_F(Tools, AnEndRequestClosesThroughTheNormalSequence) {
  // The scripted device answers the probe and the directory query only: it
  // has no recorder to read, and the file stays shown.
  form_->Action(u"M_Datei_Online"_s)->trigger();
  ASSERT_TRUE(form_->Online().online());
  EXPECT_TRUE(server_.sent.contains(u"AA::dirn_"_s));
  EXPECT_TRUE(form_->windowTitle().endsWith(u"AA: - Online "_s));
  WaitIdle();
  dialog_.chosen_device = u"ba:Station 7  [North]"_s;
  form_->Action(u"M_Datei_GeraeteAuswahl"_s)->trigger();
  EXPECT_EQ(form_->Online().device_address(), u"BA:"_s);
  EXPECT_TRUE(server_.sent.contains(u"BA::dirn_"_s));
  WaitIdle();

  form_->ServerAliveTimer_Timer();
  EXPECT_TRUE(form_->isVisible());
  // The request comes while a drawing runs: the close is refused then and
  // made at the next tick.
  form_->RefreshCmd_Click();
  ASSERT_TRUE(form_->DrawBusy());
  end_ = true;
  form_->ServerAliveTimer_Timer();
  EXPECT_TRUE(form_->isVisible());
  WaitIdle();
  form_->ServerAliveTimer_Timer();
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(server_.closes, 1);
  EXPECT_EQ(store_.Read(u"Kardo"_s, u"INTERNAL"_s, u"LastFile"_s), file_);
}

TEST_F(Tools, SetupCaptionClipboardOnlyChangeAndCurveChoice) {
  SetupValues values;
  values.curves = form_->Curves();
  SchreiberSetup none(settings_, values, 0);
  EXPECT_TRUE(none.windowTitle().endsWith(u"Device Type: ?"_s));

  SchreiberSetup setup(settings_, values, recorder::kKindRegulator);
  bool last_redraw = false;
  recorder::CurveTable applied;
  EXPECT_EQ(setup.windowTitle(), u"Quick Setup - Device Type: TRQ-N"_s);
  QObject::connect(&setup, &SchreiberSetup::Applied, [&](const SetupValues& v, bool redraw) {
    last_redraw = redraw;
    applied = v.curves;
  });
  auto* apply = setup.findChild<QPushButton*>(u"ApplyCommand"_s);
  EXPECT_FALSE(apply->isEnabled());
  setup.findChild<QRadioButton*>(u"OptionJPG1"_s)->click();
  EXPECT_TRUE(apply->isEnabled());
  apply->click();
  EXPECT_FALSE(last_redraw);
  EXPECT_FALSE(apply->isEnabled());
  EXPECT_EQ(foundation::ReadOption(store_, foundation::kOptionClipAsJpg), 1);

  QTest::keyClick(&setup, Qt::Key_2, Qt::ControlModifier);  // curve 2 on
  apply->click();
  EXPECT_TRUE(last_redraw);
  EXPECT_EQ(applied.slots[1].enabled, !values.curves.slots[1].enabled);

  // Through the window: a clipboard-only change draws nothing.
  const int drawings = form_->DrawingsStarted();
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<SchreiberSetup*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QRadioButton*>(u"OptionJPG2"_s)->click();
    dialog->findChild<QPushButton*>(u"OkCommand"_s)->click();
  });
  form_->Action(u"M_Bearbeiten_Setup"_s)->trigger();
  EXPECT_EQ(form_->DrawingsStarted(), drawings);
  EXPECT_EQ(foundation::ReadOption(store_, foundation::kOptionClipAsJpg), 2);
}

}  // namespace
}  // namespace kardo::viewer
