/*
 * Runs Collector's batch programs, device selection and update run without a window, with every
 * handler called on one thread by the host's timers and buttons. A batch start is only staged:
 * something sets programTag or programFile and programTimerEnabled, and the next
 * ProgramTimer_Timer tick runs it. A batch asks for an automatic action by setting
 * pendingAutoAction and waiting; the next ServerAliveTimer_Timer tick performs it through the same
 * Command1_Click and Command2_Click the buttons use. Each entry point holds a Work guard, so an
 * unload asked for mid-work is carried out only when the outermost guard is released.
 */
#include "collector/batch/program_runner.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "collector/acquisition/data_file.h"
#include "collector/acquisition/device_log.h"
#include "collector/acquisition/time_sync.h"
#include "collector/batch/interpreter.h"
#include "foundation/paths.h"

namespace collector::batch {

using namespace Qt::StringLiterals;
using foundation::Bilingual;
using foundation::Buttons;
using foundation::Icon;
namespace text = foundation::text;

namespace {

constexpr Bilingual kApplicationStarted{"Programm gestartet", "application started"};
constexpr Bilingual kCreateDeviceSelection{"&Geräte-Auswahl erstellen", "Create &Device Selection"};
constexpr Bilingual kErrorFile{"Fehler: Datei ", "Error: File "};
constexpr Bilingual kNotFound{" nicht gefunden", " not found"};
constexpr Bilingual kTooLarge{" zu groß", " too large"};
constexpr Bilingual kUnreadable{" kann nicht gelesen werden", " cannot be read"};
constexpr Bilingual kRenamed{"  Note: file renamed (", "  Note: file renamed ("};
constexpr Bilingual kNotRenamed{"  Error: file not renamed (", "  Error: file not renamed ("};
constexpr Bilingual kCommandLineTaken{"Kommandozeile eines weiteren Starts: ",
                                      "Command line of a further start: "};
constexpr Bilingual kCommandLineDropped{"Kommandozeile verworfen (zu viele wartend): ",
                                        "Command line dropped (too many waiting): "};

// Lines shown in the device list while no device search result is in it; ListDirFill puts them
// there.
constexpr Bilingual kListDirInstructions[] = {
    {"------------   Vorgehensweise:   ------------", "------------   Procedure:   ------------"},
    {"1. Geräte-Auswahl erstellen", "1. Create device selection"},
    {"2. Beim ersten Mal: Gewünschte Geräte anwählen", "2. The first time: Select wanted devices"},
    {"3. Update / Erstellung starten", "3. Start update / new creation"},
};

constexpr char kDevLogUpdateOnUpdate[] = "DevLogUpdateOnUpdate";

}  // namespace

// RequestUnload during work only sets unload_requested_; the guard that brings work_depth_ back to
// 0 calls FinishUnload.
ProgramRunner::Work::~Work() {
  if (--runner_.work_depth_ == 0 && runner_.unload_requested_) runner_.FinishUnload();
}

// ctx_ binds to state_.acquisition, which works because state_ is declared before ctx_ and so is
// built first; its clock reads through the same Clock the runner uses.
ProgramRunner::ProgramRunner(foundation::AppSettings& settings, foundation::LogFile& log,
                             foundation::ECL_Modul& ecl, CollectorHost& host, Clock& clock)
    : settings_(settings),
      log_(log),
      ecl_(ecl),
      host_(host),
      clock_(clock),
      ctx_{settings, log, ecl, state_.acquisition, [&clock] { return clock.NowMs(); }},
      alarms_(settings, log, clock) {}

// The Work guard defers a RequestUnload made on the failure path until Start has returned.
bool ProgramRunner::Start(const QString& command_line) {
  Work work(*this);
  ListDirFill();
  // Defaults are set before the command line is applied, so command line switches override them.
  state_.acquisition.completeFileTest = false;
  state_.acquisition.headerMode = acquisition::kHeaderAsk;
  state_.acquisition.timeDelta = 30;
  state_.devLogUpdateOnUpdate = foundation::TextIsTrue(
      settings_.store().Read(QString::fromLatin1(foundation::kAppKardo),
                             QString::fromLatin1(foundation::kSectionCollector),
                             QString::fromLatin1(kDevLogUpdateOnUpdate), u"0"_s));
  ApplyCommandLine(ParseCommandLine(command_line, settings_.app_path()));
  log_.ShortenLog();
  // A connection is opened here only when the command line asked for an automatic action; without
  // one it is opened later by EnsureConnected.
  if (state_.pendingAutoAction != 0 && !ecl_.OpenServer(true)) {
    log_.ReportMessage(
        u"("_s + ecl_.connectionName() + u") "_s + ecl_.last_open_error().description, Buttons::kOk,
        Icon::kCritical, Text(text::kError));
    exit_code_ = 1;
    RequestUnload();
    return false;
  }
  // Staging only: the batch itself starts on the next program timer tick.
  if (state_.batchMode != kNoBatch) state_.programTimerEnabled = true;
  log_.WriteLogLine(u"Collector "_s + Text(kApplicationStarted),
                    !log_.LogEventEnabled(foundation::kLogApplicationStarted, false));
  UpdateCaption();
  return true;
}

// Only switches present on the command line change the state; a batch mode without a program file
// keeps the file already set.
void ProgramRunner::ApplyCommandLine(const CommandLine& cl) {
  if (cl.batchMode != kNoBatch) {
    state_.batchMode = cl.batchMode;
    state_.programTag = cl.tag;
    if (!cl.programFile.isEmpty()) state_.programFile = cl.programFile;
  }
  if (cl.connectionName) {
    // Another connection than the open one is opened when it is needed.
    if (ecl_.connectionName().trimmed().compare(cl.connectionName->trimmed(),
                                                Qt::CaseInsensitive) != 0) {
      ecl_.CloseServer();
    }
    ecl_.set_connectionName(*cl.connectionName);
  }
  if (cl.suggestExistingOnly) state_.suggestExistingOnly = *cl.suggestExistingOnly;
  if (cl.exitAfterUpdate) {
    state_.exitAfterUpdate = true;
    set_unattended(true);
  }
  if (cl.minimized) {
    state_.minimized = true;
    host_.SetMinimized(true);
  }
  if (cl.headerMode) state_.acquisition.headerMode = *cl.headerMode;
  if (cl.timeSyncToDevice) state_.acquisition.timeSyncToDevice = 1;
  if (cl.completeFileTest) state_.acquisition.completeFileTest = *cl.completeFileTest;
  if (cl.devLogUpdateOnUpdate) state_.devLogUpdateOnUpdate = *cl.devLogUpdateOnUpdate;
  if (cl.pendingAutoAction != 0) state_.pendingAutoAction = cl.pendingAutoAction;
}

// While anything runs, the line waits in a queue of at most kMaxQueuedCommandLines (16); a 17th is
// logged and dropped. The server timer takes queued lines back one per tick once Collector is
// idle.
void ProgramRunner::TakeCommandLine(const QString& command_line) {
  if (IsBatchRunning() || state_.busy || state_.selecting || state_.pendingAutoAction != 0) {
    if (queued_command_lines_.size() >= kMaxQueuedCommandLines) {
      log_.WriteLogLine(Text(kCommandLineDropped) + command_line);
      return;
    }
    queued_command_lines_.push_back(command_line);
    return;
  }
  log_.WriteLogLine(Text(kCommandLineTaken) + command_line);
  ApplyCommandLine(ParseCommandLine(command_line, settings_.app_path()));
  if (state_.batchMode != kNoBatch) state_.programTimerEnabled = true;
  UpdateCaption();
}

// Starts the staged batch: an inline program carried in programTag, or else the file in
// programFile. The guards keep it from re-entering itself and from starting during an update or an
// unload.
void ProgramRunner::ProgramTimer_Timer() {
  if (!state_.programTimerEnabled || in_program_timer_ || state_.busy || unload_requested_) return;
  Work work(*this);
  in_program_timer_ = true;
  state_.batchMode = kBatchListed;
  set_unattended(true);
  const QString tag = state_.programTag;
  QString name;
  if (tag.startsWith(u"<cm"_s)) {
    name = Text(kCommandLineBatch);
  } else if (tag.startsWith(u"<al"_s)) {
    // The slot is the first digit 1 to 9 within the tag's first kTagLength characters; a tag
    // without one runs as slot 1.
    static const QRegularExpression kSlotDigit(u"[1-9]"_s);
    const QRegularExpressionMatch digit = kSlotDigit.match(tag.left(kTagLength));
    name = u"<AlarmBatch"_s + (digit.hasMatch() ? digit.captured() : u"1"_s) + u'>';
  }
  // A '-' right after the prefix and slot digit, as in "<al3->", makes the run quiet.
  if (!name.isEmpty() && tag.size() > 4 && tag[4] == u'-') state_.batchMode = kBatchQuiet;
  // The tag and the timer switch are cleared before the run, so the run stays marked as running
  // only through batchMode.
  state_.programTag.clear();
  state_.programTimerEnabled = false;
  UpdateCaption();

  if (!name.isEmpty()) {
    // The program text is what follows the tag.
    RunBatch(tag.mid(kTagLength), name);
  } else {
    // On a read failure the batch mode and unattended switch are reset here; after a run,
    // resetting them is left to the interpreter's outermost level.
    const QString path = state_.programFile;
    QString program;
    const QString problem = ReadBatchFile(path, program);
    if (problem.isEmpty()) {
      RunBatch(program, QFileInfo(path).fileName());
    } else {
      log_.WriteLogLine(u"  Collector.Batch "_s + Text(kErrorFile) + u'"' + path + u'"' + problem);
      state_.batchMode = kNoBatch;
      set_unattended(false);
      UpdateCaption();
    }
  }
  in_program_timer_ = false;
}

// Rebuilds the caption, appends the connection text, reports to the component, then in order
// performs a posted automatic action, takes one queued command line and checks the alarms.
void ProgramRunner::ServerAliveTimer_Timer() {
  if (in_server_timer_ || unloaded_) return;
  Work work(*this);
  in_server_timer_ = true;
  UpdateCaption();
  if (ecl_.ServerState() == foundation::kStateConnected) {
    commlink::ServerApi* server = ecl_.ServerObject();
    const commlink::Handle handle = ecl_.ConnectionHandle();
    state_.caption += server->CGetConnection(handle);
    host_.Refresh(View::kCaption);
    server->CNotifyApp(handle, QString());
    // The early return skips the automatic action, the queue and the alarms of this tick.
    if (server->CTerminateApps()) {
      // Another program asked the component's clients to end.
      RequestUnload();
      in_server_timer_ = false;
      return;
    }
  }
  // The test is > 0 because an action already being performed holds a negative value and must not
  // start again.
  if (state_.pendingAutoAction > 0 && !unload_requested_) PerformAutoAction();
  if (!queued_command_lines_.empty() && !IsBatchRunning() && !state_.busy &&
      state_.pendingAutoAction == 0 && !unload_requested_) {
    const QString next = queued_command_lines_.front();
    queued_command_lines_.pop_front();
    TakeCommandLine(next);
  }
  if (!unload_requested_) CheckAlarms();
  in_server_timer_ = false;
}

// The action is marked as running first, so handlers that test pendingAutoAction stay out while
// events are processed. Its bits are handled in the order close, select, update.
void ProgramRunner::PerformAutoAction() {
  const std::int16_t action = state_.pendingAutoAction;
  state_.pendingAutoAction = kActionRunning;
  if (action & kActionClose) {
    if (ecl_.ServerState() > foundation::kStateNoServer) ecl_.CloseServer();
    ListDirClear();
    ListDirFill();
    ecl_.set_connectionName(QString());
    host_.ProcessEvents();
  }
  if (action & kActionSelect) {
    Command1_Click();
    host_.ProcessEvents();
  }
  if (action & kActionUpdate) {
    Command2_Click();
    if (state_.exitAfterUpdate) RequestUnload();
  }
  // Resetting to 0 releases the batch waiting in RequestAutoAction.
  state_.pendingAutoAction = 0;
}

// Starts at most one alarm per call: the first due one sets programTimerEnabled, which makes
// IsBatchRunning true and skips every later slot.
void ProgramRunner::CheckAlarms() {
  for (int slot = 1; slot <= kAlarmSlots; ++slot) {
    const Alarm& alarm = alarms_.at(slot);
    if (!alarm.set() || IsBatchRunning() || alarm.time >= clock_.NowMs()) continue;
    alarms_.TriggerAlarm(slot);
    const QString& program = alarm.program;
    const QString n = QString::number(slot);
    if (alarm.inline_program()) {
      // For an inline program the character at index 1 picks quiet or not and the text from there
      // on follows the tag; slot 2 with '-' at index 1 gives "<al2->" plus the text from index 2.
      const bool quiet = program.size() > 1 && program[1] == u'-';
      state_.programTag =
          u"<al"_s + n + (quiet ? u"->"_s : u"+>"_s) + InlineText(program.mid(quiet ? 2 : 1));
    } else {
      state_.programFile = ResolveBatchFile(program);
      state_.programTag.clear();
    }
    state_.programTimerEnabled = true;
  }
}

// Waits first for any earlier action to finish, then posts this one and waits until the server
// timer has reset it to 0. Both waits end early on batchAbort.
void ProgramRunner::RequestAutoAction(std::int16_t action) {
  while (state_.pendingAutoAction != 0 && !state_.batchAbort)
    Wait(kWaitSliceMs);
  if (state_.batchAbort) return;
  state_.pendingAutoAction = action;
  while (state_.pendingAutoAction != 0 && !state_.batchAbort)
    Wait(kWaitSliceMs);
  // Aborted before the server timer took it: it must not run after the
  // batch has stopped.
  if (state_.pendingAutoAction > 0) state_.pendingAutoAction = 0;
}

// Only a quiet (unattended) open has its failure reported here.
bool ProgramRunner::EnsureConnected() {
  if (ecl_.ServerState() == foundation::kStateConnected) return true;
  const bool quiet = unattended();
  if (ecl_.OpenServer(quiet)) return true;
  if (quiet) {
    log_.ReportMessage(
        u"("_s + ecl_.connectionName() + u") "_s + ecl_.last_open_error().description, Buttons::kOk,
        Icon::kCritical, Text(text::kError));
  }
  return false;
}

// A program staged for the program timer also counts as running, so nothing else starts between
// staging and the timer tick.
bool ProgramRunner::IsBatchRunning() const {
  return state_.batchMode != kNoBatch || state_.programTimerEnabled;
}

void ProgramRunner::ListDirClear() {
  list_.entries.clear();
  list_.filled = false;
  list_.highlighted = -1;
  host_.Refresh(View::kDeviceList);
}

// Leaves the list disabled, showing the instruction lines, none of them selected.
void ProgramRunner::ListDirFill() {
  list_.enabled = false;
  list_.entries.clear();
  for (const Bilingual& line : kListDirInstructions)
    list_.entries.push_back({Text(line), false});
  host_.Refresh(View::kDeviceList);
}

// The device search reply becomes one list entry per non-empty line. On any failure the list falls
// back to the instruction lines; `selecting` guards against re-entry while the device replies.
void ProgramRunner::Command1_Click() {
  if (state_.busy || state_.selecting || !EnsureConnected()) return;
  state_.selecting = true;
  ListDirClear();
  host_.ShowStatus(1, Text(kCreateDeviceSelection).remove(u'&') + u" ..."_s);
  bool listed = false;
  if (!ecl_.ProbeDevice()) {
    log_.ReportMessage(Text(text::kNoDevice), Buttons::kOk, Icon::kExclamation,
                       settings_.program_name());
  } else {
    std::int16_t tries = foundation::kRequestTries;
    const QString reply = ecl_.SendCommand(QString::fromLatin1(kDeviceSearch), true, false, tries);
    if (acquisition::IsErrorReply(reply)) {
      log_.ReportMessage(reply, Buttons::kOk, Icon::kExclamation, settings_.program_name());
    } else {
      static const QRegularExpression kLineBreak(u"\r\n|\r|\n"_s);
      list_.entries.clear();
      for (const QString& line : reply.split(kLineBreak, Qt::SkipEmptyParts))
        list_.entries.push_back({line, false});
      list_.filled = true;
      list_.enabled = true;
      listed = true;
      DoPreselect();
    }
  }
  if (!listed) {
    ListDirClear();
    ListDirFill();
  }
  state_.selecting = false;
  host_.Refresh(View::kCaption);
}

// For each listed device a data file with the other extension is renamed to the current one before
// the check. The entry is cut after its first ']' and followed by the arrow and the file name;
// with ".kdt" current, "Logger [12] x" becomes "Logger [12]" + arrow + name + ".kdt".
void ProgramRunner::DoPreselect() {
  if (!list_.filled) return;
  const QString ext = settings_.data_ext();
  const QString other = ext == u".kdt" ? u".txt"_s : u".kdt"_s;
  for (DeviceList::Entry& entry : list_.entries) {
    const QString name = EvalFilenameFromID(entry.text);
    const QString path = acquisition::DataFilePath(ctx_, name + ext);
    const QString other_path = acquisition::DataFilePath(ctx_, name + other);
    bool exists = QFileInfo::exists(path);
    if (!exists && QFileInfo::exists(other_path)) {
      // The data extension was changed since the file was written.
      exists = QFile::rename(other_path, path);
      log_.WriteLogLine(Text(exists ? kRenamed : kNotRenamed) + name + other + u" --> "_s + name +
                        ext + u')');
    }
    const qsizetype close = entry.text.indexOf(u']');
    entry.text = (close < 0 ? entry.text : entry.text.left(close + 1)) +
                 QLatin1StringView(kFileArrow) + name + ext;
    // Every entry is selected unless only existing files are suggested; then only those whose data
    // file exists are.
    entry.selected = !state_.suggestExistingOnly || exists;
  }
  list_.highlighted = -1;
  host_.Refresh(View::kDeviceList);
}

void ProgramRunner::Command2Running() {
  state_.busy = true;
  state_.stopUpdateRun = false;
  host_.Refresh(View::kCaption);
}

void ProgramRunner::Command2Ready() {
  state_.busy = false;
  host_.Refresh(View::kCaption);
}

// The acquisition abort is requested only while an update runs; stopUpdateRun is always set and
// ends the loop in Command2_Click.
void ProgramRunner::AbortUpdate() {
  if (state_.acquisition.UpdateRunning) state_.acquisition.abortRequested = true;
  host_.ShowStatus(1, u"..."_s + Text(text::kAborting));
  state_.stopUpdateRun = true;
}

// The same button starts the update run or, while busy, aborts it. highlightedOnly is used once:
// it is cleared before the connection is checked, so a failed connection clears it too.
void ProgramRunner::Command2_Click() {
  if (state_.busy) {
    AbortUpdate();
    return;
  }
  const bool highlighted_only = state_.highlightedOnly;
  state_.highlightedOnly = false;
  if (!EnsureConnected()) return;
  Command2Running();
  acquisition::SyncDeviceTime(ctx_);
  // Nothing runs while the list holds only the instruction lines (filled is false).
  for (int i = 0; list_.filled && i < static_cast<int>(list_.entries.size()); ++i) {
    if (highlighted_only && i != list_.highlighted) continue;
    const DeviceList::Entry& entry = list_.entries[static_cast<std::size_t>(i)];
    const DeviceFile device = ReadDeviceFile(entry.text);
    if (entry.selected) {
      list_.highlighted = i;
      host_.Refresh(View::kDeviceList);
      // An entry with no data file skips the update but can still have its device log read; a
      // failed update ends the whole run.
      if (!device.file.isEmpty() &&
          !acquisition::UpdateDataFile(ctx_, device.file, device.device + u':')) {
        break;
      }
      if (state_.stopUpdateRun) break;
    } else if (!state_.devLogUpdateOnUpdate) {
      continue;
    }
    QString log_file = device.file;
    if (state_.devLogUpdateOnUpdate && ModifyDlogExtension(log_file)) {
      acquisition::ReadDeviceLog(ctx_, log_file, device.device, true);
      if (state_.acquisition.abortRequested || state_.stopUpdateRun) break;
    }
  }
  Command2Ready();
  list_.highlighted = -1;
  host_.Refresh(View::kDeviceList);
}

// batchAbort ends the waits in Pause and RequestAutoAction, so a waiting batch returns promptly.
void ProgramRunner::CommandProgAbort_Click() {
  if (state_.busy || state_.selecting) AbortUpdate();
  state_.batchAbort = true;
}

// The server timer performs the posted selection and update on its next tick.
bool ProgramRunner::SelectAndUpdate() {
  if (state_.busy || state_.selecting || IsBatchRunning() || state_.pendingAutoAction != 0) {
    host_.Beep();
    return false;
  }
  state_.pendingAutoAction = kActionSelectAndUpdate;
  return true;
}

bool ProgramRunner::StartProgramFile(const QString& file) {
  if (IsBatchRunning()) {
    host_.Beep();
    return false;
  }
  state_.programFile = file;
  state_.programTag.clear();
  state_.programTimerEnabled = true;
  return true;
}

// Runs at once, inside the caller, with the batch mode and unattended switch set first.
void ProgramRunner::RunInline(const QString& text, const QString& name, std::int16_t batch_mode,
                              bool unattended_run) {
  state_.batchMode = batch_mode;
  set_unattended(unattended_run);
  RunBatch(text, name);
}

// The Work guard keeps an unload requested during the program from running until the program has
// returned.
bool ProgramRunner::RunBatch(const QString& text, const QString& name) {
  Work work(*this);
  int depth = 0;
  bool unload_at_end = false;
  return BatchInterpreter(*this).RunBatch(text, name, depth, unload_at_end);
}

// Reads one byte past the limit: exactly kMaxProgramBytes bytes are accepted, one more is too
// large. Bytes are taken as Latin-1 text.
QString ProgramRunner::ReadBatchFile(const QString& path, QString& text) const {
  const QFileInfo info(path);
  if (path.isEmpty() || !info.exists() || info.isDir()) return Text(kNotFound);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return Text(kUnreadable);
  // Devices and pipes report no size; read no more than a program may hold.
  const QByteArray bytes = file.read(kMaxProgramBytes + 1);
  if (bytes.size() > kMaxProgramBytes) return Text(kTooLarge);
  text = QString::fromLatin1(bytes);
  return {};
}

// When the file is in neither folder the data-folder path is returned, so a later error names that
// path.
QString ProgramRunner::ResolveBatchFile(const QString& name) const {
  if (name.isEmpty() || foundation::IsAbsolutePath(name)) return name;
  const QString in_data = foundation::ResolveAgainst(settings_.data_path(), name);
  if (QFileInfo::exists(in_data)) return in_data;
  const QString in_program = foundation::ResolveAgainst(settings_.app_path(), name);
  return QFileInfo::exists(in_program) ? in_program : in_data;
}

// Numbers lines from 1, zero-padded to four digits: the first line shows as "0001: ".
void ProgramRunner::ShowListing(const QStringList& program_lines, int current) {
  listing_.lines.clear();
  for (qsizetype i = 0; i < program_lines.size(); ++i) {
    listing_.lines << QStringLiteral("%1: ").arg(i + 1, 4, 10, QLatin1Char('0')) + program_lines[i];
  }
  listing_.current = current;
  host_.Refresh(View::kListing);
}

void ProgramRunner::HighlightLine(int line) {
  listing_.current = line;
  host_.Refresh(View::kListing);
}

void ProgramRunner::SetBatchName(const QString& name) {
  state_.batchName = name;
  UpdateCaption();
}

// Resets the caption to its base; the server timer appends the connection text when connected.
void ProgramRunner::UpdateCaption() {
  state_.caption =
      u"Collector"_s + (state_.batchMode != kNoBatch ? u".Batch"_s : QString()) + u" - "_s;
  host_.Refresh(View::kCaption);
}

// Events are processed before the sleep, so the timers can run during any wait; this is how a
// waiting batch's automatic action gets performed.
void ProgramRunner::Wait(int ms) {
  host_.ProcessEvents();
  clock_.Sleep(ms);
}

// Sleeps in slices of at most kWaitSliceMs, checking the abort between them; 50 ms left becomes
// 20, 20, then 10.
void ProgramRunner::Pause(std::int64_t ms) {
  const LocalMs end = clock_.NowMs() + ms;
  while (!state_.batchAbort) {
    const LocalMs now = clock_.NowMs();
    if (now >= end) break;
    Wait(static_cast<int>(std::min<LocalMs>(end - now, kWaitSliceMs)));
  }
}

// Stops everything that runs and disables the program timer; Collector ends at once only when no
// work is in progress, otherwise when the last Work guard is released.
void ProgramRunner::RequestUnload() {
  unload_requested_ = true;
  if (state_.busy || state_.selecting) AbortUpdate();
  if (state_.acquisition.UpdateRunning) state_.acquisition.abortRequested = true;
  if (IsBatchRunning()) state_.batchAbort = true;
  state_.programTimerEnabled = false;
  if (work_depth_ == 0) FinishUnload();
}

// unloaded_ makes a second call do nothing and stops the server timer from running afterwards.
void ProgramRunner::FinishUnload() {
  if (unloaded_) return;
  unloaded_ = true;
  ecl_.CloseServer();
  host_.Unload();
}

}  // namespace collector::batch
