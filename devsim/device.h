#pragma once
// Simulated devices on a bus: what a device answers to the command strings
// the programs send. The device language is recognised by its fixed
// fragments only; nothing here interprets it.
//
// Each device has an address ("AA", "BA", ...), a type and firmware version
// (below 2: the old dialect), a name and group, transformer factors, a clock
// that runs at the simulation's speed with an offset of its own, an event
// logbook, and a recorder filled by the regulator model. Faults can be set
// per device at any time.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devsim/file_generator.h"
#include "devsim/random.h"
#include "devsim/recorder_stream.h"
#include "recorder/device_header.h"

namespace devsim {

// Milliseconds since 1990-01-01 00:00:00 in local time.
using ClockMs = std::function<std::int64_t()>;
// The system clock in local time.
std::int64_t LocalClockMs();

// The simulation's time: the PC clock, or a faster one that starts at the
// PC's time when the simulation starts.
class SimClock {
 public:
  explicit SimClock(ClockMs pc = LocalClockMs, double speed = 1);
  std::int64_t NowMs() const;
  std::int64_t PcMs() const { return pc_(); }
  double speed() const { return speed_; }

 private:
  ClockMs pc_;
  double speed_;
  std::int64_t start_ms_;
};

enum class RecorderMode {
  kFixed,    // recorded up to the start of the simulation
  kGrowing,  // goes on recording as the clock runs; the open block is delivered too
  kEmpty,    // active, but holds nothing
  kOff,      // not active
};

// "fixed", "grow", "empty", "off".
bool ParseRecorderMode(std::string_view text, RecorderMode& mode);

struct DeviceConfig {
  std::string address = "AA";
  std::string typ = "TRQ-N";  // TRQ-N, TRQ-NB, PWM-N (kind 1), TRQ-NK, TRQ-NKB (kind 2)
  std::string version = "2.5";
  std::string id, name, grp;  // made up from the seed when empty
  HeaderFactors factors;
  // Old devices: the factors are stored as such (",regPN_fac-?,!" gives 1),
  // or derived from knu1, kni1 and the current range (gives 0).
  bool stored_factors = true;
  double current_range = 1;
  int dcf = 0;  // 0: no radio clock, 1: receiving, not synchronised, 2: synchronised
  RecorderMode recorder = RecorderMode::kFixed;
  double days = 1;                    // recorded history before the simulation starts
  std::vector<int> record_types;      // empty: 3 for kind 1, 19 for kind 2
  std::vector<int> base_intervals_s;  // empty: 1 s
  bool gaps = true;
  std::uint64_t seed = 1;
  int logbook_entries = 40;
  std::size_t logbook_capacity = 1000;
  bool log_numbers_with_dot = true;  // how the logbook's number test answers
};

using recorder::KindOfType;

struct DeviceFaults {
  int error_replies = 0;        // the next N requests get an error reply
  int short_lines = 0;          // the next N recorder groups hold one line a character short
  bool mute = false;            // answers nothing, the probe neither
  bool header_changes = false;  // every header answer differs from the one before
  int delay_ms = 0;             // time the device takes before each answer
};

// What goes back on the line for one request.
struct Reply {
  std::string text;
  bool silent = false;  // nothing at all: no device answered
  int delay_ms = 0;
};

inline constexpr const char* kUnknownCommand = "<<unknown command>>";
inline constexpr const char* kBusyReply = "<<device busy>>";

struct LogEntry {
  DeviceSeconds time = 0;
  int ms = 0;
  std::string text;
};

class Device {
 public:
  // The config must have passed CheckConfig.
  Device(DeviceConfig config, const SimClock& clock);
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Empty when a device can be built from `config`, else what is wrong.
  static std::string CheckConfig(const DeviceConfig& config);

  // The answer to a request addressed to this device: `fragment` is what
  // follows the address and its colon.
  Reply Respond(std::string_view fragment);

  // Changes a setting or fault at run time; empty, or what is wrong.
  // Keys: name, grp, id, knu1..knp2, dcf, rec (fixed, grow, empty, off),
  // clock (offset from the PC clock in seconds), errors, short, mute,
  // header-changes, delay, log-add (N new logbook entries now), log-text (one
  // new entry with this text now).
  std::string Set(std::string_view key, std::string_view value);
  // "key=value;..." of the device's state, for tests and the control channel.
  std::string Info();

  const std::string& address() const { return config_.address; }
  const DeviceConfig& config() const { return config_; }
  const DeviceFaults& faults() const { return faults_; }
  int kind() const { return KindOfType(config_.typ); }
  bool old_dialect() const;
  bool mute() const { return faults_.mute; }
  // Uses up one of the error replies the device was told to give, if any.
  bool TakeErrorReply();
  bool recorder_active() const { return config_.recorder != RecorderMode::kOff; }

  // "AA:name", the device's directory entry.
  std::string DirectoryName() const;
  DeviceSeconds Now() const;
  void SetTime(DeviceSeconds now);

  // The header line a new device delivers (also the one an old device's
  // assembled header stands for, apart from its fixed type and version).
  std::string HeaderLine() const;
  // The recorder as it is now, as record lines (530 characters each).
  std::vector<std::string> RecordLines();
  const std::vector<LogEntry>& logbook() const { return logbook_; }

 private:
  void UpdateRecorder();
  std::size_t BlockCount() const { return blocks_.size() + (open_block_ ? 1 : 0); }
  const RecordedBlock& BlockAt(std::size_t i) const {
    return i < blocks_.size() ? blocks_[i] : *open_block_;
  }
  // Index of the block that covers `t`: the last that starts at or before it.
  std::size_t BlockIndexFor(DeviceSeconds t) const;
  std::string ReadGroup(std::size_t from, std::size_t count, bool byte_form);
  std::optional<Reply> RecorderRequest(std::string_view fragment);
  std::optional<Reply> LogbookRequest(std::string_view fragment);
  std::string FactorPart(bool stored) const;
  GeneratorOptions HeaderOptions() const;
  std::string CurrentName();
  std::string FormatEntry(const LogEntry& e, bool dot_form) const;
  void AddLogEntry(DeviceSeconds t, std::string text);
  void ResetRecorder();

  DeviceConfig config_;
  DeviceFaults faults_;
  const SimClock& clock_;
  std::int64_t offset_ms_ = 0;
  Random random_;
  std::optional<RecorderStream> stream_;
  std::vector<RecordedBlock> blocks_;
  BlockSink keep_;  // appends to blocks_
  std::optional<RecordedBlock> open_block_;
  std::vector<LogEntry> logbook_;  // oldest first
  std::uint64_t header_answers_ = 0;
};

}  // namespace devsim
