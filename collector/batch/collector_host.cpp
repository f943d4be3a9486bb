/*
 * Implements the host that runs without a window. Message boxes are logged together with the
 * cautious answer they get. Text and file prompts are logged as cancelled. Log lines are echoed to
 * standard output, SHELL commands start as detached processes, and Unload ends the Qt event loop.
 */
#include "collector/batch/collector_host.h"

#include <QCoreApplication>
#include <QProcess>
#include <cstdio>

namespace collector::batch {

using namespace Qt::StringLiterals;
using foundation::Answer;
using foundation::Buttons;

namespace {

QString AnswerName(Answer answer) {
  switch (answer) {
    case Answer::kOk:
      return u"OK"_s;
    case Answer::kCancel:
      return u"Cancel"_s;
    case Answer::kYes:
      return u"Yes"_s;
    case Answer::kNo:
      return u"No"_s;
    case Answer::kRetry:
      return u"Retry"_s;
  }
  // Reached only for a value outside the listed enumerators, which then shows as an empty name.
  return {};
}

}  // namespace

Answer HeadlessCollectorHost::ShowMessage(const QString& text, const QString& title,
                                          Buttons buttons, foundation::Icon /*icon*/) {
  log_.WriteReportLines(text, title, true, true);
  // The answer comes from the buttons alone; the text and the icon play no part.
  const Answer answer = foundation::CautiousAnswer(buttons);
  log_.WriteReportLines(u"-> "_s + AnswerName(answer) + u" (no user)"_s, title, true, false);
  return answer;
}

std::optional<QString> HeadlessCollectorHost::AskText(const QString& title, const QString& prompt,
                                                      const QString& /*default_text*/) {
  log_.WriteLogLine(u"  "_s + title + u": "_s + prompt.simplified() + u" -> Cancel (no user)"_s);
  return std::nullopt;
}

QString HeadlessCollectorHost::ChooseFile(const foundation::FileDialogRequest& request) {
  log_.WriteLogLine(u"  "_s + request.title + u" -> Cancel (no user)"_s);
  return {};
}

void HeadlessCollectorHost::ProcessEvents() {
  QCoreApplication::processEvents();
}

void HeadlessCollectorHost::Append(const QString& text) {
  // The log box of a window is standard output here, one line per log line.
  const QString line = text.startsWith(u'\n') ? text.mid(1) : text;
  std::fputs(line.toLocal8Bit().constData(), stdout);
  std::fputc('\n', stdout);
  // Flushed after each line so the output shows at once even when standard output is a pipe or a
  // file.
  std::fflush(stdout);
}

bool HeadlessCollectorHost::StartProgram(const QString& command_line, int /*window_style*/) {
  QStringList args = QProcess::splitCommand(command_line);
  // An empty or blank command line has no program to start and counts as not started.
  if (args.isEmpty()) return false;
  const QString program = args.takeFirst();
  // Returns as soon as the process is launched; window_style has no effect here.
  return QProcess::startDetached(program, args);
}

void HeadlessCollectorHost::Unload() {
  unloaded_ = true;
  // exit(0) makes the running event loop return; unloaded_ lets the caller tell this apart from
  // other ways the loop can end.
  QCoreApplication::exit(0);
}

}  // namespace collector::batch
