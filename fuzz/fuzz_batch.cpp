// Fuzz target for batch programs: the statement splitter on every line, and
// the interpreter running the input as a program, with no device link, no
// program starts and a clock that only moves while the program waits. A
// program that keeps waiting (a long PAUSE, an automatic action nobody
// performs) is aborted as the user's abort button would.

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "collector/batch/program_runner.h"
#include "collector/batch/statement.h"

namespace {

using namespace Qt::StringLiterals;
using collector::batch::ProgramRunner;

// Waits of one input before its run is aborted.
constexpr int kMaxWaits = 2000;

class FuzzClock final : public collector::batch::Clock {
 public:
  collector::batch::LocalMs NowMs() override { return now_; }
  void Sleep(int ms) override { now_ += ms; }

 private:
  collector::batch::LocalMs now_ = collector::batch::MsFromCivil({2024, 3, 8, 23, 59, 0});
};

class FuzzHost final : public collector::batch::CollectorHost {
 public:
  foundation::Answer ShowMessage(const QString&, const QString&, foundation::Buttons buttons,
                                 foundation::Icon) override {
    // Alternate the answers so that both ways through a question are taken.
    answer_ok_ = !answer_ok_;
    return buttons == foundation::Buttons::kOk || answer_ok_ ? foundation::Answer::kOk
                                                             : foundation::Answer::kCancel;
  }
  std::optional<QString> AskText(const QString&, const QString&, const QString&) override {
    return std::nullopt;
  }
  QString ChooseFile(const foundation::FileDialogRequest&) override { return {}; }
  void Beep() override {}
  void ProcessEvents() override {
    if (!runner) return;
    runner->ServerAliveTimer_Timer();
    if (++waits > kMaxWaits) runner->CommandProgAbort_Click();
  }
  qsizetype Length() const override { return 0; }
  void RemoveFirst(qsizetype) override {}
  void Append(const QString&) override {}
  bool StartProgram(const QString&, int) override { return true; }
  void ShowLog() override {}
  void Unload() override {}

  ProgramRunner* runner = nullptr;
  int waits = 0;

 private:
  bool answer_ok_ = false;
};

struct Services {
  Services()
      : store(dir.path() + u"/config"_s),
        settings(store, u"Collector"_s, dir.path() + u'/'),
        log(settings),
        ecl(settings, log) {
    settings.set_host(&host);
    settings.InitSettings([](const QString&, const QString&) {});
    log.set_view(&host);
    // No link: every connection fails at once.
    ecl.set_server_factory([] { return nullptr; });
  }
  QTemporaryDir dir;
  foundation::SettingsStore store;
  FuzzHost host;
  foundation::AppSettings settings;
  foundation::LogFile log;
  foundation::ECL_Modul ecl;
};

Services& Shared() {
  static int argc = 1;
  static char name[] = "fuzz_batch";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  static Services services;
  return services;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text =
      QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  // Every statement of every line: each split takes something off the line.
  for (const QString& line : text.split(u'\n')) {
    QString rest = line.trimmed();
    while (!rest.isEmpty()) {
      QString next;
      const collector::batch::Statement st = collector::batch::SplitStatement(rest, next);
      if (st.count < 0 || next.size() >= rest.size()) __builtin_trap();
      rest = next.trimmed();
    }
  }

  Services& s = Shared();
  FuzzClock clock;
  ProgramRunner runner(s.settings, s.log, s.ecl, s.host, clock);
  s.host.runner = &runner;
  s.host.waits = 0;
  runner.RunBatch(text, u"<BatchCommand>"_s);
  s.host.runner = nullptr;
  // LOGENTRY lines pile up in the log; start each input with none.
  QFile::remove(s.log.path());
  return 0;
}
