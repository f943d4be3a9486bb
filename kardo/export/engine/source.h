#pragma once
// What the export and the statistics share: opening the source file, the
// time window of a run, and the progress-and-cancel callback of the long runs.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "recorder/decode.h"
#include "recorder/device_header.h"
#include "recorder/record_file.h"

namespace kardo::export_engine {

// Opens a recorder data file, reads line 1 and parses it into `header`
// (`english` picks the language of default channel names). False with a
// message naming the file when it cannot be read.
bool OpenSource(const std::filesystem::path& path, recorder::RecordFile& file,
                recorder::DeviceHeader& header, bool english, std::string* error);

// The header and the summary of a file, as the dialogs show them before a run.
struct SourceInfo {
  bool ok = false;
  std::string error;
  recorder::DeviceHeader header;
  recorder::FileSummary summary;
};
SourceInfo ReadSourceInfo(const std::filesystem::path& path, bool english);

// The end of a run's window: an end at or before the start gives a window of
// three hours.
inline constexpr recorder::DeviceSeconds kDefaultWindow_s = 3 * 3600;
recorder::DeviceSeconds EffectiveEnd(recorder::DeviceSeconds from, recorder::DeviceSeconds to);

struct Progress {
  double fraction = 0;               // of the window, 0..1
  recorder::DeviceSeconds time = 0;  // the second reached
};
// Called now and then during a run; false asks the run to stop.
using ProgressFn = std::function<bool(const Progress&)>;

// Asks the progress callback every so many emitted seconds and after every
// batch of records, and remembers a stop. Consumers drop what is emitted after
// a stop, so a long block stops as promptly as a short one.
class RunControl {
 public:
  RunControl(const ProgressFn& progress, recorder::DeviceSeconds t1, recorder::DeviceSeconds t2)
      : progress_(progress), t1_(t1), length_(static_cast<double>(t2 - t1 + 1)), last_(t1) {}

  // Called for every emitted second; false once the run is to stop.
  bool Continue(recorder::DeviceSeconds t) {
    if (stopped_) return false;
    last_ = t;
    if (++since_ask_ < kSecondsPerAsk) return true;
    return Ask(t);
  }
  // The callback for DecodeWindow, which asks between records.
  recorder::ProgressFn ForDecodeWindow() {
    return [this](double) { return !stopped_ && Ask(last_); };
  }
  bool stopped() const { return stopped_; }

 private:
  static constexpr int kSecondsPerAsk = 1 << 16;
  bool Ask(recorder::DeviceSeconds t);

  ProgressFn progress_;
  recorder::DeviceSeconds t1_;
  double length_;
  recorder::DeviceSeconds last_;
  int since_ask_ = 0;
  bool stopped_ = false;
};

}  // namespace kardo::export_engine
