#pragma once
// The device side of copying a recorder into a data file: is there an active
// recorder, and the read of its blocks in groups, each checked line by line
// before it is written.
//
// Devices with a version below 2 ("old devices") take "fread#" requests and
// answer with record lines; newer ones take "fread.#" and answer with the
// time stamp and the block's bytes in an escaped form that is turned into
// hex here. Every reply ends with a 6-character continuation value that the
// next request sends back.

#include <QString>

#include "collector/acquisition/acquisition.h"
#include "collector/acquisition/record_appender.h"

namespace collector::acquisition {

// Error replies or rejected groups in a row that end a read.
inline constexpr int kReadFailures = 3;
// Characters of the continuation value at the end of every reply.
inline constexpr int kContinuationChars = 6;
inline constexpr char kRepeatedUnderlengthError[] = "<<-Repeated underlength error->>";

// "" when the device at `address` ("AA:") has an active recorder. Otherwise
// a message: one containing ">>" is a link or device error (reported as
// such); any other means there is nothing to read.
QString CheckRecorderActive(AcquisitionContext& ctx, const QString& address);

enum class ReadEnd {
  kComplete,    // the device had nothing more
  kAborted,     // abortRequested, after the current group was written
  kFailed,      // three error replies or three rejected groups in a row
  kNotWritten,  // the file could not be written; the appender holds the message
};

// Reads blocks from `startTime` ("dd.MM.yy hh:mm:ss"; "" = the whole
// recorder) on and writes every accepted group through `file`. Progress goes
// to status panel 1, notes and errors to the log. Lines accepted before a
// failure stay in the file.
ReadEnd ReadRecorderBlocks(AcquisitionContext& ctx, RecordAppender& file, const QString& address,
                           const QString& startTime, bool oldDevice);

}  // namespace collector::acquisition
