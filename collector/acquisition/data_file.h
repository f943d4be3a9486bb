#pragma once
// Creating and updating the recorder data file of one device: the header
// line checked against the device's identity header under the header policy,
// the point from which the device must deliver blocks again, the read, the
// result in the log and a test of what was written.
//
// Data safety: a header rewrite goes through a temporary file beside the
// data file that replaces it atomically, so a crash leaves the old file or
// the new one. Record lines are written group by group, each flushed and
// synced before the next request; a kill leaves at most a torn last line,
// which the next update's resume search finds and writes again. A file that
// cannot be written is reported and the update returns false.

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

#include "collector/acquisition/acquisition.h"

namespace collector::acquisition {

// The resume search looks at the last 600 bytes first and widens the window
// by one record line up to this size.
inline constexpr std::int64_t kResumeWindow = 600;
inline constexpr std::int64_t kResumeWindowMax = 8512;
// The partial file test starts this far (100 record lines) before the
// first position written.
inline constexpr std::int64_t kPartialTestBack = 53200;
// The file test lists this many faults in detail and stops at the next.
inline constexpr int kTestFaultsListed = 6;

inline constexpr char kTooManyCorruptLines[] = "To many corrupt data lines";
inline constexpr char kUpdateError[] = "Update/creation error";

// Where the next record goes, found in the last bytes of a file.
struct ResumePoint {
  bool found = false;                // false: no acceptable line near the end
  std::int64_t offset = 0;           // write position, 0-based
  std::string resume_line;           // read again from its time stamp; "": the start date
  std::int64_t resume_line_end = 0;  // after the resume line
  // The line end the resume line lacks when it ends the file without one;
  // written after it before any line that follows it.
  std::string resume_line_end_missing;
  std::string line_end_first;  // the file is a header line without line end
};

// Searches `tail`, the last bytes of a file of `file_length` bytes (at
// least the last kResumeWindowMax + 1 of them, or all). The last record line
// that passes the full check is written again from its own time stamp on,
// so a block that was still growing is completed and a torn line after it
// is overwritten.
ResumePoint FindResumePoint(std::string_view tail, std::int64_t file_length);

// The start of reading for new files: StartDate with "h" for ":", read as a
// date in the system's format (or ISO), as "dd.MM.yy hh:mm:ss"; "" when
// empty, unreadable or before 1990.
QString StartDateValue(const QString& startDate, const foundation::DateFormats& formats);

// An absolute name as it is; any other name below DataPath. "\" separates
// folders in relative names too, and "." and ".." are dropped, so that a
// relative name (possibly built from a device's reply) stays inside the
// data folder.
QString DataFilePath(const AcquisitionContext& ctx, const QString& fileName);
// The path without DataPath in front (compared without regard to case).
QString DataFileDisplayName(const AcquisitionContext& ctx, const QString& path);

// Brings the file of the device at `address` (with or without ":") up to
// date, or creates it. False when the recorder check ended with a link or
// device error, or when the file could not be written; true otherwise, also
// for a cancelled update or an invalid device header.
bool UpdateDataFile(AcquisitionContext& ctx, const QString& fileName, const QString& address);
bool CreateDataFile(AcquisitionContext& ctx, const QString& fileName, const QString& address);

// "" when every record line passes the full check; otherwise one line per
// fault ("<fault> in line <n>: <first 30 characters>..."), at most six, and
// "<fault> ..." for a seventh. `fromPosition` (1-based) > 0 tests only from
// 100 lines before it, and the whole file once a fault turns up there.
QString TestDataFile(AcquisitionContext& ctx, const QString& path, std::int64_t fromPosition);

}  // namespace collector::acquisition
