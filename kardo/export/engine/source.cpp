/*
 * Opens a source file and parses its header line, and resolves a run's window end. The header is
 * reset before parsing, so no field of an earlier file survives. ReadSourceInfo sets ok only after
 * both open and summary succeed.
 */
#include "kardo/export/engine/source.h"

#include <algorithm>

namespace kardo::export_engine {

bool OpenSource(const std::filesystem::path& path, recorder::RecordFile& file,
                recorder::DeviceHeader& header, bool english, std::string* error) {
  if (!file.Open(path, error)) return false;
  header = recorder::DeviceHeader();
  header.header_line = file.header_line();
  recorder::ParseDeviceHeader(header, english);
  return true;
}

SourceInfo ReadSourceInfo(const std::filesystem::path& path, bool english) {
  SourceInfo info;
  recorder::RecordFile file;
  if (!OpenSource(path, file, info.header, english, &info.error)) return info;
  info.summary = recorder::FileInfo(file, info.header, nullptr);
  info.ok = true;
  return info;
}

recorder::DeviceSeconds EffectiveEnd(recorder::DeviceSeconds from, recorder::DeviceSeconds to) {
  return to <= from ? from + kDefaultWindow_s : to;
}

bool RunControl::Ask(recorder::DeviceSeconds t) {
  since_ask_ = 0;
  last_ = t;
  if (progress_) {
    // Progress counts the seconds reached, with t1 itself as one: t1 = 100, t2 = 199 and last_ =
    // 149 give 50 / 100 = 0.5. The clamp holds seconds outside the window to 0..1.
    const double fraction = std::clamp(static_cast<double>(last_ - t1_ + 1) / length_, 0.0, 1.0);
    if (!progress_({fraction, last_})) stopped_ = true;
  }
  return !stopped_;
}

}  // namespace kardo::export_engine
