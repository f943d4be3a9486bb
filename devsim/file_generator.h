#pragma once
// Writes whole recorder data files from the regulator model: the device
// header line, then record lines in ascending time with CR LF, switching
// record types and base intervals between stretches and leaving gaps where
// the recorder was off. Faults that real files show can be put in on request.
// Output is streamed through one large buffer, so a year at one-second
// resolution (about 100 MB) takes seconds and little memory.

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "devsim/recorder_stream.h"

namespace devsim {

// Faults to put into a generated file, as bits.
enum Fault : unsigned {
  kFaultShortLine = 1u << 0,     // one record line is a character short
  kFaultBadHex = 1u << 1,        // one block holds a character that is not a hex digit
  kFaultTimeMismatch = 1u << 2,  // one line's time stamp disagrees with its block's start time
  kFaultBit15 = 1u << 3,         // one block's kind word has bit 15 clear
  kFaultPartialLast = 1u << 4,   // the last line breaks off without a line end
};

// "short-line", "bad-hex", "time-mismatch", "bit15", "partial-last" to a fault bit; 0 if unknown.
unsigned FaultFromName(std::string_view name);

// Transformer factors of the header line, first and second set.
struct HeaderFactors {
  double knu1 = 100, knu2 = 110, kni1 = 200, kni2 = 400, knp1 = 20000, knp2 = 44000;
};

struct GeneratorOptions : RecorderOptions {
  // Samples end by start + duration_s, except that an analog-family file may
  // run one base interval longer: its last block needs a code after the
  // initial values to be read at all.
  std::int64_t duration_s = 86400;
  unsigned faults = 0;
  // Header fields; empty ones are made up from the seed (the type from the
  // device kind: TRQ-N or TRQ-NK).
  std::string id, name, grp, typ;
  HeaderFactors factors;
};

// Empty when the options can be generated, else what is wrong.
std::string CheckOptions(const GeneratorOptions& options);

// A factor as devices print it: fixed point, at most three decimals, no
// trailing zeros ("100", "34641.016").
std::string FormatFactor(double value);

// Line 1 of the file (without line end).
std::string HeaderLine(const GeneratorOptions& options);

struct GeneratorResult {
  std::int64_t records = 0;  // complete record lines written
  DeviceSeconds first_time = 0;
  DeviceSeconds end_time = 0;  // the second after the last sample
  std::int64_t bytes = 0;
  unsigned faults_applied = 0;  // a file too short for all the faults asked for has fewer
  CodeCounts codes;
};

// Generates the file's bytes into `out`. The options must pass CheckOptions.
GeneratorResult GenerateRecorderData(const GeneratorOptions& options, std::ostream& out,
                                     const SampleObserver& observer = {});

// Writes the file through a temporary file in the same folder that replaces
// `path` only when complete. False with a message naming the file on failure.
bool WriteRecorderFile(const std::filesystem::path& path, const GeneratorOptions& options,
                       GeneratorResult* result, std::string* error);

}  // namespace devsim
