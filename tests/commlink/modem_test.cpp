// The modem dialogue against a scripted modem: what is written, and how
// each kind of answer ends the dial.

#include "commlink/modem.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QThread>

namespace commlink {
namespace {

using namespace Qt::StringLiterals;

// A modem that answers every command line with a scripted text (echo
// included, as modems do by default).
class ScriptedModem : public Stream {
 public:
  QMap<QByteArray, QByteArray> answers;  // command without CR -> output
  QList<QByteArray> written;

  bool Open(int, QString&) override { return true; }
  bool IsOpen() const override { return true; }
  void Close() override {}
  bool Write(const QByteArray& bytes, int) override {
    const QByteArray command = bytes.endsWith('\r') ? bytes.chopped(1) : bytes;
    written << bytes;
    output_ += command + (bytes.endsWith('\r') ? "\r" : "") + answers.value(command);
    return true;
  }
  QByteArray Read(int timeout_ms) override {
    if (output_.isEmpty()) QThread::msleep(std::min(timeout_ms, 5));
    return std::exchange(output_, {});
  }

 private:
  QByteArray output_;
};

TEST(Modem, DialsAfterAttentionAndSetUp) {
  ScriptedModem modem;
  modem.answers = {
      {"AT", "\r\nOK\r\n"}, {"ATE1V1", "\r\nOK\r\n"}, {"ATDT0301234", "\r\nCONNECT 9600\r\n"}};
  std::atomic<bool> abort{false};
  QString detail;
  EXPECT_EQ(Dial(modem, u"ATE1V1"_s, u"030 1234"_s, abort, true, detail), DialOutcome::kConnected);
  EXPECT_EQ(modem.written, (QList<QByteArray>{"AT\r", "ATE1V1\r", "ATDT0301234\r"}));
}

TEST(Modem, FailuresNameTheModemsAnswer) {
  std::atomic<bool> abort{false};
  QString detail;
  ScriptedModem busy;
  busy.answers = {{"AT", "\r\nOK\r\n"}, {"ATDT1", "\r\nBUSY\r\n"}};
  EXPECT_EQ(Dial(busy, {}, u"1"_s, abort, true, detail), DialOutcome::kNotConnected);
  EXPECT_TRUE(detail.contains(u"BUSY"_s)) << detail.toStdString();

  ScriptedModem refusing;
  refusing.answers = {{"AT", "\r\nERROR\r\n"}};
  EXPECT_EQ(Dial(refusing, {}, u"1"_s, abort, true, detail), DialOutcome::kNoModem);
  EXPECT_EQ(refusing.written.size(), kModemAttentionTries);

  ScriptedModem picky;
  picky.answers = {{"AT", "\r\nOK\r\n"}, {"AT&Q9", "\r\nERROR\r\n"}};
  EXPECT_EQ(Dial(picky, u"AT&Q9"_s, u"1"_s, abort, true, detail), DialOutcome::kNoModem);
  EXPECT_TRUE(detail.contains(u"AT&Q9"_s));
  EXPECT_EQ(picky.written.size(), 2);
}

TEST(Modem, HangUpEscapesAfterSilenceAndSendsATH) {
  ScriptedModem modem;
  modem.answers = {{"+++", "\r\nOK\r\n"}, {"ATH", "\r\nOK\r\n"}};
  HangUp(modem, true);
  EXPECT_EQ(modem.written, (QList<QByteArray>{"+++", "ATH\r"}));

  // Without a carrier the modem is in command mode already.
  ScriptedModem offline;
  offline.answers = {{"ATH", "\r\nOK\r\n"}};
  HangUp(offline, false);
  EXPECT_EQ(offline.written, QList<QByteArray>{"ATH\r"});
}

}  // namespace
}  // namespace commlink
