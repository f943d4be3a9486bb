// Online end to end: the main window with the real communication component
// against the device simulator on a free loopback port. Switching online
// reads the device's recent blocks and draws them; every tick reads what the
// device recorded since and redraws.

#include <gtest/gtest.h>

#include <QAction>
#include <QTemporaryDir>
#include <QTest>

#include "devsim/server/server_thread.h"
#include "kardo/viewer/schreiber_form.h"
#include "tests/commlink/simulator_connection.h"
#include "tests/foundation/scripted_host.h"

namespace kardo::viewer {
namespace {

using namespace Qt::StringLiterals;

TEST(Online, TheChartShowsTheDevicesRecentDataAndFollowsIt) {
  devsim::server::ServerThread sim;
  devsim::server::ServerOptions options;
  options.devices = {"AA:ver=2.5,name=Nord,days=0.2,rec=grow"};
  std::string error;
  ASSERT_TRUE(sim.Start(options, &error)) << error;

  QTemporaryDir dir;
  foundation::SettingsStore store(dir.filePath(u"cfg"_s));
  store.Write(u"TKServer"_s, u"Misc"_s, u"language"_s, u"eng"_s);
  ASSERT_EQ(commlink::testing::WriteSimulatorConnection(store.folder(), sim.port()), QString());
  foundation::AppSettings settings(store, u"Kardo"_s, dir.path());
  foundation::testing::ScriptedHost host;
  SchreiberForm form(settings, QString(), &host);
  const auto idle = [&form] { return QTest::qWaitFor([&] { return !form.DrawBusy(); }, 20000); };

  form.Action(u"M_Datei_Online"_s)->trigger();
  ASSERT_TRUE(form.Online().online()) << host.messages.join(u'\n').toStdString();
  EXPECT_TRUE(form.windowTitle().endsWith(u"Simulator AA: - Online "_s));
  ASSERT_TRUE(idle());
  EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join(u'\n').toStdString();
  const engine::ChartResult* result = form.LastResult();
  ASSERT_NE(result, nullptr);
  ASSERT_TRUE(result->error.empty()) << result->error;
  EXPECT_EQ(result->header.kind, recorder::kKindRegulator);
  EXPECT_GT(result->data.samples, 0);
  ASSERT_TRUE(result->summary.last_time);
  // The window ends three quarters of a period after the present.
  EXPECT_LE(result->t1, *result->summary.last_time);
  EXPECT_GE(result->t2, *result->summary.last_time);
  const std::int64_t samples = result->data.samples;

  // The device goes on recording; a tick later the chart shows it.
  const int drawings = form.DrawingsStarted();
  QTest::qWait(2100);
  form.ServerAliveTimer_Timer();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.DrawingsStarted() > drawings; }, 20000));
  ASSERT_TRUE(idle());
  EXPECT_GT(form.LastResult()->data.samples, samples);

  form.Action(u"M_Datei_Online"_s)->trigger();
  EXPECT_FALSE(form.Online().online());
  EXPECT_EQ(form.Online().ecl().ServerState(), foundation::kStateNoServer);
}

}  // namespace
}  // namespace kardo::viewer
