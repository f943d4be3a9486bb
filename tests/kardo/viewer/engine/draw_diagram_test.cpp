#include "kardo/viewer/engine/draw_diagram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "devsim/file_generator.h"
#include "recorder/curve_value.h"
#include "tests/recorder/test_blocks.h"

namespace kardo::viewer::engine {
namespace {

using recorder::testing::Block;
using recorder::testing::RecordLine;
using recorder::testing::TempFile;

constexpr float kNo = kNoValueF;

// Two blocks of four one-second samples, 100 s apart: the recorder was off
// in between. Voltage 100 V at tap 3, set point 100 V +/- 2 %.
std::string TwoBlocksWithAGap(DeviceSeconds s) {
  const std::string stream =
      "0DF4"
      "51F4"
      "0000";
  return "id=1;typ=TRQ-N;name=Gap\r\n" +
         RecordLine(Block(0x8001, 1, static_cast<std::uint32_t>(s), stream)) + "\r\n" +
         RecordLine(Block(0x8001, 1, static_cast<std::uint32_t>(s + 100), stream)) + "\r\n";
}

TEST(DrawDiagram, GapsBreakTheCurvesAndEmptyWindowsSayNoData) {
  const DeviceSeconds s = recorder::ToDeviceSeconds({2024, 5, 1, 10, 0, 0});
  TempFile file(TwoBlocksWithAGap(s));
  ChartRequest request;
  request.file = file.path();
  request.start = s;
  request.hours = 0.1;  // 360 s
  const ChartResult r = DrawDiagram(request);
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_EQ(r.t2, s + 359);
  EXPECT_EQ(r.compression_s, 0);
  ASSERT_EQ(r.data.curves.size(), 3u);  // the default slots: U, I, PHI
  EXPECT_EQ(r.data.curves[0].label, "U [V]");
  EXPECT_EQ(r.setpoint_curve, 0);
  std::vector<ChartPoint> expect;
  for (int i = 0; i < 4; ++i)
    expect.push_back({s + i, 100});
  expect.push_back({s + 4, kNo});  // the gap: its first second and the second before the next block
  expect.push_back({s + 99, kNo});
  for (int i = 0; i < 4; ++i)
    expect.push_back({s + 100 + i, 100});
  EXPECT_EQ(r.data.curves[0].points, expect);
  EXPECT_EQ(r.data.tap_changes,
            (std::vector<TapChange>{{s, 3}, {s + 4, recorder::kNoValue}, {s + 100, 3}}));
  EXPECT_EQ(r.data.samples, 8);
  EXPECT_FALSE(r.no_data);
  EXPECT_FALSE(r.cancelled);
  EXPECT_EQ(*r.summary.first_time, s);

  request.start = s + 3600;  // after the last record
  const ChartResult after = DrawDiagram(request);
  EXPECT_TRUE(after.no_data);
  EXPECT_EQ(after.data.PointCount(), 0);
  request.start = s - 7200;  // before the first
  EXPECT_TRUE(DrawDiagram(request).no_data);
  request.start = 0;  // from the device epoch on: still the file's data
  request.hours = 40 * 8766;
  const ChartResult all = DrawDiagram(request);
  EXPECT_EQ(all.t1, 1);
  EXPECT_EQ(all.data.samples, 8);
}

TEST(DrawDiagram, MissingFileNamesIt) {
  ChartRequest request;
  request.file = "/nonexistent/folder/station.kdt";
  std::vector<DrawStatus> seen;
  const ChartResult r = DrawDiagram(request, {{}, [&](DrawStatus st) { seen.push_back(st); }});
  EXPECT_NE(r.error.find("station.kdt"), std::string::npos) << r.error;
  EXPECT_EQ(seen, (std::vector<DrawStatus>{DrawStatus::kSearching, DrawStatus::kReady}));
}

class GeneratedFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    devsim::GeneratorOptions options;
    options.device_kind = 1;
    options.record_types = {1, 3, 17, 19};
    options.base_intervals_s = {1, 1, 5};
    options.start = recorder::ToDeviceSeconds({2024, 3, 1, 0, 0, 0});
    options.duration_s = 3 * 86400;
    options.seed = 88;
    file_ = new TempFile("");
    std::string error;
    ASSERT_TRUE(devsim::WriteRecorderFile(file_->path(), options, nullptr, &error)) << error;
  }
  static void TearDownTestSuite() { delete file_; }

  ChartRequest Request(DeviceSeconds start, double hours, bool compress) {
    ChartRequest r;
    r.file = file_->path();
    r.start = start;
    r.hours = hours;
    r.compress = compress;
    return r;
  }
  static inline TempFile* file_ = nullptr;
};

// Without compression the chart holds every emitted second with the value
// of its own block's factors: the file mixes record types with and without
// scale exponents.
TEST_F(GeneratedFile, RawPointsAreTheDecodedValuesOfEverySecond) {
  class Reference final : public recorder::DecodeContext {
   public:
    bool Equidistant() const override { return false; }
    void Emit(const recorder::ChannelWords& w, DeviceSeconds t,
              recorder::DeviceHeader& h) override {
      for (int slot = 1; slot <= 3; ++slot)
        points[static_cast<std::size_t>(slot - 1)].push_back(
            {t, static_cast<float>(recorder::SlotValue(slot, w, h))});
    }
    std::array<std::vector<ChartPoint>, 3> points;
  };
  const DeviceSeconds start = recorder::ToDeviceSeconds({2024, 3, 1, 6, 0, 0});
  const ChartResult chart = DrawDiagram(Request(start, 66, false));
  ASSERT_EQ(chart.data.curves.size(), 3u);

  recorder::RecordFile file;
  ASSERT_TRUE(file.Open(file_->path(), nullptr));
  recorder::DeviceHeader header = chart.header;
  Reference reference;
  recorder::DecodeWindow(file, chart.t1, chart.t2, reference, header, nullptr);
  for (std::size_t c = 0; c < 3; ++c)
    EXPECT_EQ(chart.data.curves[c].points, reference.points[c]) << "curve " << c;
}

