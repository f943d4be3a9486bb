// The single-instance channel: what a later start and Kardo send is carried
// out, anything else is logged and ignored, and the socket is the user's.

#include "collector/batch/instance_channel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>

#include "tests/collector/batch/batch_fixture.h"

namespace collector::batch {
namespace {

using namespace Qt::StringLiterals;

class Channel : public testing::BatchTest {
 protected:
  // Processes events until `done` or a few seconds have passed.
  static bool SpinUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
  }
  std::size_t Count(const QString& part) const { return window_.Lines(part).size(); }

  InstanceChannel channel_{runner_};
};

TEST_F(Channel, KnownMessagesAreCarriedOutAndEverythingElseIsIgnored) {
  ASSERT_EQ(channel_.Listen(), InstanceChannel::Open::kListening);
  const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                    QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
  EXPECT_EQ(QFile::permissions(channel_.fullServerName()) & others, QFile::Permissions());
  InstanceChannel second(runner_);
  EXPECT_EQ(second.Listen(), InstanceChannel::Open::kOtherInstance);

  QLocalSocket client;
  client.connectToServer(channel_.fullServerName());
  ASSERT_TRUE(client.waitForConnected(2000));
  client.write("activate\r\ncommand-line -ft1 -h0\n\x01\x02garbage\xff\n\nselect-and-update\n");
  ASSERT_TRUE(SpinUntil([&] { return runner_.state().pendingAutoAction != 0; }));
  EXPECT_EQ(window_.activations, 1);
  EXPECT_TRUE(runner_.state().acquisition.completeFileTest);
  EXPECT_EQ(runner_.state().acquisition.headerMode, acquisition::kHeaderCancel);
  EXPECT_EQ(runner_.state().pendingAutoAction, kActionSelectAndUpdate);
  EXPECT_EQ(Count(u"Channel: unknown message ignored: ??garbage"_s), 1u);
  EXPECT_EQ(Count(u"Channel: unknown message ignored: "_s), 2u);  // the empty line too

  // A message without end is cut off at the limit; nothing of it is run.
  QLocalSocket flood;
  flood.connectToServer(channel_.fullServerName());
  ASSERT_TRUE(flood.waitForConnected(2000));
  flood.write("command-line :LOGENTRY " + QByteArray(kMaxChannelMessageBytes + 1000, 'x'));
  EXPECT_TRUE(SpinUntil([&] { return flood.state() == QLocalSocket::UnconnectedState; }));
  EXPECT_EQ(Count(u"Channel: message too long, connection closed"_s), 1u);
  EXPECT_FALSE(runner_.state().programTimerEnabled);

  // A client that says nothing is let go.
  QLocalSocket silent;
  silent.connectToServer(channel_.fullServerName());
  ASSERT_TRUE(silent.waitForConnected(2000));
  EXPECT_TRUE(SpinUntil([&] { return silent.state() == QLocalSocket::UnconnectedState; }));
}

}  // namespace
}  // namespace collector::batch
