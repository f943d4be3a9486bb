#pragma once
// A bus of simulated devices behind one link, and the requests that are not
// addressed to one device: the probe, the broadcasts that begin with "all,",
// and the clock setting that all devices take.
//
// Devices are made and changed with settings of the form
//   ADDRESS:key=value,key=value,...
// for example "AA:type=TRQ-N,ver=1.3,name=Station 5,grp=North,days=30".
// Values cannot hold commas. Keys, besides the run-time ones of Device::Set:
//   kind (1, 2), type, ver, days, rtypes (record types, "/"-separated),
//   base (base intervals in s, "/"-separated), gaps (0, 1), seed,
//   fac (old devices: 1 stored factors, 0 derived from knu1, kni1 and irange),
//   irange, logbook (entries at start), logcap (entries kept), logfmt (dot, ms).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "devsim/device.h"

namespace devsim {

class Bus {
 public:
  explicit Bus(ClockMs pc = LocalClockMs, double speed = 1);

  // Adds the device of `text`, or changes it when its address is taken.
  // Empty, or what is wrong (nothing is changed then).
  std::string Configure(std::string_view text);

  // The device at `address` (either case), or null.
  Device* Find(std::string_view address);
  const std::vector<std::unique_ptr<Device>>& devices() const { return devices_; }
  const SimClock& clock() const { return clock_; }

  // The reply to one command string as the PC sends it.
  Reply Respond(std::string_view request);
  std::string Answer(std::string_view request) { return Respond(request).text; }

 private:
  Reply Broadcast(std::string_view request);
  std::vector<Device*> Answering();

  SimClock clock_;
  std::vector<std::unique_ptr<Device>> devices_;
};

using Settings = std::vector<std::pair<std::string, std::string>>;

// Splits "key=value,key=value" into its pairs (an empty list has none).
// False with a message when a pair has no "=" or no key.
bool ParsePairs(std::string_view list, Settings& pairs, std::string& error);

// Splits "AA:key=value,..." (or a bare "AA") into the upper-cased address
// and its pairs.
bool ParseSettings(std::string_view text, std::string& address, Settings& pairs,
                   std::string& error);

}  // namespace devsim
