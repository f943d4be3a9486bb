/*
 * Simulates one recorder device: it answers the command fragments that follow its address, keeps a
 * logbook, and serves recorded blocks. A device's time is the shared SimClock plus its own offset,
 * so SetTime or a "clock" setting shifts one device without touching the others. ResetRecorder
 * builds a block stream from the config covering the `days` before now, and keep_ collects each
 * finished block into blocks_. In growing mode UpdateRecorder advances the stream to the current
 * time before each read. Faults set through Set are used up or applied inside Respond and
 * ReadGroup: error replies, short lines, delay, mute and changing names.
 */
#include "devsim/device.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "devsim/escape.h"
#include "devsim/parse.h"

namespace devsim {
namespace {

constexpr std::int64_t kDay_s = 86400;

// Fragments the programs send after the address. Where a number or a time
// stamp sits in the middle, the parts before and after it.
constexpr std::string_view kRecorderActive = "RecACT-?,!";
constexpr std::string_view kDirectory = ",dirn_";
constexpr std::string_view kViewerDirectory = ":dirn_";  // the viewer puts "AA:" + ":dirn_"
constexpr std::string_view kVersion = ",VER@|-,dr, !";
constexpr std::string_view kTypeAndVersion = ",VER";
constexpr std::string_view kHeader = ",fl rec.h";
constexpr std::string_view kStationPart =
    ",gruppe-,station% 'id=%g;name=%n;grp=%$;typ=TRQ-N;ver=1;";
constexpr std::string_view kHasStoredFactors = ",regPN_fac-?,!";
constexpr std::string_view kFactorTemplate =
    "!+ 'knu1=%&!;knu2=%!;kni1=%&!;kni2=%!;knp1=%&!;knp2=%!'";
constexpr std::string_view kStoredFactors = ",regPN_fac-,regIN_fac-,regUN_fac-,";
constexpr std::string_view kDerivedFactors =
    ",regknu-,regirange-,regkni-,*,du,pick 3,*,3,sqrt,*,sw,pick 3,";
constexpr std::string_view kClock = "time-, 0,+, !";
constexpr std::string_view kLogbookIdentity = ",ver% '%f%Y%w',dirn_, 1.234,! %5D.D";

// Recorder reads: old dialect "fread#", new "fread.#".
constexpr std::string_view kReadAllOld = ",fread#/~^^^^@ rec 0 ";
constexpr std::string_view kReadAllNew = ",fread.#/~^^^^@ rec 0 ";
constexpr std::string_view kReadFromOld = ",fread#/~^^^^ rec ";
constexpr std::string_view kReadFromNew = ",fread.#/~^^^^ rec ";
constexpr std::string_view kReadOnPrefix = ",du,-1,!=,if,";
constexpr std::string_view kReadOnOld = "fread#|/~^^^^ rec . ";
constexpr std::string_view kReadOnNew = "fread.#|/~^^^^ rec . ";
constexpr std::string_view kReadEnd = ",!+ %6!";
// "dd.mm.yy hh:mm:ss" is 8 + 1 + 8 = 17 characters.
constexpr std::size_t kTimeStampChars = 17;
// A group never holds more than this many blocks, however many are asked for.
constexpr std::size_t kMaxGroupBlocks = 100;
constexpr std::int64_t kNoMoreBlocks = -1;
// A next index past this cannot be sent, so the reply then reports that no more blocks follow.
constexpr std::int64_t kMaxContinuation = 999999;  // it travels in 6 characters

// Logbook reads: one entry, or 20 from an index on ("1" + "..20 ."), in two
// entry forms.
constexpr std::string_view kLogDot = "EVENTLOG~~~%//// '%/:D.D : %n' 1";
constexpr std::string_view kLogMs = "EVENTLOG~~~%//// '%/:DD%4.3w : %n' 1";
constexpr std::string_view kLogGroupMiddle = ",du,EVENTLOGF-,>=,if,!!,else,";
constexpr std::string_view kLogGroupEnd = "..20 .";
constexpr std::size_t kLogGroupEntries = 20;

constexpr const char* kEventTexts[] = {
    "Power on",           "Power failure",       "Undervoltage",       "Overvoltage",
    "Tap change blocked", "Tap change released", "Set point 2 active", "Set point 1 active",
    "Parameter changed",  "Remote control on",   "Remote control off", "Motor drive fault",
};

bool ParseFlag(std::string_view text, bool& out) {
  // The comma expression stores the value and then returns true.
  if (text == "1" || text == "on" || text == "yes") return out = true, true;
  if (text == "0" || text == "off" || text == "no") return out = false, true;
  return false;
}

// Counts are limited to 0..1000000.
bool ParseCount(std::string_view text, int& out) {
  int v = 0;
  if (!ParseNumber(text, v) || v < 0 || v > 1000000) return false;
  out = v;
  return true;
}

// Right-aligns the value in six characters: 42 gives "    42" and -1 gives "    -1".
std::string Continuation(std::int64_t next) {
  std::string digits = std::to_string(next);
  return std::string(6 - std::min<std::size_t>(6, digits.size()), ' ') + digits;
}

// Takes `prefix` off the front of `text`.
bool Consume(std::string_view& text, std::string_view prefix) {
  if (text.substr(0, prefix.size()) != prefix) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// The group size that ends a read request: digits, then ",!+ %6!".
bool GroupSize(std::string_view rest, std::size_t& count) {
  // The request must have at least one character before the ",!+ %6!" tail. For example "20,!+
  // %6!" gives 20, "500,!+ %6!" gives 100, and 0 fails.
  if (rest.size() <= kReadEnd.size() || rest.substr(rest.size() - kReadEnd.size()) != kReadEnd)
    return false;
  std::int64_t n = 0;
  if (!ParseNumber(rest.substr(0, rest.size() - kReadEnd.size()), n) || n < 1) return false;
  count = static_cast<std::size_t>(std::min<std::int64_t>(n, kMaxGroupBlocks));
  return true;
}

// The recorder of a device, apart from its start.
RecorderOptions RecorderOptionsOf(const DeviceConfig& c) {
  RecorderOptions r;
  r.device_kind = KindOfType(c.typ);
  // Empty lists keep the RecorderOptions defaults; ResetRecorder sets the start.
  if (!c.record_types.empty()) r.record_types = c.record_types;
  if (!c.base_intervals_s.empty()) r.base_intervals_s = c.base_intervals_s;
  r.seed = c.seed;
  r.gaps = c.gaps;
  return r;
}

bool ValidConfigText(std::string_view text) {
  // These texts are sent inside ';'-separated answers and CR LF-separated lines, which these
  // characters would split.
  return text.find_first_of(";\r\n") == std::string_view::npos;
}

}  // namespace

std::int64_t LocalClockMs() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
  // Local device seconds in ms, plus the millisecond part of the system clock.
  return recorder::LocalDeviceSeconds(t) * 1000 + ms.count() % 1000;
}

SimClock::SimClock(ClockMs pc, double speed)
    : pc_(std::move(pc)), speed_(speed > 0 ? speed : 1), start_ms_(pc_()) {}

std::int64_t SimClock::NowMs() const {
  const std::int64_t elapsed = pc_() - start_ms_;
  // At speed 1 integer arithmetic is kept. At speed 60, 2000 ms elapsed give start + 120000.
  if (speed_ == 1) return start_ms_ + elapsed;
  return start_ms_ + static_cast<std::int64_t>(static_cast<double>(elapsed) * speed_);
}

bool ParseRecorderMode(std::string_view text, RecorderMode& mode) {
  constexpr std::pair<std::string_view, RecorderMode> kModes[] = {{"fixed", RecorderMode::kFixed},
                                                                  {"grow", RecorderMode::kGrowing},
                                                                  {"empty", RecorderMode::kEmpty},
                                                                  {"off", RecorderMode::kOff}};
  for (const auto& [name, m] : kModes) {
    if (text == name) {
      mode = m;
      return true;
    }
  }
  return false;
}

std::string Device::CheckConfig(const DeviceConfig& c) {
  const std::string& a = c.address;
  // "A", "AB" and "A1" pass; "a", "1A" and "A-" fail.
  if (a.empty() || a.size() > 2 || !std::isupper(static_cast<unsigned char>(a[0])) ||
      (a.size() == 2 && !std::isupper(static_cast<unsigned char>(a[1])) &&
       !std::isdigit(static_cast<unsigned char>(a[1]))))
    return "address must be a capital letter, optionally followed by a capital letter or digit";
  if (KindOfType(c.typ) == 0) return "unknown device type " + c.typ;
  double version = 0;
  if (!ParseNumber(c.version, version) || version < 0) return "version must be a number";
  for (const std::string* text : {&c.id, &c.name, &c.grp})
    if (!ValidConfigText(*text)) return "texts must not contain ';' or line ends";
  if (c.dcf < 0 || c.dcf > 2) return "dcf must be 0, 1 or 2";
  if (!(c.days >= 0 && c.days <= 3660)) return "days must be 0..3660";
  if (c.logbook_entries < 0 || c.logbook_capacity < 1) return "bad logbook size";
  // The recorder options are checked last, after every text and range check above has passed.
  return CheckRecorderOptions(RecorderOptionsOf(c));
}

Device::Device(DeviceConfig config, const SimClock& clock)
    : config_(std::move(config)),
      clock_(clock),
      random_(config_.seed ^ 0xD1CEULL),
      keep_([this](const RecordedBlock& b) { blocks_.push_back(b); }) {
  // The default id depends on the seed and lies in 1000..9999.
  if (config_.id.empty()) config_.id = std::to_string(1000 + config_.seed % 9000);
  if (config_.name.empty()) config_.name = "Station " + config_.address;
  if (config_.grp.empty()) config_.grp = "Simulation";
  ResetRecorder();
  // A logbook spread over the recorded history, oldest first.
  const DeviceSeconds now = Now();
  // The span is at least one day, so with days=0 the logbook still spreads over the last day. Each
  // time is 1..span seconds before now, and sorting makes the logbook oldest first.
  const std::int64_t span = std::max<std::int64_t>(
      kDay_s, static_cast<std::int64_t>(config_.days * static_cast<double>(kDay_s)));
  std::vector<DeviceSeconds> times;
  for (int i = 0; i < config_.logbook_entries; ++i)
    times.push_back(now - random_.Between(1, span));
  std::sort(times.begin(), times.end());
  for (const DeviceSeconds t : times)
    AddLogEntry(t, kEventTexts[random_.Between(0, std::size(kEventTexts) - 1)]);
}

bool Device::old_dialect() const {
  // "1.3" is the old dialect and "2.0" the new one.
  return recorder::LeadingNumber(config_.version) < 2;
}

DeviceSeconds Device::Now() const {
  const std::int64_t ms = clock_.NowMs() + offset_ms_;
  // Rounds toward minus infinity, so -1500 ms gives second -2, not -1.
  return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

void Device::SetTime(DeviceSeconds now) {
  // The offset makes Now() return `now` at this moment, and then it moves on with the shared
  // clock.
  offset_ms_ = now * 1000 - clock_.NowMs();
  AddLogEntry(now, "Time set");
}

std::string Device::DirectoryName() const {
  return config_.address + ":" + config_.name;
}

void Device::ResetRecorder() {
  blocks_.clear();
  open_block_.reset();
  stream_.reset();
  // Empty and off modes have no stream, so the recorder holds no blocks.
  if (config_.recorder == RecorderMode::kEmpty || config_.recorder == RecorderMode::kOff) return;
  RecorderOptions r = RecorderOptionsOf(config_);
  const DeviceSeconds now = Now();
  // Recording starts `days` before now but not before device second 0.
  r.start = std::max<DeviceSeconds>(
      0, now - static_cast<std::int64_t>(config_.days * static_cast<double>(kDay_s)));
  stream_.emplace(r);
  stream_->AdvanceTo(now, keep_);
  // A fixed recorder is closed at once; UpdateRecorder only advances growing ones, so a fixed
  // recorder keeps exactly these blocks.
  if (config_.recorder == RecorderMode::kFixed) stream_->Close(keep_);
  UpdateRecorder();
}

void Device::UpdateRecorder() {
  if (!stream_ || config_.recorder != RecorderMode::kGrowing) return;
  stream_->AdvanceTo(Now(), keep_);
  open_block_ = stream_->OpenBlock();
}

std::size_t Device::BlockIndexFor(DeviceSeconds t) const {
  // Binary search for the last block starting at or before `t`, assuming starts ascend. With
  // starts 100, 200, 300 and t=250, lo ends at 2 and block 1 is returned. A time before the first
  // block gives block 0.
  std::size_t lo = 0, hi = BlockCount();  // first block that starts after t
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (BlockAt(mid).start <= t)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo == 0 ? 0 : lo - 1;
}

std::vector<std::string> Device::RecordLines() {
  UpdateRecorder();
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < BlockCount(); ++i) {
    const RecordedBlock& b = BlockAt(i);
    lines.push_back(RecordLine(b.start, std::string_view(b.hex.data(), b.hex.size())));
  }
  return lines;
}

std::string Device::ReadGroup(std::size_t from, std::size_t count, bool byte_form) {
  UpdateRecorder();
  const std::size_t total = BlockCount();
  // A start past the last block gives an empty reply, without a continuation.
  if (from >= total) return {};
  const std::size_t end = std::min(total, from + count);
  // The short-line fault cuts the middle line of the group by one character.
  const std::size_t short_line = faults_.short_lines > 0 ? from + (end - from) / 2 : total;
  if (faults_.short_lines > 0) --faults_.short_lines;
  std::string reply;
  reply.reserve((end - from) * 600);
  for (std::size_t i = from; i < end; ++i) {
    const RecordedBlock& b = BlockAt(i);
    if (i > from) reply += "\r\n";
    reply += recorder::FormatRecordTimeStamp(b.start);
    reply += ';';
    std::string_view hex(b.hex.data(), b.hex.size());
    if (i == short_line) hex.remove_suffix(byte_form ? 2 : 1);
    reply += byte_form ? EscapeBytes(HexToBytes(hex)) : std::string(hex);
  }
  const auto next = static_cast<std::int64_t>(end);
  // The next block index when more remain, else -1.
  reply += Continuation(end < total && next <= kMaxContinuation ? next : kNoMoreBlocks);
  return reply;
}

std::optional<Reply> Device::RecorderRequest(std::string_view f) {
  // The old dialect uses hex lines and the new dialect escaped bytes; each dialect accepts only
  // its own spelling of the read commands.
  const bool old = old_dialect();
  std::size_t count = 0;
  std::string_view rest = f;
  // Whole recorder.
  if (Consume(rest, old ? kReadAllOld : kReadAllNew)) {
    if (!GroupSize(rest, count)) return std::nullopt;
    return Reply{ReadGroup(0, count, !old)};
  }
  // From a time stamp: the block that covers it, or the first.
  rest = f;
  if (Consume(rest, old ? kReadFromOld : kReadFromNew)) {
    // The time stamp must be followed by one space and then the group size.
    if (rest.size() < kTimeStampChars + 1 || rest[kTimeStampChars] != ' ') return std::nullopt;
    const auto t = recorder::ParseRecordTimeStamp(rest.substr(0, kTimeStampChars));
    if (!t || !GroupSize(rest.substr(kTimeStampChars + 1), count)) return std::nullopt;
    // Bringing the recorder up to date first lets a time near now find the newest block.
    UpdateRecorder();
    return Reply{ReadGroup(BlockIndexFor(*t), count, !old)};
  }
  // Going on from a continuation value: "," + value + ",du,-1,!=,if," ...
  rest = f;
  if (!Consume(rest, ",")) return std::nullopt;
  const std::size_t comma = rest.find(',');
  std::int64_t next = 0;
  if (comma == std::string_view::npos || !ParseNumber(rest.substr(0, comma), next))
    return std::nullopt;
  rest.remove_prefix(comma);
  if (!Consume(rest, kReadOnPrefix) || !Consume(rest, old ? kReadOnOld : kReadOnNew) ||
      !GroupSize(rest, count))
    return std::nullopt;
  // A continuation of -1 ends reading with an empty reply; an index past the last block also gives
  // an empty reply from ReadGroup.
  if (next < 0) return Reply{};  // "-1": nothing more
  return Reply{ReadGroup(static_cast<std::size_t>(next), count, !old)};
}

std::string Device::FormatEntry(const LogEntry& e, bool dot_form) const {
  const recorder::CivilTime c = recorder::ToCivil(e.time);
  char text[64];
  if (dot_form) {
    // Entries are written month-day-year, and the ms form adds ".mmm".
    std::snprintf(text, sizeof text, "%02d-%02d-%02d %02d:%02d:%02d", c.month, c.day, c.year % 100,
                  c.hour, c.minute, c.second);
  } else {
    std::snprintf(text, sizeof text, "%02d-%02d-%02d %02d:%02d:%02d.%03d", c.month, c.day,
                  c.year % 100, c.hour, c.minute, c.second, e.ms);
  }
  return std::string(text) + " : " + e.text;
}

void Device::AddLogEntry(DeviceSeconds t, std::string text) {
  // Each entry gets a random ms part 0..999. Past capacity the oldest entries at the front are
  // dropped, so the newest stay.
  logbook_.push_back({t, static_cast<int>(random_.Between(0, 999)), std::move(text)});
  if (logbook_.size() > config_.logbook_capacity)
    logbook_.erase(
        logbook_.begin(),
        logbook_.begin() + static_cast<std::ptrdiff_t>(logbook_.size() - config_.logbook_capacity));
}

std::optional<Reply> Device::LogbookRequest(std::string_view f) {
  if (f == kLogbookIdentity) {
    // The last line shows which decimal separator the device writes in logbook numbers.
    return Reply{config_.typ + "\r\n" + config_.version + "\r\n" + DirectoryName() + "\r\n" +
                 (config_.log_numbers_with_dot ? "1.234" : "1,234")};
  }
  // Entries newest first, from index `from` on.
  const auto entries = [this](std::size_t from, std::size_t count, bool dot_form) {
    std::string reply;
    for (std::size_t i = from; i < std::min(logbook_.size(), from + count); ++i) {
      if (i > from) reply += "\r\n";
      reply += FormatEntry(logbook_[logbook_.size() - 1 - i], dot_form);
    }
    return reply;
  };
  std::string_view rest = f;
  if (!Consume(rest, ",")) return std::nullopt;
  if (rest == kLogDot || rest == kLogMs) return Reply{entries(0, 1, rest == kLogDot)};
  const std::size_t comma = rest.find(',');
  std::int64_t from = 0;
  if (comma == std::string_view::npos || !ParseNumber(rest.substr(0, comma), from) || from < 0)
    return std::nullopt;
  rest.remove_prefix(comma);
  if (!Consume(rest, kLogGroupMiddle) || rest.size() < kLogGroupEnd.size() ||
      rest.substr(rest.size() - kLogGroupEnd.size()) != kLogGroupEnd)
    return std::nullopt;
  // The group form is "," + index + kLogGroupMiddle + a one-entry request + "..20 .". The form of
  // that embedded one-entry request picks the entry form.
  rest.remove_suffix(kLogGroupEnd.size());  // leaves the one-entry request
  const bool dot_form = rest == kLogDot;
  if (!dot_form && rest != kLogMs) return std::nullopt;
  return Reply{entries(static_cast<std::size_t>(from), kLogGroupEntries, dot_form)};
}

std::string Device::CurrentName() {
  if (!faults_.header_changes) return config_.name;
  // With the header-changes fault each answer bumps a counter, so every read of the name differs:
  // "Station A #1", then "#2".
  return config_.name + " #" + std::to_string(++header_answers_);
}

std::string Device::HeaderLine() const {
  return devsim::HeaderLine(HeaderOptions());
}

GeneratorOptions Device::HeaderOptions() const {
  GeneratorOptions o;
  o.device_kind = kind();
  o.id = config_.id;
  o.name = config_.name;
  o.grp = config_.grp;
  o.typ = config_.typ;
  o.factors = config_.factors;
  return o;
}

std::string Device::FactorPart(bool stored) const {
  const HeaderFactors& f = config_.factors;
  // Old devices keep one set; the header repeats it as the second.
  double knu = f.knu1, kni = f.kni1, knp = f.knp1;
  if (!stored) {
    kni = config_.current_range * f.kni1;
    knp = knu * kni * std::sqrt(3.0);
  }
  const std::string u = FormatFactor(knu), i = FormatFactor(kni), p = FormatFactor(knp);
  return "knu1=" + u + ";knu2=" + u + ";kni1=" + i + ";kni2=" + i + ";knp1=" + p + ";knp2=" + p;
}

bool Device::TakeErrorReply() {
  // Each error reply uses up one from the count.
  if (faults_.error_replies <= 0) return false;
  --faults_.error_replies;
  return true;
}

Reply Device::Respond(std::string_view f) {
  // A muted device gives no reply and uses up none of its error replies.
  if (faults_.mute) return Reply{{}, true, 0};
  Reply reply = [&]() -> Reply {
    if (TakeErrorReply()) return {kBusyReply};
    if (f == kRecorderActive) return {recorder_active() ? "1" : "0"};
    if (f == kDirectory || f == kViewerDirectory) return {DirectoryName()};
    if (f == kVersion) return {config_.version};
    if (f == kTypeAndVersion) return {config_.typ + " V" + config_.version};
    if (f == kHeader) {
      // Old-dialect devices do not know the header request.
      if (old_dialect()) return {kUnknownCommand};
      GeneratorOptions o = HeaderOptions();
      o.name = CurrentName();
      return {devsim::HeaderLine(o)};
    }
    if (f == kStationPart)
      return {"id=" + config_.id + ";name=" + CurrentName() + ";grp=" + config_.grp +
              ";typ=TRQ-N;ver=1;"};
    if (f == kHasStoredFactors) return {config_.stored_factors ? "1" : "0"};
    // Both factor requests end in the same template; the part before it picks stored or derived
    // factors.
    if (f.size() > kFactorTemplate.size() &&
        f.substr(f.size() - kFactorTemplate.size()) == kFactorTemplate) {
      const std::string_view head = f.substr(0, f.size() - kFactorTemplate.size());
      if (head == kStoredFactors) return {FactorPart(true)};
      if (head == kDerivedFactors) return {FactorPart(false)};
    }
    if (f == kClock) return {std::to_string(Now())};
    if (f.find("fread") != std::string_view::npos) {
      // Recorder reads are answered only while the recorder is active; a read that matches none of
      // the forms is an unknown command.
      if (!recorder_active()) return {"<<recorder not active>>"};
      if (auto r = RecorderRequest(f)) return *r;
      return {kUnknownCommand};
    }
    if (f.find("EVENTLOG") != std::string_view::npos || f == kLogbookIdentity) {
      if (auto r = LogbookRequest(f)) return *r;
    }
    return {kUnknownCommand};
  }();
  // Every reply, error replies included, carries the device's delay.
  reply.delay_ms = faults_.delay_ms;
  return reply;
}

std::string Device::Set(std::string_view key, std::string_view value) {
  const std::string v(value);
  double number = 0;
  const auto factor = [&](double& field) -> std::string {
    if (!ParseNumber(value, number)) return "factor must be a number";
    field = number;
    return {};
  };
  HeaderFactors& f = config_.factors;
  if (key == "name" || key == "grp" || key == "id") {
    if (!ValidConfigText(value)) return "texts must not contain ';' or line ends";
    (key == "name" ? config_.name : key == "grp" ? config_.grp : config_.id) = v;
    return {};
  }
  if (key == "knu1") return factor(f.knu1);
  if (key == "knu2") return factor(f.knu2);
  if (key == "kni1") return factor(f.kni1);
  if (key == "kni2") return factor(f.kni2);
  if (key == "knp1") return factor(f.knp1);
  if (key == "knp2") return factor(f.knp2);
  if (key == "dcf") {
    int d = 0;
    if (!ParseCount(value, d) || d > 2) return "dcf must be 0, 1 or 2";
    config_.dcf = d;
    return {};
  }
  if (key == "rec") {
    RecorderMode mode;
    if (!ParseRecorderMode(value, mode)) return "rec must be fixed, grow, empty or off";
    const RecorderMode before = config_.recorder;
    config_.recorder = mode;
    // With no stream yet, or when switching to empty or off, the recorder is rebuilt from scratch,
    // which generates its history anew.
    if (!stream_ || mode == RecorderMode::kEmpty || mode == RecorderMode::kOff) {
      ResetRecorder();
    } else if (before == RecorderMode::kGrowing && mode == RecorderMode::kFixed) {
      // A recorder that stops keeps what it has recorded.
      stream_->AdvanceTo(Now(), keep_);
      stream_->Close(keep_);
      open_block_.reset();
    } else {
      UpdateRecorder();
    }
    return {};
  }
  if (key == "clock") {
    std::int64_t s = 0;
    if (!ParseNumber(value, s)) return "clock must be an offset in seconds";
    // Replaces the offset rather than adding to it, so clock=0 puts the device back on the shared
    // clock.
    offset_ms_ = s * 1000;
    return {};
  }
  // An empty string means the count was taken.
  if (key == "errors")
    return ParseCount(value, faults_.error_replies) ? "" : "errors must be a count";
  if (key == "short") return ParseCount(value, faults_.short_lines) ? "" : "short must be a count";
  if (key == "delay") return ParseCount(value, faults_.delay_ms) ? "" : "delay must be ms";
  if (key == "mute") return ParseFlag(value, faults_.mute) ? "" : "mute must be 0 or 1";
  if (key == "header-changes")
    return ParseFlag(value, faults_.header_changes) ? "" : "header-changes must be 0 or 1";
  if (key == "log-add") {
    int n = 0;
    if (!ParseCount(value, n)) return "log-add must be a count";
    const DeviceSeconds now = Now();
    // The entries get consecutive seconds ending now: n=3 gives now-2, now-1 and now.
    for (int i = 0; i < n; ++i)
      AddLogEntry(now - n + 1 + i, kEventTexts[random_.Between(0, std::size(kEventTexts) - 1)]);
    return {};
  }
  if (key == "log-text") {
    if (!ValidConfigText(value) || value.empty()) return "log-text must be a text";
    AddLogEntry(Now(), v);
    return {};
  }
  return "unknown setting " + std::string(key);
}

std::string Device::Info() {
  // The recorder is updated first so the block count and last block are current; first and last
  // are given only when blocks exist.
  UpdateRecorder();
  static constexpr const char* kModes[] = {"fixed", "grow", "empty", "off"};
  std::string info = "address=" + config_.address + ";typ=" + config_.typ +
                     ";ver=" + config_.version + ";name=" + config_.name + ";grp=" + config_.grp +
                     ";rec=" + kModes[static_cast<int>(config_.recorder)] +
                     ";blocks=" + std::to_string(BlockCount()) + ";clock=" + std::to_string(Now()) +
                     ";logbook=" + std::to_string(logbook_.size()) +
                     ";errors=" + std::to_string(faults_.error_replies) +
                     ";short=" + std::to_string(faults_.short_lines) +
                     ";mute=" + (faults_.mute ? "1" : "0") +
                     ";header-changes=" + (faults_.header_changes ? "1" : "0") +
                     ";delay=" + std::to_string(faults_.delay_ms);
  if (BlockCount() > 0) {
    info += ";first=" + recorder::FormatRecordTimeStamp(BlockAt(0).start);
    info += ";last=" + recorder::FormatRecordTimeStamp(BlockAt(BlockCount() - 1).start);
  }
  return info;
}

}  // namespace devsim
