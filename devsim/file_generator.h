#pragma once
// Writes whole recorder data files from the regulator model: the device
// header line, then record lines in ascending time with CR LF, switching
// record types and base intervals between stretches and leaving gaps where
// the recorder was off. Faults that real files show can be put in on request.
// Output is streamed through one large buffer, so a year at one-second
// resolution (about 100 MB) takes seconds and little memory.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "devsim/block_encoder.h"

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

struct GeneratorOptions {
  int device_kind = 1;                      // 1: regulator, 2: four analog channels
  std::vector<int> record_types = {3};      // 1..3, 17..19; with several, stretches pick among them
  std::vector<int> base_intervals_s = {1};  // 1..32767; with several, stretches pick among them
  DeviceSeconds start = 0;
  // Samples end by start + duration_s, except that an analog-family file may
  // run one base interval longer: its last block needs a code after the
  // initial values to be read at all.
  std::int64_t duration_s = 86400;
  std::uint64_t seed = 1;
  bool gaps = true;  // leave gaps where the recorder was off
  unsigned faults = 0;
  // Header fields; empty ones are made up from the seed.
  std::string id, name, grp;
};

// Empty when the options can be generated, else what is wrong.
std::string CheckOptions(const GeneratorOptions& options);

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

// Called for every stretch of samples as the blocks took them, with its start
// time and the words and flags that decoding will give back.
using SampleObserver = std::function<void(DeviceSeconds start, const Sample& sample)>;

// Generates the file's bytes into `out`. The options must pass CheckOptions.
GeneratorResult GenerateRecorderData(const GeneratorOptions& options, std::ostream& out,
                                     const SampleObserver& observer = {});

// Writes the file through a temporary file in the same folder that replaces
// `path` only when complete. False with a message naming the file on failure.
bool WriteRecorderFile(const std::filesystem::path& path, const GeneratorOptions& options,
                       GeneratorResult* result, std::string* error);

}  // namespace devsim
