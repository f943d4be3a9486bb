#pragma once
// Faults of a link between the PC and the simulated devices, as opposed to
// faults of one device: they act on the frames on the line.

#include <string>
#include <string_view>

namespace devsim::server {

struct LinkFaults {
  int crc_rate_pct = 0;  // share of reply frames whose checksum is damaged
  int crc_burst = 0;     // the next N reply frames have a damaged checksum
  int drop = 0;          // the next N replies break off midway and the connection closes
  int stall = 0;         // the next N replies break off midway and nothing more of them comes
  int noise = 0;         // bytes of line noise before every reply frame
  int delay_ms = 0;      // added before every reply
  int baud = 0;          // 0: as fast as it goes; else bytes are paced at 10 bits each
};

// Sets one fault: crc-rate, crc, drop, stall, noise, delay, baud. Empty, or
// what is wrong.
std::string SetLinkFault(LinkFaults& faults, std::string_view key, std::string_view value);
// "key=value,key=value": all or, on the first bad one, none.
std::string SetLinkFaults(LinkFaults& faults, std::string_view list);
// "crc-rate=0;crc=0;...", the current state.
std::string Describe(const LinkFaults& faults);

}  // namespace devsim::server
