#pragma once
// Collector's program state: one instance for the process, owned by the
// program runner and read and set by the batch interpreter, the alarms and
// the main window. 16-bit fields keep the value ranges the batch language
// and the command line use.
//
// Some of the program state lives with the service that owns it:
// `connectionName` in ECL_Modul, `unattended` and `noLog` in the log's
// switches (LogFile::switches()), the data path and the language in
// AppSettings, the alarm table in Alarms.

#include <QString>
#include <QStringList>
#include <cstdint>

#include "collector/acquisition/acquisition.h"

namespace collector::batch {

// Bits of pendingAutoAction: what the server timer is to do for a batch
// program or the command line.
inline constexpr std::int16_t kActionSelect = 1;  // device selection
inline constexpr std::int16_t kActionUpdate = 2;  // update / new creation
inline constexpr std::int16_t kActionClose = 4;   // close the connection, reset the list
inline constexpr std::int16_t kActionSelectAndUpdate = kActionSelect | kActionUpdate;
// While the server timer performs the action.
inline constexpr std::int16_t kActionRunning = -1;

// Values of batchMode.
inline constexpr std::int16_t kNoBatch = 0;
inline constexpr std::int16_t kBatchListed = 1;  // the listing is shown
inline constexpr std::int16_t kBatchQuiet = 2;   // the listing is hidden

struct ProgramState {
  // headerMode, completeFileTest, timeSyncToDevice, timeDelta, StartDate,
  // UpdateRunning, abortRequested.
  acquisition::AcquisitionState acquisition;
  std::int16_t batchMode = kNoBatch;
  // The batch file the program timer starts next.
  QString programFile;
  std::int16_t pendingAutoAction = 0;
  // End Collector after an automatic update (-e).
  bool exitAfterUpdate = false;
  // Read the event logbooks of all listed devices during an update run.
  bool devLogUpdateOnUpdate = false;
  // The running batch is to stop before its next line.
  bool batchAbort = false;
  // `Check1`: the device selection preselects only devices whose data file
  // exists.
  bool suggestExistingOnly = true;
  bool minimized = false;

  // `ProgramTimer`: its tag (kind and text of the program to start) and
  // whether it is enabled.
  QString programTag;
  bool programTimerEnabled = false;

  // The main window's state.
  bool busy = false;             // an update run is in progress
  bool stopUpdateRun = false;    // stop the update run after the current device
  bool highlightedOnly = false;  // the next update run handles the highlighted entry only
  bool selecting = false;        // a device selection is in progress (`Command1`.Tag)
  QString caption;               // "Collector.Batch - " and the connection
  QString batchName;             // the running program, shown beside the listing
};

// The program listing (`ListProg`): the lines of the running level as
// "0001: BEEP", and the current one.
struct ProgramListing {
  QStringList lines;
  int current = -1;
};

}  // namespace collector::batch
