/*
 * Routes each request string from the PC to the probe answer, to a broadcast over every answering
 * device, or to the one device named before the colon. It also makes and changes devices from
 * settings text. Configure splits the text into an address and key=value pairs. An existing device
 * gets every pair through Device::Set. A new device takes the creation-only keys into a
 * DeviceConfig, is checked with Device::CheckConfig, and only then gets the remaining run-time
 * keys. Devices stay in the order they were made, and the first one is the one that answers the
 * probe.
 */
#include "devsim/bus.h"

#include <algorithm>
#include <cctype>

#include "devsim/parse.h"
#include "recorder/ini_lines.h"

namespace devsim {
namespace {

// The probe is answered only by the first device on the bus, with this text.
constexpr std::string_view kProbe = "1,1,+,!";
constexpr std::string_view kProbeAnswer = "2";
constexpr std::string_view kBroadcast = "all,";
constexpr std::string_view kRadioClock = "all,dcf@,+,na,!";
constexpr std::string_view kDeviceSearch = "all,recact?-,if,dirn_,gruppe%+ '  [%n]',eif,na";
// The clock setting: device seconds, then this.
constexpr std::string_view kSetClock = ",aa:,time// = .,all-,time//= x:x:x x.x.x";

// Splits on '/' and parses each piece with ParseNumber, so "3/19" gives {3, 19}. One bad piece
// fails the whole list, and `out` may then hold the pieces parsed before it.
bool ParseList(std::string_view text, std::vector<int>& out) {
  out.clear();
  while (true) {
    const std::size_t slash = text.find('/');
    int v = 0;
    if (!ParseNumber(text.substr(0, slash), v)) return false;
    out.push_back(v);
    if (slash == std::string_view::npos) return true;
    text.remove_prefix(slash + 1);
  }
}

// Addresses are compared after upper-casing both sides, so "aa" finds the device "AA".
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Settings that only make sense when a device is made. Returns false when
// `key` is not one of them.
bool ApplyCreationSetting(const std::string& key, const std::string& value, DeviceConfig& c,
                          std::string& error) {
  // A rejected value still returns true, because the key was recognised; the caller tells the two
  // cases apart by `error` being set.
  const auto bad = [&](const char* what) {
    error = key + ": " + what;
    return true;
  };
  if (key == "kind") {
    if (value == "1") {
      // A type that KindOfType already places in the wanted kind is kept; only a type of the other
      // kind is replaced by that kind's default.
      if (KindOfType(c.typ) != 1) c.typ = "TRQ-N";
    } else if (value == "2") {
      if (KindOfType(c.typ) != 2) c.typ = "TRQ-NK";
    } else {
      return bad("must be 1 or 2");
    }
  } else if (key == "type" || key == "typ") {
    if (KindOfType(value) == 0) return bad("must be TRQ-N, TRQ-NB, PWM-N, TRQ-NK or TRQ-NKB");
    c.typ = value;
  } else if (key == "ver") {
    c.version = value;
  } else if (key == "rec") {
    if (!ParseRecorderMode(value, c.recorder)) return bad("must be fixed, grow, empty or off");
  } else if (key == "days") {
    if (!ParseNumber(value, c.days)) return bad("must be a number");
  } else if (key == "rtypes") {
    if (!ParseList(value, c.record_types)) return bad("must be record types like 3/19");
  } else if (key == "base") {
    if (!ParseList(value, c.base_intervals_s)) return bad("must be seconds like 1/60");
  } else if (key == "gaps") {
    if (value != "0" && value != "1") return bad("must be 0 or 1");
    c.gaps = value == "1";
  } else if (key == "seed") {
    if (!ParseNumber(value, c.seed)) return bad("must be a number");
  } else if (key == "fac") {
    if (value != "0" && value != "1") return bad("must be 0 or 1");
    c.stored_factors = value == "1";
  } else if (key == "irange") {
    if (!ParseNumber(value, c.current_range)) return bad("must be a number");
  } else if (key == "logbook") {
    if (!ParseNumber(value, c.logbook_entries)) return bad("must be a count");
  } else if (key == "logcap") {
    if (!ParseNumber(value, c.logbook_capacity)) return bad("must be a count");
  } else if (key == "logfmt") {
    if (value != "dot" && value != "ms") return bad("must be dot or ms");
    c.log_numbers_with_dot = value == "dot";
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Keys are trimmed but values only lose the blanks that trimming the whole item removes: "a=1, b =
// 2" gives ("a", "1") and ("b", " 2"). "a=" gives an empty value and "=1" fails. A trailing comma
// ends the loop, but an empty item between two commas fails.
bool ParsePairs(std::string_view list, Settings& pairs, std::string& error) {
  pairs.clear();
  while (!recorder::TrimBlanks(list).empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view item = recorder::TrimBlanks(list.substr(0, comma));
    const std::size_t eq = item.find('=');
    if (eq == std::string_view::npos || eq == 0) {
      error = "expected key=value, got \"" + std::string(item) + "\"";
      return false;
    }
    pairs.emplace_back(std::string(recorder::TrimBlanks(item.substr(0, eq))),
                       std::string(item.substr(eq + 1)));
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return true;
}

// Without a colon the whole text is the address and the pair list is empty.
bool ParseSettings(std::string_view text, std::string& address, Settings& pairs,
                   std::string& error) {
  const std::size_t colon = text.find(':');
  address = Upper(recorder::TrimBlanks(text.substr(0, colon)));
  if (address.empty()) {
    error = "settings must start with a device address, e.g. AA:";
    return false;
  }
  return ParsePairs(colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1),
                    pairs, error);
}

Bus::Bus(ClockMs pc, double speed) : clock_(std::move(pc), speed) {}

Device* Bus::Find(std::string_view address) {
  const std::string wanted = Upper(address);
  for (const auto& d : devices_)
    if (d->address() == wanted) return d.get();
  return nullptr;
}

std::string Bus::Configure(std::string_view text) {
  std::string address, error;
  Settings pairs;
  if (!ParseSettings(text, address, pairs, error)) return error;
  // Pairs are applied in order up to the first one that Set rejects.
  if (Device* device = Find(address)) {
    for (const auto& [key, value] : pairs) {
      if (std::string problem = device->Set(key, value); !problem.empty()) {
        DeviceConfig scratch;
        // A scratch config tells whether Set rejected the key because it is a creation-only
        // setting, so that case gets a clearer message.
        if (ApplyCreationSetting(key, value, scratch, error))
          problem = key + " can only be given when the device is made";
        return address + ": " + problem;
      }
    }
    return {};
  }
  DeviceConfig config;
  config.address = address;
  // Each new device gets a different default seed from its position; a "seed" pair below overrides
  // it.
  config.seed = devices_.size() + 1;
  Settings later;
  for (const auto& [key, value] : pairs) {
    // Keys the creation step does not know are kept for Device::Set once the device exists. A
    // known key with a bad value sets `error` and stops here.
    if (!ApplyCreationSetting(key, value, config, error)) later.emplace_back(key, value);
    if (!error.empty()) return address + ": " + error;
  }
  if (std::string problem = Device::CheckConfig(config); !problem.empty())
    return address + ": " + problem;
  // The device joins the bus only when all its settings are good.
  auto made = std::make_unique<Device>(config, clock_);
  // If a run-time setting fails, `made` is destroyed on return and the bus keeps its old devices.
  for (const auto& [key, value] : later) {
    if (std::string problem = made->Set(key, value); !problem.empty())
      return address + ": " + problem;
  }
  devices_.push_back(std::move(made));
  return {};
}

std::vector<Device*> Bus::Answering() {
  std::vector<Device*> out;
  for (const auto& d : devices_)
    if (!d->mute()) out.push_back(d.get());
  return out;
}

Reply Bus::Broadcast(std::string_view request) {
  const std::vector<Device*> answering = Answering();
  // With every device muted the broadcast gets the same empty reply a muted device gives.
  if (answering.empty()) return {{}, true, 0};
  Reply reply;
  // The common answer waits as long as the slowest answering device.
  for (Device* d : answering)
    reply.delay_ms = std::max(reply.delay_ms, d->faults().delay_ms);
  // A device that is told to fail garbles the common answer.
  for (Device* d : answering) {
    // Only devices up to the first one with an error reply left use one up; the devices after it
    // keep theirs.
    if (d->TakeErrorReply()) {
      reply.text = kBusyReply;
      return reply;
    }
  }

  if (request == kRadioClock) {
    // The radio clock answer is the highest dcf value among the answering devices.
    int dcf = 0;
    for (Device* d : answering)
      dcf = std::max(dcf, d->config().dcf);
    reply.text = std::to_string(dcf);
  } else if (request == kDeviceSearch) {
    // Only devices with an active recorder are listed, one "ADDRESS:name  [grp]" per line, joined
    // by CR LF.
    for (Device* d : answering) {
      if (!d->recorder_active()) continue;
      if (!reply.text.empty()) reply.text += "\r\n";
      reply.text += d->DirectoryName() + "  [" + d->config().grp + "]";
    }
  } else {
    // Anything else must be a number of device seconds followed exactly by kSetClock. Every
    // answering device then takes that time, and the reply text stays empty.
    const std::size_t comma = request.find(',');
    DeviceSeconds now = 0;
    if (comma == std::string_view::npos || request.substr(comma) != kSetClock ||
        !ParseNumber(request.substr(0, comma), now)) {
      reply.text = kUnknownCommand;
      return reply;
    }
    for (Device* d : answering)
      d->SetTime(now);
  }
  return reply;
}

Reply Bus::Respond(std::string_view request) {
  if (request == kProbe) {
    // Answered by the device the link is attached to: the first one.
    if (devices_.empty() || devices_.front()->mute()) return {{}, true, 0};
    Device& d = *devices_.front();
    if (d.TakeErrorReply()) return {kBusyReply, false, d.faults().delay_ms};
    return {std::string(kProbeAnswer), false, d.faults().delay_ms};
  }
  // A request that starts with a digit can only be the clock setting, so it is handled as a
  // broadcast.
  if (request.substr(0, kBroadcast.size()) == kBroadcast ||
      (!request.empty() && std::isdigit(static_cast<unsigned char>(request[0]))))
    return Broadcast(request);
  const std::size_t colon = request.find(':');
  // Addresses are one or two characters. For "AA::dirn_" the colon sits at 2 and the device gets
  // ":dirn_", the viewer's form of the directory request.
  if (colon == 1 || colon == 2) {
    Device* d = Find(request.substr(0, colon));
    if (!d) return {{}, true, 0};  // nobody on the bus has that address
    return d->Respond(request.substr(colon + 1));
  }
  // Any other text, including one whose first colon is at 0 or past 2, gets the unknown-command
  // reply.
  return {kUnknownCommand};
}

}  // namespace devsim
