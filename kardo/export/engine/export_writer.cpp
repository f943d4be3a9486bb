/*
 * Writes decoded recorder data as delimited text rows. RunExport opens the source and, in one
 * overload, the destination file, then hands both to Export, which counts the enabled slots,
 * writes the optional header line and lets DecodeWindow feed each sample to
 * ExportRowWriter::AddDataRow. Rows pass through RowOutput, a buffer that drains into the stream
 * and remembers the first write failure. When the format is not equidistant, a run of rows with
 * equal values is cut down to its first and last row, and a final flush-marked row writes the held
 * last one.
 */
#include "kardo/export/engine/export_writer.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

#include "kardo/export/engine/number_text.h"
#include "recorder/curve_value.h"

namespace kardo::export_engine {
namespace {

// Lines end in CR LF on every platform; the destination file is opened in binary mode so the
// stream does not translate them.
constexpr char kLineEnd[] = "\r\n";

std::string WriteError(const std::filesystem::path& path) {
  // An empty destination path is reported as standard output; errno has to still hold the code of
  // the failed operation when this runs.
  const std::string name = path.empty() ? std::string("standard output") : path.string();
  return name + ": cannot write: " + std::strerror(errno);
}

}  // namespace

RowOutput::RowOutput(std::ostream& out) : out_(out) {
  buffer_.reserve(kChunk + 4096);
}

RowOutput::~RowOutput() {
  // A RowOutput dropped without calling Flush still writes its buffer here, but the result of that
  // flush is lost.
  Flush();
}

void RowOutput::Drain() {
  // After the first failure nothing more is written, yet the buffer is still cleared so it cannot
  // keep growing.
  if (!failed_ && !buffer_.empty()) {
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    if (!out_) failed_ = true;
  }
  buffer_.clear();
}

// Returns false if any earlier write or this flush failed, since failed_ is never reset.
bool RowOutput::Flush() {
  Drain();
  if (!failed_) {
    out_.flush();
    if (!out_) failed_ = true;
  }
  return !failed_;
}

ExportRowWriter::ExportRowWriter(const ExportFormat& format, RowOutput& out, RunControl* control)
    : format_(format), date_format_(format.date_time_format), out_(out), control_(control) {
  row_.reserve(256);
}

void ExportRowWriter::WriteLine(const std::string& line) {
  out_.Write(line);
  out_.Write(kLineEnd);
  ++lines_written_;
}

void ExportRowWriter::WriteHeaderLine(const recorder::CurveTable& slots) {
  // The first column is always named DateTime; each enabled slot adds the delimiter and its name,
  // in the same order as the columns ValuesText builds. The header is not counted in
  // lines_written_.
  std::string line = "DateTime";
  for (const recorder::CurveSlot& slot : slots.slots) {
    if (!slot.enabled) continue;
    line += format_.delimiter;
    line += slot.display_name;
  }
  out_.Write(line);
  out_.Write(kLineEnd);
}

const std::string& ExportRowWriter::ValuesText(const recorder::ChannelWords& words,
                                               const recorder::DeviceHeader& header) {
  bool changed = false;
  std::size_t n = 0;
  // n counts enabled slots only, so slot_texts_[n] caches the n-th output column, not slot number
  // n.
  for (int slot = 1; slot <= recorder::kCurveSlotCount; ++slot) {
    if (!header.slot_enabled[static_cast<std::size_t>(slot - 1)]) continue;
    const double v = recorder::SlotValue(slot, words, header);
    SlotText& cached = slot_texts_[n++];
    // Compared bit for bit, so that a changed sign of zero or a NaN cannot
    // pass for the same value.
    if (cached.valid && std::memcmp(&v, &cached.value, sizeof v) == 0) continue;
    cached.value = v;
    cached.valid = true;
    // Each column's text starts with its own delimiter, so a row is just the date text followed by
    // the joined column texts.
    cached.text.assign(1, format_.delimiter);
    // The no-value marker, infinities and NaN are all written as nil_text.
    if (v == recorder::kNoValueD || !std::isfinite(v)) {
      cached.text += format_.nil_text;
    } else {
      AppendGeneralNumber(cached.text, v, format_.decimal_separator);
    }
    changed = true;
  }
  // The row text is rebuilt only when some column changed; the empty test forces the build for the
  // first row.
  if (changed || values_text_.empty()) {
    values_text_.clear();
    for (std::size_t i = 0; i < n; ++i)
      values_text_ += slot_texts_[i].text;
  }
  return values_text_;
}

void ExportRowWriter::AddDataRow(const recorder::ChannelWords& words, recorder::DeviceSeconds t,
                                 const recorder::DeviceHeader& header) {
  // The flush mark is not a sample: it only writes a held row and adds no row of its own.
  if (words.ch1 == recorder::kFlushMark) {
    if (!pending_.empty()) {
      WriteLine(pending_);
      pending_.clear();
    }
    return;
  }
  const std::string& values = ValuesText(words, header);
  row_.clear();
  date_format_.Append(row_, t);
  row_ += values;
  if (format_.equidistant) {
    WriteLine(row_);
    return;
  }
  // Values A, A, A, B at times 1 to 4: row 1 is written, rows 2 and 3 are held in turn with only
  // row 3 kept, then B writes row 3 and row 4.
  if (values == previous_values_) {
    pending_.swap(row_);
    return;
  }
  if (!pending_.empty()) {
    WriteLine(pending_);
    pending_.clear();
  }
  WriteLine(row_);
  previous_values_ = values;
}

namespace {

// The run itself, with the source open and the destination ready.
ExportResult Export(recorder::RecordFile& file, recorder::DeviceHeader& header,
                    const ExportRequest& request, recorder::CurveTable& slots, std::ostream& out,
                    const ProgressFn& progress, recorder::MessageThrottle* messages) {
  ExportResult result;
  // Slot counting comes first, because the header line and every row read the slot set it fills.
  recorder::CountEnabledSlots(slots, header, request.english);
  header.apply_factors = request.apply_factors;
  result.t1 = request.from;
  result.t2 = EffectiveEnd(request.from, request.to);

  RowOutput output(out);
  RunControl control(progress, result.t1, result.t2);
  ExportRowWriter writer(request.format, output, &control);
  if (request.format.with_header) writer.WriteHeaderLine(slots);
  const recorder::WindowResult window = recorder::DecodeWindow(
      file, result.t1, result.t2, writer, header, messages, control.ForDecodeWindow());
  // The flush mark after decoding lets a row held from an unchanged run reach the output before
  // the lines are counted.
  writer.AddDataRow({recorder::kFlushMark, 0, 0, 0}, window.tn, header);
  result.lines_written = writer.lines_written();
  // A write failure outranks cancellation: a cancelled run whose output also failed reports
  // kDestinationError.
  if (!output.Flush()) {
    result.status = ExportStatus::kDestinationError;
    result.error = WriteError(request.destination);
  } else if (window.cancelled || control.stopped()) {
    result.status = ExportStatus::kCancelled;
  }
  return result;
}

ExportResult SourceError(std::string error) {
  ExportResult result;
  result.status = ExportStatus::kSourceError;
  result.error = std::move(error);
  return result;
}

}  // namespace

ExportResult RunExport(const ExportRequest& request, recorder::CurveTable& slots, std::ostream& out,
                       const ProgressFn& progress, recorder::MessageThrottle* messages) {
  recorder::RecordFile file;
  recorder::DeviceHeader header;
  std::string error;
  if (!OpenSource(request.source, file, header, request.english, &error)) {
    return SourceError(std::move(error));
  }
  return Export(file, header, request, slots, out, progress, messages);
}

ExportResult RunExport(const ExportRequest& request, recorder::CurveTable& slots,
                       const ProgressFn& progress, recorder::MessageThrottle* messages) {
  ExportResult result;
  std::error_code ec;
  // With an error_code, equivalent reports false instead of throwing when the destination does not
  // exist yet, so a new file passes this check.
  if (std::filesystem::equivalent(request.source, request.destination, ec)) {
    result.status = ExportStatus::kSameFile;
    result.error = request.destination.string() + ": is the source file";
    return result;
  }
  // The source is opened first: one that cannot be read leaves an existing
  // destination as it was.
  recorder::RecordFile file;
  recorder::DeviceHeader header;
  std::string error;
  if (!OpenSource(request.source, file, header, request.english, &error)) {
    return SourceError(std::move(error));
  }
  std::ofstream out(request.destination, std::ios::binary | std::ios::trunc);
  if (!out) {
    result.status = ExportStatus::kDestinationError;
    result.error = WriteError(request.destination);
    return result;
  }
  result = Export(file, header, request, slots, out, progress, messages);
  // Closing flushes the file; a failure that shows only at close is caught here, unless Export
  // already reported one.
  out.close();
  if (result.status != ExportStatus::kDestinationError && !out) {
    result.status = ExportStatus::kDestinationError;
    result.error = WriteError(request.destination);
  }
  return result;
}

}  // namespace kardo::export_engine
