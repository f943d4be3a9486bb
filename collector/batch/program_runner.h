#pragma once
// The spine of Collector, without its window: the program runner starts
// batch programs from the command line, the menus, a second start and the
// alarms; its two timers perform the automatic actions that batch programs
// and the command line request, check the alarms and watch the
// communication component; the device selection and the update run do what
// the buttons of the main window do. The window (or the headless runner)
// calls the timer functions from its timers and shows the state through
// CollectorHost.
//
// Everything runs on one thread. Work waits for other work only where
// events are processed (a batch program waiting for an automatic action, a
// pause, a reply awaited from a device); `busy`, `selecting`,
// pendingAutoAction (-1 while it is performed) and IsBatchRunning keep the
// handlers from re-entering each other, and neither timer function runs
// inside itself.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>

#include "collector/acquisition/acquisition.h"
#include "collector/batch/alarms.h"
#include "collector/batch/clock.h"
#include "collector/batch/collector_host.h"
#include "collector/batch/command_line.h"
#include "collector/batch/device_list.h"
#include "collector/batch/program_state.h"

namespace collector::batch {

// Timer intervals of the main window.
inline constexpr int kProgramTimerMs = 100;
inline constexpr int kServerAliveTimerMs = 500;
// Waits process events at least this often.
inline constexpr int kWaitSliceMs = 20;
// Batch files larger than this are not batch programs.
inline constexpr qint64 kMaxProgramBytes = 4 * 1024 * 1024;
// Command lines of later starts that wait for the running batch.
inline constexpr std::size_t kMaxQueuedCommandLines = 16;
// The device search of the device selection.
inline constexpr char kDeviceSearch[] = "all,recact?-,if,dirn_,gruppe%+ '  [%n]',eif,na";

// Program names that are no file.
inline constexpr foundation::Bilingual kCommandLineBatch{"<KommandoZeilenBatch>",
                                                         "<CommandLineBatch>"};
inline constexpr foundation::Bilingual kBatchCommand{"<BatchKommando>", "<BatchCommand>"};
inline constexpr foundation::Bilingual kBatchList{"<Batch-Liste>", "<Batch List>"};
inline constexpr foundation::Bilingual kAlarmCreation{"<AlarmErstellung>", "<AlarmCreation>"};

class ProgramRunner {
 public:
  ProgramRunner(foundation::AppSettings& settings, foundation::LogFile& log,
                foundation::ECL_Modul& ecl, CollectorHost& host, Clock& clock);
  ProgramRunner(const ProgramRunner&) = delete;
  ProgramRunner& operator=(const ProgramRunner&) = delete;

  ProgramState& state() { return state_; }
  acquisition::AcquisitionContext& context() { return ctx_; }
  Alarms& alarms() { return alarms_; }
  DeviceList& list() { return list_; }
  const ProgramListing& listing() const { return listing_; }
  foundation::AppSettings& settings() { return settings_; }
  foundation::LogFile& log() { return log_; }
  foundation::ECL_Modul& ecl() { return ecl_; }
  CollectorHost& host() { return host_; }
  Clock& clock() { return clock_; }
  bool unattended() const { return log_.switches().unattended; }
  void set_unattended(bool on) { log_.switches().unattended = on; }

  // The start of Collector after its settings are read: defaults, the
  // command line, the log, the connection an automatic action needs, the
  // program to start. False when Collector must end at once (that
  // connection could not be opened); exit_code() then says 1.
  bool Start(const QString& command_line);
  // A command line that a second start of Collector handed over. It is
  // applied as at the start; while a batch or an update runs it waits.
  void TakeCommandLine(const QString& command_line);

  // The two timers. Neither runs inside itself.
  void ProgramTimer_Timer();
  void ServerAliveTimer_Timer();

  // Asks the server timer for an automatic action (kAction... bits) and
  // waits, processing events, until it has been performed or the batch is
  // aborted. An action that has not started when the batch is aborted is
  // withdrawn.
  void RequestAutoAction(std::int16_t action);
  // True when connected, else opens the connection (quietly while
  // unattended, reporting a failure).
  bool EnsureConnected();
  bool IsBatchRunning() const;

  // The window's buttons and menu actions.
  void Command1_Click();  // device selection
  void Command2_Click();  // update run, or its abort while busy
  void CommandProgAbort_Click();
  // Kardo's "select and update" (F7): device selection, then the update run,
  // performed by the server timer. False (with a beep) while Collector is busy.
  bool SelectAndUpdate();
  // Starts a batch file through the program timer (menu, quick access).
  // False, with a beep, while a batch runs.
  bool StartProgramFile(const QString& file);
  // Runs inline text at once (the single-command input, the batch creation
  // and alarm dialogs) under `name`.
  void RunInline(const QString& text, const QString& name, std::int16_t batch_mode,
                 bool unattended_run);

  void ListDirClear();
  void ListDirFill();
  void DoPreselect();
  void Command2Running();
  void Command2Ready();

  // Runs a program as the outermost level (fresh depth and unload flag).
  // True when it ended normally or with EXIT.
  bool RunBatch(const QString& text, const QString& name);
  // Reads a batch file (8-bit text). "" on success, otherwise why not:
  // missing, unreadable or too large (in the program's language, to follow
  // a file name).
  QString ReadBatchFile(const QString& path, QString& text) const;
  // A batch file name from CALL or an alarm: absolute names as they are,
  // relative ones in the data folder, or else in the program folder.
  QString ResolveBatchFile(const QString& name) const;

  // The listing and the name of the running program.
  void ShowListing(const QStringList& program_lines, int current);
  void HighlightLine(int line);
  void SetBatchName(const QString& name);
  void UpdateCaption();

  // Lets about `ms` pass while processing events.
  void Wait(int ms);
  // Waits `ms` (a batch PAUSE); ends early when the batch is aborted.
  void Pause(std::int64_t ms);

  // Closing, SIGTERM, the component's end request, END UNLOADED: aborts
  // what runs (the current recorder group is still written) and ends
  // Collector through CollectorHost::Unload once the running work has
  // returned.
  void RequestUnload();
  bool unload_requested() const { return unload_requested_; }
  int exit_code() const { return exit_code_; }

 private:
  // Counts the work in progress; the last one out carries out an unload.
  class Work {
   public:
    explicit Work(ProgramRunner& runner) : runner_(runner) { ++runner_.work_depth_; }
    ~Work();
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;

   private:
    ProgramRunner& runner_;
  };

  void ApplyCommandLine(const CommandLine& cl);
  void PerformAutoAction();
  void CheckAlarms();
  void AbortUpdate();
  void FinishUnload();
  QString Text(const foundation::Bilingual& text) const { return settings_.Text(text); }

  foundation::AppSettings& settings_;
  foundation::LogFile& log_;
  foundation::ECL_Modul& ecl_;
  CollectorHost& host_;
  Clock& clock_;
  ProgramState state_;
  acquisition::AcquisitionContext ctx_;
  Alarms alarms_;
  DeviceList list_;
  ProgramListing listing_;
  std::deque<QString> queued_command_lines_;
  bool in_program_timer_ = false;
  bool in_server_timer_ = false;
  int work_depth_ = 0;
  bool unload_requested_ = false;
  bool unloaded_ = false;
  int exit_code_ = 0;
};

}  // namespace collector::batch
