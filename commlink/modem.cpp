#include "commlink/modem.h"

#include <QDeadlineTimer>
#include <QThread>

#include "commlink/text.h"

namespace commlink {

using namespace Qt::StringLiterals;

namespace {

// Slices of waiting, so that an abort is noticed.
constexpr int kSliceMs = 50;

constexpr Text kNoAnswer{"Modem antwortet nicht", "The modem does not answer"};
constexpr Text kSetupRefused{"Modem lehnt den Einstellbefehl ab: ",
                             "The modem refused the set-up command: "};
constexpr Text kNoConnect{"Keine Verbindung: ", "No connection: "};
constexpr Text kNoResult{"keine Antwort nach dem Wählen", "no answer after dialling"};

bool IsResult(const QString& line) {
  static const char* const kResults[] = {"OK",        "ERROR",       "NO CARRIER",
                                         "BUSY",      "NO DIALTONE", "NO DIAL TONE",
                                         "NO ANSWER", "DELAYED",     "BLACKLISTED"};
  if (line.startsWith(u"CONNECT")) return true;
  for (const char* r : kResults) {
    if (line == QLatin1StringView(r)) return true;
  }
  return false;
}

// Collects the modem's output line by line and hands out result codes;
// echoed commands and information lines are passed over.
class ResultReader {
 public:
  explicit ResultReader(Stream& stream) : stream_(stream) {}

  // The next result code, or "" when none came in `timeout_ms` (or on abort).
  QString Next(int timeout_ms, const std::atomic<bool>* abort) {
    const QDeadlineTimer deadline(timeout_ms);
    for (;;) {
      const qsizetype end = LineEnd();
      if (end >= 0) {
        const QString line = pending_.left(end).trimmed();
        pending_.remove(0, end + 1);
        if (IsResult(line)) return line;
        continue;
      }
      if (deadline.hasExpired() || (abort && abort->load()) || !stream_.IsOpen()) return {};
      const auto wait = std::min<qint64>(kSliceMs, deadline.remainingTime());
      pending_ += QString::fromLatin1(stream_.Read(static_cast<int>(wait)));
    }
  }

  void Send(const QString& command) {
    pending_.clear();
    stream_.Write(command.toLatin1() + '\r', kModemReplyTimeoutMs);
  }

 private:
  qsizetype LineEnd() const {
    const qsizetype cr = pending_.indexOf(u'\r');
    const qsizetype lf = pending_.indexOf(u'\n');
    if (cr < 0) return lf;
    if (lf < 0) return cr;
    return std::min(cr, lf);
  }

  Stream& stream_;
  QString pending_;
};

}  // namespace

DialOutcome Dial(Stream& stream, const QString& setup, const QString& number,
                 const std::atomic<bool>& abort, bool english, QString& detail) {
  ResultReader modem(stream);
  stream.Read(0);  // whatever the modem said before we came
  bool attention = false;
  for (int i = 0; i < kModemAttentionTries && !attention && !abort; ++i) {
    modem.Send(u"AT"_s);
    attention = modem.Next(kModemReplyTimeoutMs, &abort) == u"OK";
  }
  if (abort) return DialOutcome::kAborted;
  if (!attention) {
    detail = Tr(kNoAnswer, english);
    return DialOutcome::kNoModem;
  }
  if (!setup.trimmed().isEmpty()) {
    modem.Send(setup.trimmed());
    const QString result = modem.Next(kModemReplyTimeoutMs, &abort);
    if (abort) return DialOutcome::kAborted;
    if (result != u"OK") {
      detail = Tr(kSetupRefused, english) + setup.trimmed() + u" -> "_s + result;
      return DialOutcome::kNoModem;
    }
  }
  QString digits = number;
  digits.remove(u' ').remove(u'\r').remove(u'\n');
  modem.Send(u"ATDT"_s + digits);
  const QString result = modem.Next(kDialTimeoutMs, &abort);
  if (abort) return DialOutcome::kAborted;
  if (result.startsWith(u"CONNECT")) return DialOutcome::kConnected;
  // A modem that is still dialling stops at the next character; one that
  // gave a result is on-hook already.
  if (result.isEmpty() && !abort) {
    modem.Send(u"ATH"_s);
    modem.Next(kModemReplyTimeoutMs, &abort);
  }
  detail = Tr(kNoConnect, english) + (result.isEmpty() ? Tr(kNoResult, english) : result);
  return DialOutcome::kNotConnected;
}

void HangUp(Stream& stream, bool online) {
  if (!stream.IsOpen()) return;
  ResultReader modem(stream);
  if (online) {
    QThread::msleep(kEscapeGuardMs);
    stream.Read(0);
    stream.Write("+++", kModemReplyTimeoutMs);
    // The modem answers "OK" once the second guard time has passed.
    modem.Next(kEscapeGuardMs + kModemReplyTimeoutMs, nullptr);
  }
  modem.Send(u"ATH"_s);
  modem.Next(kModemReplyTimeoutMs, nullptr);
}

}  // namespace commlink
