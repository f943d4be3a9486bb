#pragma once
// The CSV export: the values of up to four curve slots of a recorder data
// file over a time window, one row per second, as delimited 8-bit text with
// CR LF line ends that spreadsheet programs open.
//
// A row is the second in the export's date/time format, then per enabled slot
// (in slot order) the delimiter and the value in the general number format
// (number_text.h), or the NIL text when the slot has no value there (also for
// values that are not finite numbers). Without "equidistant", a run of rows
// with equal values is written as its first and its last row only.

#include <array>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

#include "kardo/export/engine/date_time_format.h"
#include "kardo/export/engine/source.h"
#include "recorder/curve_naming.h"
#include "recorder/decode.h"
#include "recorder/messages.h"

namespace kardo::export_engine {

inline constexpr char kDefaultExportDateTime[] = "dd.mm.yyyy hh:mm:ss";

struct ExportFormat {
  bool with_header = true;
  bool equidistant = false;
  char delimiter = '\t';  // TAB or ';'
  std::string nil_text;   // written for a missing value; may be empty
  std::string date_time_format = kDefaultExportDateTime;
  char decimal_separator = '.';
};

// Buffered writing to a stream; remembers the first failure.
class RowOutput {
 public:
  explicit RowOutput(std::ostream& out);
  ~RowOutput();
  RowOutput(const RowOutput&) = delete;
  RowOutput& operator=(const RowOutput&) = delete;

  void Write(std::string_view text) {
    buffer_ += text;
    if (buffer_.size() >= kChunk) Drain();
  }
  // Hands everything buffered to the stream and flushes it. False when
  // anything could not be written.
  bool Flush();
  bool failed() const { return failed_; }

 private:
  static constexpr std::size_t kChunk = 1 << 20;
  void Drain();

  std::ostream& out_;
  std::string buffer_;
  bool failed_ = false;
};

// `AddDataRow` of the export: receives the emitted seconds of a decode and
// writes the rows.
class ExportRowWriter final : public recorder::DecodeContext {
 public:
  // `control` (may be null) is asked for every second; after a stop the
  // writer takes no more rows, but a flush still writes the pending one.
  ExportRowWriter(const ExportFormat& format, RowOutput& out, RunControl* control = nullptr);

  bool Equidistant() const override { return format_.equidistant; }
  void Emit(const recorder::ChannelWords& words, recorder::DeviceSeconds t,
            recorder::DeviceHeader& header) override {
    if (control_ && !control_->Continue(t)) return;
    AddDataRow(words, t, header);
  }

  // "DateTime", then per enabled slot the delimiter and its display name.
  void WriteHeaderLine(const recorder::CurveTable& slots);
  // One second; recorder::kFlushMark in channel 1 writes the pending row.
  void AddDataRow(const recorder::ChannelWords& words, recorder::DeviceSeconds t,
                  const recorder::DeviceHeader& header);

  std::int64_t lines_written() const { return lines_written_; }

 private:
  void WriteLine(const std::string& line);
  // The values part of a row (everything after the date), rebuilt only when
  // a value changed.
  const std::string& ValuesText(const recorder::ChannelWords& words,
                                const recorder::DeviceHeader& header);

  ExportFormat format_;
  DateTimeFormat date_format_;
  RowOutput& out_;
  RunControl* control_;
  std::int64_t lines_written_ = 0;
  std::string row_;
  std::string pending_;  // empty: none
  std::string previous_values_ = "<INIT>";
  // Per enabled slot, its last value and that value's text (delimiter
  // included): most slots keep their value from one second to the next.
  struct SlotText {
    double value = 0;
    bool valid = false;
    std::string text;
  };
  std::array<SlotText, recorder::kCurveSlotCount> slot_texts_;
  std::string values_text_;
};

struct ExportRequest {
  std::filesystem::path source;
  std::filesystem::path destination;
  recorder::DeviceSeconds from = 0;
  recorder::DeviceSeconds to = 0;  // inclusive; at or before `from`: three hours from `from`
  bool apply_factors = false;
  bool english = false;  // language of default names in the header line
  ExportFormat format;
};

enum class ExportStatus {
  kDone,
  kCancelled,
  kSourceError,       // the source cannot be read
  kDestinationError,  // the destination cannot be created or written
  kSameFile,          // the destination is the source file itself
};

struct ExportResult {
  ExportStatus status = ExportStatus::kDone;
  std::string error;  // names the file
  std::int64_t lines_written = 0;
  recorder::DeviceSeconds t1 = 0;  // the window exported, both ends inclusive
  recorder::DeviceSeconds t2 = 0;
};

// Exports the window of `request` into its destination file, which is
// created or overwritten. `slots` are the export's curve slots; they are set
// up for the file's device kind on the way (CountEnabledSlots), so the
// caller sees the names written. On a stop the rows written so far, the
// pending one included, stay in the file.
ExportResult RunExport(const ExportRequest& request, recorder::CurveTable& slots,
                       const ProgressFn& progress, recorder::MessageThrottle* messages);
// The same into an open stream (the command line's standard output).
ExportResult RunExport(const ExportRequest& request, recorder::CurveTable& slots, std::ostream& out,
                       const ProgressFn& progress, recorder::MessageThrottle* messages);

}  // namespace kardo::export_engine
