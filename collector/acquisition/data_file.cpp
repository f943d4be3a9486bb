#include "collector/acquisition/data_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fstream>
#include <optional>

#include "collector/acquisition/recorder_read.h"
#include "foundation/device_header_query.h"
#include "foundation/paths.h"
#include "recorder/atomic_file.h"
#include "recorder/device_time.h"
#include "recorder/record_file.h"
#include "recorder/record_line_check.h"

namespace collector::acquisition {

using namespace Qt::StringLiterals;
using foundation::Answer;
using foundation::Buttons;
using foundation::Icon;
namespace text = foundation::text;

namespace {

constexpr char kHeaderNotValid[] = "Device header not valid: ";
constexpr char kReallyOverwrite[] = "really overwrite ?";
constexpr char kFileTestTitle[] = "File Test ";
// A header that keeps changing under our hands is given up after this many
// rewrites.
constexpr int kHeaderRewrites = 3;
constexpr std::size_t kCopyChunk = 64 * 1024;
// The file test lets the window process events this often (lines).
constexpr std::int64_t kTestEventLines = 50;

QString Latin(std::string_view bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString Dots(const AcquisitionContext& ctx, const foundation::Bilingual& what) {
  return u"..."_s + ctx.Text(what);
}

// The header line of a file ("" for an empty one) and where the line after
// it begins.
struct FileHead {
  QString header;
  std::int64_t body_offset = 0;
};

bool ReadFileHead(const QString& path, FileHead& head, std::string* error) {
  head = {};
  if (QFileInfo(path).size() == 0) return true;
  recorder::RecordFile file;
  if (!file.Open(foundation::ToFsPath(path), error)) return false;
  head.header = Latin(file.header_line());
  head.body_offset = file.first_record_offset();
  return true;
}

// The last bytes of the file that the resume search may look at.
bool ReadTail(const QString& path, std::string& tail, std::int64_t& length, std::string* error) {
  std::ifstream in(foundation::ToFsPath(path), std::ios::binary | std::ios::ate);
  length = in ? static_cast<std::int64_t>(in.tellg()) : -1;
  if (length < 0) {
    *error = path.toStdString() + ": cannot read the file";
    return false;
  }
  const std::int64_t size = std::min(length, kResumeWindowMax + 1);
  tail.assign(static_cast<std::size_t>(size), '\0');
  in.seekg(length - size);
  if (!in.read(tail.data(), size)) {
    *error = path.toStdString() + ": cannot read the file";
    return false;
  }
  return true;
}

// The data file with `header` as its first line and everything after the old
// first line as it was, replacing the file only once the copy is complete.
bool RewriteHeader(const QString& path, const QString& header, std::int64_t body_offset,
                   std::string* error) {
  const std::filesystem::path target = foundation::ToFsPath(path);
  return recorder::WriteFileAtomically(
      target,
      [&](recorder::AtomicFileWriter& out) {
        return out.Write(header.toLatin1().toStdString() + "\r\n") &&
               recorder::CopyFileRange(out, target, body_offset, -1, error);
      },
      error);
}

// A file that could not be read, created or written: reported, in the log in
// any case, and the update ends as a failure. `error` names the file.
bool FileFailure(AcquisitionContext& ctx, const QString& address, const std::string& error,
                 const foundation::Bilingual& what = text::kCannotWrite) {
  const QString message = ctx.Text(what) + QString::fromLocal8Bit(error);
  ctx.log.ReportMessage(message, Buttons::kOk, Icon::kCritical, QString::fromLatin1(kUpdateError),
                        true);
  ctx.Status(ctx.Text(text::kError) + u": "_s + message);
  ctx.log.WriteLogLine(u"  Error "_s + message + ctx.Place(address));
  ctx.state.UpdateRunning = false;
  ctx.state.abortRequested = false;
  return false;
}

// What the header lines of the log say about a header that differed. Nothing
// when the file's header was blank.
void LogHeaderLines(AcquisitionContext& ctx, const QString& path, const QString& file_header,
                    const QString& device_header, bool modified) {
  if (file_header.trimmed().isEmpty()) return;
  ctx.log.WriteLogLine(
      (modified ? u"  Note: Header modified ("_s : u"  Warning: Header  NOT  modified ("_s) + path +
      u')');
  ctx.log.WriteLogLine(u"    "_s + (modified ? u"Old "_s : u"Current"_s) + u" header: "_s +
                       file_header);
  ctx.log.WriteLogLine(u"    New header: "_s + device_header);
}

enum class HeaderDecision { kCancel, kOverwrite, kKeep };

HeaderDecision DecideOnHeader(AcquisitionContext& ctx, const QString& file_header,
                              const QString& device_header) {
  if (file_header.trimmed().isEmpty()) return HeaderDecision::kOverwrite;
  switch (ctx.state.headerMode) {
    case kHeaderOverwrite:
      return HeaderDecision::kOverwrite;
    case kHeaderKeep:
      return HeaderDecision::kKeep;
    case kHeaderAsk:
      break;
    default:
      return HeaderDecision::kCancel;
  }
  // A question for a person also in a batch run: the headless host answers
  // Cancel.
  const QString question =
      u"File header does not correspond to actual device data.\r\n\r\n"
      u"Old Header: \t"_s +
      file_header + u"\r\nNew Header: \t"_s + device_header + u"\r\n\r\nOverwrite old header ?"_s;
  switch (ctx.host().ShowMessage(question, ctx.settings.program_name(), Buttons::kYesNoCancel,
                                 Icon::kQuestion)) {
    case Answer::kYes:
      return HeaderDecision::kOverwrite;
    case Answer::kNo:
      return HeaderDecision::kKeep;
    default:
      return HeaderDecision::kCancel;
  }
}

void LogResult(AcquisitionContext& ctx, const foundation::Bilingual& what, const QString& address,
               const QString& path) {
  ctx.log.WriteLogLine(ctx.Text(what) + u" - "_s + address + u" ("_s + ctx.ecl.connectionName() +
                           u") --> "_s + DataFileDisplayName(ctx, path),
                       !ctx.log.LogEventEnabled(foundation::kLogUpdateResult, true));
}

void TestAndReport(AcquisitionContext& ctx, const QString& path, std::int64_t from_position) {
  ctx.Status(Dots(ctx, text::kTesting));
  const QString report = TestDataFile(ctx, path, from_position);
  if (!report.isEmpty()) {
    ctx.log.ReportMessage(report, Buttons::kOk, Icon::kExclamation,
                          QString::fromLatin1(kFileTestTitle) + QFileInfo(path).fileName(), false,
                          false, true);
  }
  ctx.Status(ctx.Text(ctx.state.abortRequested ? text::kAborted : text::kReady));
}

// Reads the device's blocks into the file from `offset` on and logs the
// result. False (reported) when the file could not be written.
bool ReadIntoFile(AcquisitionContext& ctx, const QString& path, const QString& address,
                  const ResumePoint& resume, const QString& start_time, bool old_device,
                  bool creation) {
  ctx.state.UpdateRunning = true;
  RecordAppender out(foundation::ToFsPath(path));
  std::string error;
  if (!out.Open(resume.offset, &error)) return FileFailure(ctx, address, error);
  if (!resume.resume_line.empty()) {
    out.KeepResumeLine(resume.resume_line, resume.resume_line_end, resume.resume_line_end_missing);
  }
  out.Write(resume.line_end_first);
  ctx.Status(Dots(ctx, text::kReading));
  const ReadEnd end = ReadRecorderBlocks(ctx, out, address, start_time, old_device);
  if (!out.Close(&error)) return FileFailure(ctx, address, error);
  // A read that failed midway delivered only part of what the device holds.
  const bool partly = ctx.state.abortRequested || end != ReadEnd::kComplete;
  if (creation) {
    LogResult(ctx, partly ? text::kCreationPerformedPartly : text::kCreationPerformed, address,
              path);
  } else {
    LogResult(ctx, partly ? text::kUpdatePerformedPartly : text::kUpdatePerformed, address, path);
  }
  return true;
}

// The result of an update that ends because the device has no recorder to
// read: false for a link or device error; nothing when it has one.
std::optional<bool> RefusedWithoutRecorder(AcquisitionContext& ctx, const QString& device) {
  const QString refusal = CheckRecorderActive(ctx, device);
  if (refusal.isEmpty()) return std::nullopt;
  ctx.Status(refusal);
  return !refusal.contains(u">>"_s);
}

bool Finish(AcquisitionContext& ctx) {
  ctx.state.UpdateRunning = false;
  ctx.state.abortRequested = false;
  return true;
}

}  // namespace

ResumePoint FindResumePoint(std::string_view tail, std::int64_t file_length) {
  const std::int64_t base = file_length - static_cast<std::int64_t>(tail.size());
  // The end of the line that begins at `at` (a tail index): after its LF, or
  // the end of the tail.
  const auto line_end = [&](std::size_t at) {
    const std::size_t lf = tail.find('\n', at);
    return lf == std::string_view::npos ? tail.size() : lf + 1;
  };
  ResumePoint r;
  for (std::int64_t window = kResumeWindow; window <= kResumeWindowMax;
       window += recorder::kRecordLineBytes) {
    // Position L - window, counted from 1 as the file positions are.
    const bool whole_file = file_length <= window;
    const std::int64_t from = whole_file ? 0 : file_length - window - 1;
    if (from < base) break;
    // Discard the header line or the rest of a line the window begins in.
    const std::size_t at = line_end(static_cast<std::size_t>(from - base));
    if (at == tail.size()) {
      // The window began in the last line: look further back, unless the
      // file is nothing but its header.
      if (!whole_file) continue;
      r.found = true;
      r.offset = file_length;
      if (file_length > 0 && tail.back() != '\n')
        r.line_end_first = tail.back() == '\r' ? "\n" : "\r\n";
      return r;
    }
    const std::size_t end = line_end(at);
    std::string_view line = tail.substr(at, end - at);
    const bool complete = !line.empty() && line.back() == '\n';
    if (complete) line.remove_suffix(1);
    const bool has_cr = !line.empty() && line.back() == '\r';
    if (has_cr) line.remove_suffix(1);
    if (recorder::CheckRecordLine(line, false).empty()) {
      r.found = true;
      r.offset = base + static_cast<std::int64_t>(at);
      r.resume_line = std::string(line);
      r.resume_line_end = base + static_cast<std::int64_t>(end);
      if (!complete) r.resume_line_end_missing = has_cr ? "\n" : "\r\n";
      return r;
    }
    if (whole_file) {
      // Header and a torn piece of the first record (a creation that was
      // cut off): the piece is written over, from the start date on.
      if (!complete) {
        r.found = true;
        r.offset = base + static_cast<std::int64_t>(at);
      }
      return r;
    }
  }
  return r;
}

QString StartDateValue(const QString& startDate, const foundation::DateFormats& formats) {
  const auto parsed =
      foundation::ParseUserDateTime(QString(startDate).replace(u'h', u':'), formats);
  if (!parsed || parsed->civil.year < 1990) return {};
  return QString::fromStdString(
      recorder::FormatRecordTimeStamp(recorder::ToDeviceSeconds(parsed->civil)));
}

QString DataFilePath(const AcquisitionContext& ctx, const QString& fileName) {
  if (foundation::IsAbsolutePath(fileName)) return fileName;
  QStringList parts;
  for (const QString& part : QString(fileName).replace(u'\\', u'/').split(u'/')) {
    if (!part.isEmpty() && part != u"." && part != u"..") parts << part;
  }
  return foundation::WithTrailingSeparator(ctx.settings.data_path()) + parts.join(u'/');
}

QString DataFileDisplayName(const AcquisitionContext& ctx, const QString& path) {
  return foundation::WithoutFolder(ctx.settings.data_path(), path);
}

bool UpdateDataFile(AcquisitionContext& ctx, const QString& fileName, const QString& address) {
  const QString path = DataFilePath(ctx, fileName);
  if (!QFileInfo::exists(path)) return CreateDataFile(ctx, fileName, address);
  ctx.Status(Dots(ctx, text::kUpdating));
  const QString device = DeviceAddress(address);
  if (const auto refused = RefusedWithoutRecorder(ctx, device)) return *refused;

  // Header phase.
  bool differed = false;
  bool old_device = false;
  std::string error;
  for (int rewrites = 0;; ++rewrites) {
    FileHead head;
    if (!ReadFileHead(path, head, &error)) {
      return FileFailure(ctx, device, error, text::kCannotRead);
    }
    const QString device_header =
        foundation::ReadDeviceHeader(ctx.ecl, ctx.log, device, old_device);
    if (device_header == head.header && foundation::IsValidHeader(device_header)) break;
    if (!foundation::IsValidHeader(device_header) || rewrites == kHeaderRewrites) {
      ctx.Status(QString::fromLatin1(kHeaderNotValid) + device_header);
      return true;
    }
    differed = true;
    const HeaderDecision decision = DecideOnHeader(ctx, head.header, device_header);
    if (decision == HeaderDecision::kCancel) {
      LogHeaderLines(ctx, path, head.header, device_header, false);
      ctx.Status(ctx.Text(text::kAborted));
      return true;
    }
    if (decision == HeaderDecision::kKeep) {
      LogHeaderLines(ctx, path, head.header, device_header, false);
      break;
    }
    ctx.Status(Dots(ctx, text::kCopying));
    if (!RewriteHeader(path, device_header, head.body_offset, &error))
      return FileFailure(ctx, device, error);
    LogHeaderLines(ctx, path, head.header, device_header, true);
    ctx.Status(QString());
  }

  // Resume point.
  std::string tail;
  std::int64_t length = 0;
  if (!ReadTail(path, tail, length, &error)) {
    return FileFailure(ctx, device, error, text::kCannotRead);
  }
  const ResumePoint resume = FindResumePoint(tail, length);
  if (!resume.found) {
    const QString corrupt = QString::fromLatin1(kTooManyCorruptLines);
    ctx.log.ReportMessage(corrupt, Buttons::kOk, Icon::kCritical,
                          QString::fromLatin1(kUpdateError));
    ctx.Status(ctx.Text(text::kError) + u": "_s + corrupt);
    return Finish(ctx);
  }
  const QString start_time =
      resume.resume_line.empty()
          ? StartDateValue(ctx.state.StartDate, ctx.settings.date_formats())
          : Latin(std::string_view(resume.resume_line).substr(0, recorder::kTimeStampChars));
  if (!ReadIntoFile(ctx, path, device, resume, start_time, old_device, false)) return false;
  if (!ctx.state.abortRequested) {
    TestAndReport(ctx, path, ctx.state.completeFileTest || differed ? 0 : resume.offset + 1);
  }
  return Finish(ctx);
}

bool CreateDataFile(AcquisitionContext& ctx, const QString& fileName, const QString& address) {
  ctx.Status(Dots(ctx, text::kNewCreation));
  const QString device = DeviceAddress(address);
  if (const auto refused = RefusedWithoutRecorder(ctx, device)) return *refused;
  const QString path = DataFilePath(ctx, fileName);
  if (QFileInfo::exists(path) &&
      ctx.host().ShowMessage(
          ctx.Text(text::kFile) + u' ' + path + u": "_s + QString::fromLatin1(kReallyOverwrite),
          ctx.settings.program_name(), Buttons::kOkCancel, Icon::kQuestion) != Answer::kOk) {
    return true;
  }
  const QFileInfo info(path);
  if (!info.dir().exists() && !QDir().mkdir(info.absolutePath())) {
    return FileFailure(
        ctx, device,
        path.toStdString() + ": cannot create the folder " + info.absolutePath().toStdString());
  }
  ctx.state.UpdateRunning = true;
  QFile empty(path);
  if (!empty.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    return FileFailure(ctx, device, path.toStdString() + ": " + empty.errorString().toStdString());
  }
  empty.close();

  bool old_device = false;
  const QString header = foundation::ReadDeviceHeader(ctx.ecl, ctx.log, device, old_device);
  if (!foundation::IsValidHeader(header)) {
    // The new file stays empty; the next update starts it again.
    ctx.log.ReportMessage(header, Buttons::kOk, Icon::kCritical, ctx.Text(text::kError));
    ctx.Status(header);
    return Finish(ctx);
  }
  // The header line goes in whole or not at all: a torn one would pass for
  // a changed header at the next update.
  const std::string first_line = header.toLatin1().toStdString() + "\r\n";
  std::string error;
  if (!recorder::WriteFileAtomically(
          foundation::ToFsPath(path),
          [&](recorder::AtomicFileWriter& out) { return out.Write(first_line); }, &error)) {
    return FileFailure(ctx, device, error);
  }
  ctx.Status(header);
  ResumePoint start;
  start.found = true;
  start.offset = static_cast<std::int64_t>(first_line.size());
  if (!ReadIntoFile(ctx, path, device, start,
                    StartDateValue(ctx.state.StartDate, ctx.settings.date_formats()), old_device,
                    true)) {
    return false;
  }
  if (!ctx.state.abortRequested) TestAndReport(ctx, path, 0);
  return Finish(ctx);
}

QString TestDataFile(AcquisitionContext& ctx, const QString& path, std::int64_t fromPosition) {
  if (QFileInfo(path).size() == 0) return {};
  recorder::RecordFile file;
  std::string error;
  if (!file.Open(foundation::ToFsPath(path), &error)) return QString::fromLocal8Bit(error);
  // Positions counted from 1, as the callers pass them.
  const std::int64_t h = file.first_record_offset() + 1;
  bool partial = false;
  if (fromPosition > 0) {
    const std::int64_t q = fromPosition - kPartialTestBack;
    if (q > h && q < file.Size() - 1) {
      file.Seek(q - 1);
      std::string_view rest;
      file.NextLine(rest);
      partial = (file.Tell() + 1 - h) % recorder::kRecordLineBytes == 0;
    }
  }
  if (!partial) file.Seek(h - 1);
  for (;;) {
    QString report;
    int faults = 0;
    std::int64_t line_number = 1;
    std::string_view line;
    bool restart = false;
    while (!ctx.state.abortRequested && file.NextLine(line)) {
      if (++line_number % kTestEventLines == 0) ctx.host().ProcessEvents();
      const std::string_view fault = recorder::CheckRecordLine(line, false);
      if (fault.empty()) continue;
      if (partial) {
        restart = true;
        break;
      }
      if (++faults > kTestFaultsListed) {
        report += u"\r\n"_s + Latin(fault) + u" ..."_s;
        break;
      }
      if (!report.isEmpty()) report += u"\r\n"_s;
      report += Latin(fault) + u" in line "_s + QString::number(line_number) + u": "_s +
                Latin(line.substr(0, 30)) + u"..."_s;
    }
    if (!restart) return report;
    // A fault near the end: the whole file is tested, with true line numbers.
    partial = false;
    file.Seek(h - 1);
  }
}

}  // namespace collector::acquisition
