#pragma once
// Copying a device's event logbook (time-stamped event texts, newest first)
// into a text file beside its data file, oldest first, appending only what is
// new since the last copy.

#include <QString>

#include "collector/acquisition/acquisition.h"

namespace collector::acquisition {

// Entries fetched per run at most, in groups of this size.
inline constexpr int kLogEntriesMax = 1000;
inline constexpr int kLogGroupEntries = 20;
// Device entries this short or shorter are not events.
inline constexpr int kLogEntryMinChars = 9;
// How much of the end of the file is read to find its last line.
inline constexpr int kLogTailBytes = 200;
// A last line beginning like this (in any case) blocks the updating.
inline constexpr char kLogBlockMark[] = "#NO";

// A device entry "MM-DD-YY hh:mm:ss : text" as the file line
// "20YY-MM-DD hh:mm:ss : text".
QString ReformatLogEntry(const QString& entry);

// True when the file (named like data files) is up to date or was extended;
// false when the device has no usable logbook, the file is blocked with
// "#NO", an error occurred (shown in a box unless `quiet`) or the user
// aborted.
bool ReadDeviceLog(AcquisitionContext& ctx, const QString& fileName, const QString& address,
                   bool quiet);

}  // namespace collector::acquisition
