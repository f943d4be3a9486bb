#pragma once
// Setting the clocks of the devices on the current connection to the PC
// clock before an update run: not when a radio clock keeps them right, and
// not by more than the limit, since a large difference more likely means a
// wrong PC clock than a wrong device.

#include "collector/acquisition/acquisition.h"

namespace collector::acquisition {

// The clock setting is sent when this little of the PC's second has passed.
inline constexpr int kSecondStartMs = 150;

// Does nothing unless timeSyncToDevice is 1. Writes its outcome to the log
// under log event 5.
void SyncDeviceTime(AcquisitionContext& ctx);

}  // namespace collector::acquisition
