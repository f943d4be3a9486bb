#include "collector/acquisition/recorder_read.h"

#include <vector>

#include "recorder/record_file.h"
#include "recorder/record_line_check.h"

namespace collector::acquisition {

using namespace Qt::StringLiterals;
using foundation::Bilingual;
namespace text = foundation::text;

namespace {

constexpr Bilingual kCannotSupply{"kann keine Schreiberdaten liefern",
                                  "cannot suppy recorder data"};
constexpr char kRecorderActiveQuery[] = "RecACT-?,!";
constexpr char kDirectoryQuery[] = ",dirn_";
// Blocks per group, as the requests ask for them.
constexpr char kGroupEnd[] = " 10,!+ %6!";

QString ReadRequest(const QString& address, bool old_device, const QString& continuation,
                    const QString& start_time) {
  const QString read = old_device ? u"fread#"_s : u"fread.#"_s;
  const QString end = QLatin1StringView(kGroupEnd);
  if (!continuation.isEmpty())
    return address + u',' + continuation + u",du,-1,!=,if,"_s + read + u"|/~^^^^ rec ."_s + end;
  if (!start_time.isEmpty()) return address + u',' + read + u"/~^^^^ rec "_s + start_time + end;
  return address + u',' + read + u"/~^^^^@ rec 0"_s + end;
}

// The record lines of a reply's data part: lines end with CR LF or a lone
// LF; empty lines are dropped, so that whatever line ends a device uses, the
// file gets CR LF and fixed-size lines.
std::vector<std::string> GroupLines(std::string_view data, bool old_device) {
  std::vector<std::string> lines;
  while (!data.empty()) {
    const std::size_t lf = data.find('\n');
    std::string_view line = data.substr(0, lf);
    data = lf == std::string_view::npos ? std::string_view() : data.substr(lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    lines.push_back(old_device ? std::string(line) : recorder::RecordLineFromBytes(line));
  }
  return lines;
}

bool AllAccepted(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (!recorder::CheckRecordLine(line, false).empty()) return false;
  }
  return true;
}

}  // namespace

QString CheckRecorderActive(AcquisitionContext& ctx, const QString& address) {
  const QString reply = Ask(ctx, address + QLatin1StringView(kRecorderActiveQuery));
  const QString error = ctx.Text(text::kError);
  if (IsErrorReply(reply)) {
    ctx.log.ReportMessage(reply, foundation::Buttons::kOk, foundation::Icon::kCritical,
                          error + u" ("_s + address + u')');
    return error + u'(' + address + u"): "_s + reply;
  }
  if (ReplyNumber(reply) == 1) return {};
  const QString name = Ask(ctx, address + QLatin1StringView(kDirectoryQuery));
  const QString message = ctx.Text(text::kStation) + u' ' + name + u' ' + ctx.Text(kCannotSupply);
  ctx.log.ReportMessage(message, foundation::Buttons::kOk, foundation::Icon::kCritical, error);
  return error + u": "_s + message;
}

ReadEnd ReadRecorderBlocks(AcquisitionContext& ctx, RecordAppender& file, const QString& address,
                           const QString& startTime, bool oldDevice) {
  const QString place = ctx.Place(address);
  QString continuation;
  QString failure;
  for (int failures = 0; failure.isEmpty();) {
    std::int16_t tries = foundation::kRequestTries;
    const QString reply = ctx.ecl.SendCommand(
        ReadRequest(address, oldDevice, continuation, startTime), true, false, tries);
    if (reply.isEmpty()) break;
    if (IsErrorReply(reply)) {
      if (++failures >= kReadFailures) {
        failure = reply;
      } else {
        ctx.log.WriteLogLine(u"  Note: "_s + reply + place);
      }
      continue;  // the same request again
    }
    const QByteArray bytes = reply.toLatin1();
    const std::string_view data(bytes.constData(), static_cast<std::size_t>(std::max<qsizetype>(
                                                       0, bytes.size() - kContinuationChars)));
    const std::vector<std::string> lines = GroupLines(data, oldDevice);
    if (!AllAccepted(lines)) {
      if (++failures >= kReadFailures) {
        failure = QString::fromLatin1(kRepeatedUnderlengthError);
      } else {
        ctx.log.WriteLogLine(u"  Note: corrected underlength error"_s + place);
      }
      continue;
    }
    // A reply without lines, or without a value to go on from, has nothing
    // more: asking again would bring the same group once more, and its lines
    // would be written twice.
    if (lines.empty()) break;
    if (!file.WriteGroup(lines)) return ReadEnd::kNotWritten;
    failures = 0;
    ctx.Status(QString::fromLatin1(lines.front().substr(0, recorder::kTimeStampChars)));
    // A value that does not move on would bring the same group again.
    const QString next = reply.right(kContinuationChars).trimmed();
    if (next == continuation) break;
    continuation = next;
    if (ctx.state.abortRequested || continuation.isEmpty()) break;
  }
  if (!failure.isEmpty()) {
    // Unattended, the log line below says it all.
    ctx.log.ReportMessage(failure, foundation::Buttons::kOk, foundation::Icon::kCritical,
                          ctx.Text(text::kError), true);
    ctx.Status(failure);
    ctx.log.WriteLogLine(u"  Error "_s + failure + place);
    return ReadEnd::kFailed;
  }
  ctx.Status(ctx.Text(ctx.state.abortRequested ? text::kAborted : text::kReady));
  return ctx.state.abortRequested ? ReadEnd::kAborted : ReadEnd::kComplete;
}

}  // namespace collector::acquisition