// Each bucket of a compressed drawing holds exactly the maximum, minimum and
// mean of the points the uncompressed drawing has in its interval.
TEST_F(GeneratedFile, BucketsReduceExactlyThePointsOfTheirInterval) {
  // 30 hours with a stretch of record type 1 (no current, no phase angle)
  // and a gap, starting off the bucket grid.
  const DeviceSeconds start = recorder::ToDeviceSeconds({2024, 3, 2, 12, 0, 7});
  const ChartResult raw = DrawDiagram(Request(start, 30, false));
  const ChartResult box = DrawDiagram(Request(start, 30, true));
  ASSERT_EQ(box.compression_s, 300);
  ASSERT_EQ(box.bucket_mode, kBucketBox);
  ASSERT_EQ(raw.data.curves.size(), box.data.curves.size());
  ASSERT_GT(box.data.PointCount(), 0);
  EXPECT_EQ(box.data.PointCount() % kBoxPoints, 0);
  std::string density = getPunkteDichteString(box.data.PointCount(), box.compression_s, true);
  EXPECT_NE(density.find("densitiy=300s"), std::string::npos);

  for (std::size_t c = 0; c < raw.data.curves.size(); ++c) {
    struct Reduced {
      float max = -1e30f, min = 1e30f;
      double sum = 0;
      int count = 0;
      DeviceSeconds first = 0, last = 0;
    };
    std::map<DeviceSeconds, Reduced> buckets;
    for (const ChartPoint& p : raw.data.curves[c].points) {
      ASSERT_GE(p.t, box.t1);
      ASSERT_LE(p.t, box.t2);
      Reduced& b = buckets[p.t / 300];
      if (!HasValue(p)) continue;
      if (b.count++ == 0) b.first = p.t;
      b.last = p.t;
      b.max = std::max(b.max, p.v);
      b.min = std::min(b.min, p.v);
      b.sum += p.v;
    }
    const auto& points = box.data.curves[c].points;
    ASSERT_EQ(points.size(), buckets.size() * kBoxPoints) << "curve " << c;
    std::size_t k = 0;
    int empty = 0;
    for (const auto& [index, b] : buckets) {
      const ChartPoint* q = &points[k];
      k += kBoxPoints;
      if (b.count == 0) {
        ++empty;
        for (int i = 0; i < kBoxPoints; ++i)
          EXPECT_FALSE(HasValue(q[i]));
        continue;
      }
      EXPECT_EQ(q[0], (ChartPoint{b.first, b.max})) << "bucket " << index;
      EXPECT_EQ(q[2], (ChartPoint{b.last, b.min})) << "bucket " << index;
      EXPECT_EQ(q[6], (ChartPoint{b.last, static_cast<float>(b.sum / b.count)})) << index;
      EXPECT_EQ(q[7], (ChartPoint{b.last, kNo}));
    }
    // The current has no value while record type 1 was recorded.
    if (c == 1) {
      EXPECT_GT(empty, 10);
    }
  }
}

TEST_F(GeneratedFile, CancelEndsWithWhatWasRead) {
  const DeviceSeconds start = recorder::ToDeviceSeconds({2024, 3, 1, 0, 0, 0});
  int calls = 0;
  ChartCallbacks callbacks;
  callbacks.progress = [&](double) {
    return ++calls < 2;
  };  // cancel at the first report while reading
  const ChartResult r = DrawDiagram(Request(start, 72, false), callbacks);
  EXPECT_TRUE(r.cancelled);
  EXPECT_FALSE(r.no_data);
  EXPECT_GT(r.data.PointCount(), 0);
  EXPECT_LT(r.data.PointCount(), DrawDiagram(Request(start, 72, false)).data.PointCount());

  callbacks.progress = [](double) { return false; };  // cancelled before reading
  const ChartResult none = DrawDiagram(Request(start, 72, true), callbacks);
  EXPECT_TRUE(none.cancelled);
  EXPECT_FALSE(none.no_data);  // cancelled is not "no data"
  EXPECT_EQ(none.data.PointCount(), 0);
}

TEST_F(GeneratedFile, CurveTableOfAnotherKindGetsTheDefaultChoice) {
  ChartRequest request = Request(recorder::ToDeviceSeconds({2024, 3, 2, 0, 0, 0}), 3, true);
  request.curves.kind = recorder::kKindAnalog;
  request.curves.slots[3].enabled = true;
  const ChartResult r = DrawDiagram(request);
  EXPECT_EQ(r.curves_table.kind, recorder::kKindRegulator);
  EXPECT_FALSE(r.curves_table.slots[3].enabled);
  ASSERT_EQ(r.data.curves.size(), 3u);
  EXPECT_EQ(r.data.curves[2].label, "PHI [\xB0]");
}

TEST(ShownCurves, QuickBoxes) {
  EXPECT_EQ(ShownCurves({false, true, false, false}, 3),
            (std::array<bool, 4>{false, true, false, false}));
  // No box checked: every existing curve.
  EXPECT_EQ(ShownCurves({false, false, false, false}, 3),
            (std::array<bool, 4>{true, true, true, false}));
  // Only the box of a curve that does not exist: as if none were checked.
  EXPECT_EQ(ShownCurves({false, false, false, true}, 2),
            (std::array<bool, 4>{true, true, false, false}));
}

}  // namespace
}  // namespace kardo::viewer::engine
