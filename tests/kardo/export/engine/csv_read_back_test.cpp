// Exported files read back by a real consumer, Python's csv module, with each
// delimiter: every row splits into the time and one field per curve, and
// every value is the one decoding gives for that second.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "devsim/file_generator.h"
#include "kardo/export/engine/export_writer.h"
#include "recorder/curve_value.h"
#include "temp_folder.h"

namespace kardo::export_engine {
namespace {

using recorder::DeviceSeconds;

// The values of the enabled slots for every second of a window.
class Expected final : public recorder::DecodeContext {
 public:
  // Asks the decoder for a value set every second, so the per-second map can be compared with the
  // row count of an equidistant export below.
  bool Equidistant() const override { return true; }
  void Emit(const recorder::ChannelWords& w, DeviceSeconds t, recorder::DeviceHeader& h) override {
    // Values go in slot order 1 to 4, disabled slots skipped, which is the column order of the
    // export, so field i of a row compares with element i.
    auto& v = values[t];
    for (int slot = 1; slot <= 4; ++slot) {
      if (h.slot_enabled[static_cast<std::size_t>(slot - 1)])
        v.push_back(recorder::SlotValue(slot, w, h));
    }
  }
  std::map<DeviceSeconds, std::vector<double>> values;
};

// One parameter set: device kind (1 is named Regulator, anything else Analog), delimiter, decimal
// separator, text for missing values, whether every second gets a row, and whether factors are
// applied.
struct Case {
  int device_kind;
  char delimiter;
  char decimal;
  const char* nil;
  bool equidistant;
  bool apply_factors;
};

class CsvReadBack : public ::testing::TestWithParam<Case> {};

TEST_P(CsvReadBack, EveryValueMatchesTheDecodedSample) {
  const Case c = GetParam();
  recorder::testing::TempFolder dir;
  devsim::GeneratorOptions options;
  options.device_kind = c.device_kind;
  // Several record types, base intervals and gaps vary the input, and the fixed seed makes every
  // run generate the same file.
  options.record_types = {1, 2, 3, 17, 18, 19};
  options.base_intervals_s = {1, 5, 60};
  options.start = recorder::ToDeviceSeconds({2024, 6, 1, 0, 0, 0});
  // Two days of data; the window below runs from hour 1 to hour 30 of it, well inside the file.
  options.duration_s = 2 * 86400;
  options.gaps = true;
  options.seed = 99;
  std::string error;
  const auto source = dir / "source.kdt";
  ASSERT_TRUE(devsim::WriteRecorderFile(source, options, nullptr, &error)) << error;

  ExportRequest request;
  request.source = source;
  request.destination = dir / "out.csv";
  request.from = options.start + 3600;
  request.to = options.start + 30 * 3600;
  request.apply_factors = c.apply_factors;
  request.format.delimiter = c.delimiter;
  request.format.decimal_separator = c.decimal;
  request.format.nil_text = c.nil;
  request.format.equidistant = c.equidistant;
  recorder::CurveTable slots;
  // RunExport fills slots with the curves it writes, which later give the expected number of
  // fields.
  const ExportResult result = RunExport(request, slots, {}, nullptr);
  ASSERT_EQ(result.status, ExportStatus::kDone) << result.error;

  Expected expected;
  {
    // The expected values come from decoding the same window apart from the export, with the same
    // slot selection and factor choice.
    recorder::RecordFile file;
    recorder::DeviceHeader header;
    ASSERT_TRUE(OpenSource(source, file, header, false, &error));
    recorder::CountEnabledSlots(slots, header, false);
    header.apply_factors = c.apply_factors;
    recorder::DecodeWindow(file, request.from, request.to, expected, header, nullptr);
  }

  const auto printed = dir / "read-back.txt";
  // The script is given the delimiter by name and the decimal and nil texts in quotes, and prints
  // tab-separated rows into a file; a nonzero exit fails the test.
  const std::string command = std::string(PYTHON3) + " '" + CSV_READ_BACK + "' '" +
                              request.destination.string() + "' " +
                              (c.delimiter == ';' ? "semicolon" : "tab") + " '" + c.decimal +
                              "' '" + c.nil + "' > '" + printed.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(printed);
  std::string line;
  // The first printed line is the header, one time column plus one per enabled curve, so it holds
  // exactly as many tabs as enabled curves.
  ASSERT_TRUE(std::getline(in, line));
  std::size_t fields = 0;
  for (const recorder::CurveSlot& slot : slots.slots)
    fields += slot.enabled ? 1 : 0;
  EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), static_cast<long>(fields)) << line;

  const DateTimeFormat dates(request.format.date_time_format);
  std::int64_t rows = 0;
  std::int64_t nil_values = 0;
  // Lies below the window start, so the first row always passes the check that times rise.
  DeviceSeconds previous = -1;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::string field;
    std::getline(row, field, '\t');
    const auto t = dates.Parse(field);
    ASSERT_TRUE(t) << line;
    ASSERT_GT(*t, previous) << line;
    previous = *t;
    // Each exported time must be a second that the decoder also produced.
    const auto it = expected.values.find(*t);
    ASSERT_NE(it, expected.values.end()) << line;
    std::size_t i = 0;
    while (std::getline(row, field, '\t')) {
      ASSERT_LT(i, it->second.size()) << line;
      const double want = it->second[i++];
      // The script prints a missing value as '-', which must stand for a no-value marker or a
      // non-finite decoded value.
      if (field == "-") {
        EXPECT_TRUE(want == recorder::kNoValueD || !std::isfinite(want)) << line;
        ++nil_values;
      } else {
        const double got = std::strtod(field.c_str(), nullptr);
        // The tolerance is relative, with a floor below magnitude 1: a wanted 230.5 allows
        // 2.305e-12, a wanted 0.003 allows 1e-14.
        EXPECT_NEAR(got, want, 1e-14 * std::max(1.0, std::abs(want))) << line;
      }
    }
    EXPECT_EQ(i, fields) << line;
    ++rows;
  }
  // The row count must match what the exporter reports; only an equidistant export must also have
  // one row per decoded second.
  EXPECT_EQ(rows, result.lines_written);
  if (c.equidistant) {
    EXPECT_EQ(rows, static_cast<std::int64_t>(expected.values.size()));
  }
  EXPECT_GT(rows, 100);
  EXPECT_GT(nil_values, 0) << "the generated window should hold a gap";
}

// Built from every field except the nil text: Case{1, '\t', '.', "NIL", true, false} gives
// RegulatorTabPointEquidistant.
std::string Name(const Case& c) {
  return std::string(c.device_kind == 1 ? "Regulator" : "Analog") +
         (c.delimiter == ';' ? "Semicolon" : "Tab") + (c.decimal == ',' ? "Comma" : "Point") +
         (c.equidistant ? "Equidistant" : "") + (c.apply_factors ? "Factors" : "");
}

// The test names of CTest and GoogleTest both.
void PrintTo(const Case& c, std::ostream* out) {
  *out << Name(c);
}

// Four cases cover both device kinds, both delimiters and decimal separators, empty and non-empty
// nil text, and each mode with and without factors.
INSTANTIATE_TEST_SUITE_P(
    Delimiters, CsvReadBack,
    ::testing::Values(Case{1, '\t', '.', "NIL", true, false}, Case{1, ';', ',', "", false, true},
                      Case{2, ';', ',', "NIL", true, true}, Case{2, '\t', '.', "", false, false}),
    [](const ::testing::TestParamInfo<Case>& param) { return Name(param.param); });

}  // namespace
}  // namespace kardo::export_engine
