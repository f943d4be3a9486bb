/*
 * Maps the text keys of link faults onto the fields of LinkFaults through one table of member
 * pointers and bounds. Setting one key, setting a list of keys and printing the state all walk
 * that same table in the same order.
 */
#include "devsim/server/link_faults.h"

#include "devsim/bus.h"
#include "devsim/parse.h"

namespace devsim::server {
namespace {

struct Field {
  const char* key;
  int LinkFaults::*member;
  int max;
};
// Each entry gives a key, the field it sets and the largest value it accepts; Describe prints the
// keys in this order, so crc-rate always comes first.
constexpr Field kFields[] = {
    {"crc-rate", &LinkFaults::crc_rate_pct, 100}, {"crc", &LinkFaults::crc_burst, 1000000},
    {"drop", &LinkFaults::drop, 1000000},         {"stall", &LinkFaults::stall, 1000000},
    {"noise", &LinkFaults::noise, 100000},        {"delay", &LinkFaults::delay_ms, 600000},
    {"baud", &LinkFaults::baud, 10000000},
};

}  // namespace

std::string SetLinkFault(LinkFaults& faults, std::string_view key, std::string_view value) {
  for (const Field& f : kFields) {
    if (key != f.key) continue;
    int v = 0;
    // A value that does not parse, is negative or is above the entry's bound leaves the field
    // unchanged; e.g. "crc-rate" with "101" returns "crc-rate must be 0..100".
    if (!ParseNumber(value, v) || v < 0 || v > f.max)
      return std::string(key) + " must be 0.." + std::to_string(f.max);
    faults.*f.member = v;
    return {};
  }
  return "unknown link fault " + std::string(key);
}

std::string SetLinkFaults(LinkFaults& faults, std::string_view list) {
  Settings pairs;
  std::string error;
  if (!ParsePairs(list, pairs, error)) return error;
  // Works on a copy and assigns it only after every pair has passed, so a bad third pair leaves
  // the first two unapplied as well.
  LinkFaults changed = faults;
  for (const auto& [key, value] : pairs) {
    if (std::string problem = SetLinkFault(changed, key, value); !problem.empty()) return problem;
  }
  faults = changed;
  return {};
}

std::string Describe(const LinkFaults& faults) {
  std::string text;
  for (const Field& f : kFields) {
    if (!text.empty()) text += ';';
    text += std::string(f.key) + "=" + std::to_string(faults.*f.member);
  }
  return text;
}

}  // namespace devsim::server
