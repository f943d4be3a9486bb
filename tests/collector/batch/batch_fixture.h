#pragma once
// The program runner as Collector runs it, with the time in the test's
// hands: a clock that moves only when the runner waits or the test lets
// time pass, and the window's two timers fired from that clock whenever the
// runner processes events. Devices come from the simulator of the
// acquisition tests (Start), when a test needs them.

#include <atomic>
#include <vector>

#include "collector/batch/program_runner.h"
#include "tests/collector/acquisition/acquisition_fixture.h"

namespace collector::batch::testing {

using namespace Qt::StringLiterals;

class FakeClock final : public Clock {
 public:
  explicit FakeClock(LocalMs start) : now_(start) {}
  LocalMs NowMs() override { return now_; }
  void Sleep(int ms) override { now_ += ms; }
  void Advance(LocalMs ms) { now_ += ms; }

 private:
  std::atomic<LocalMs> now_;  // the simulator's thread reads it too
};

// The window's side: scripted answers, the log box as lines with the time
// they were written, and what the runner asked of the window.
class TestHost : public foundation::testing::ScriptedHostOf<CollectorHost> {
 public:
  struct Line {
    LocalMs at;
    QString text;
  };
  qsizetype Length() const override { return 0; }
  void RemoveFirst(qsizetype) override {}
  void Append(const QString& text) override {
    lines.push_back({now ? now() : 0, text.startsWith(u'\n') ? text.mid(1) : text});
  }
  void ShowStatus(int panel, const QString& text) override {
    if (panel == 3) next_alarm = text;
  }
  void Activate() override { ++activations; }
  bool StartProgram(const QString& command_line, int) override {
    started << command_line;
    return true;
  }
  void ShowLog() override {}
  void Unload() override { ++unloads; }

  // Log lines containing `part`.
  std::vector<Line> Lines(const QString& part) const {
    std::vector<Line> found;
    for (const Line& line : lines)
      if (line.text.contains(part)) found.push_back(line);
    return found;
  }

  std::function<LocalMs()> now;
  std::vector<Line> lines;
  QString next_alarm;
  QStringList started;
  int activations = 0;
  int unloads = 0;
};

// Monday 4 March 2024, 10:07:30.
inline const LocalMs kMonday1007 = MsFromCivil({2024, 3, 4, 10, 7, 30});

class BatchTest : public acquisition::testing::AcquisitionTest {
 protected:
  BatchTest() {
    settings_.set_host(&window_);
    log_.set_view(&window_);
    log_.set_clock([this] { return DateTimeOf(clock_.NowMs()); });
    window_.now = [this] { return clock_.NowMs(); };
    window_.on_events = [this] { FireTimers(); };
  }

  static QDateTime DateTimeOf(LocalMs ms) { return QDateTime(DateOf(ms), TimeOf(ms)); }

  // The window's timers: each fires when its interval has passed, never
  // inside itself (the runner sees to that).
  void FireTimers() {
    const LocalMs now = clock_.NowMs();
    if (now >= next_server_) {
      next_server_ = now + kServerAliveTimerMs;
      runner_.ServerAliveTimer_Timer();
    }
    if (now >= next_program_) {
      next_program_ = now + kProgramTimerMs;
      runner_.ProgramTimer_Timer();
    }
  }
  // Lets `ms` pass at the top level, as the window's event loop does.
  void RunFor(LocalMs ms) {
    for (const LocalMs end = clock_.NowMs() + ms; clock_.NowMs() < end;) {
      clock_.Advance(10);
      FireTimers();
    }
  }
  bool Run(const QString& program) { return runner_.RunBatch(program, u"<BatchCommand>"_s); }
  // A batch file in the data folder.
  QString WriteProgram(const QString& name, const QByteArray& text) {
    const QString path = DataPath(name);
    Write(path, text);
    return path;
  }
  // The batch errors reported in boxes.
  QStringList Errors() const {
    QStringList errors;
    for (qsizetype i = 0; i < window_.titles.size(); ++i)
      if (window_.titles[i].startsWith(u"Batch error"_s)) errors << window_.messages[i];
    return errors;
  }

  FakeClock clock_{kMonday1007};
  TestHost window_;
  ProgramRunner runner_{settings_, log_, ecl_, window_, clock_};
  LocalMs next_server_ = 0;
  LocalMs next_program_ = 0;
};

}  // namespace collector::batch::testing
