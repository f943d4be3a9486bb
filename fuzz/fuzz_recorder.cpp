// Fuzz target for the recorder data core: the input is used as one block for
// ExtractData (both device kinds, both kinds of consumer) and as a whole file
// for the file reader (FileInfo, SeekRecord, DecodeWindow).

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "recorder/curve_naming.h"
#include "recorder/curve_value.h"
#include "recorder/decode.h"
#include "recorder/record_file.h"

namespace {

class Sink final : public recorder::DecodeContext {
 public:
  explicit Sink(bool equidistant) : equidistant_(equidistant) {}
  bool Equidistant() const override { return equidistant_; }
  void Emit(const recorder::ChannelWords& w, recorder::DeviceSeconds,
            recorder::DeviceHeader& h) override {
    for (int slot = 1; slot <= 4; ++slot)
      sum_ += recorder::SlotValue(slot, w, h);
  }

 private:
  bool equidistant_;
  double sum_ = 0;
};

const std::filesystem::path& ScratchFile() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("fuzz-recorder-" + std::to_string(::getpid()) + ".kdt");
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  recorder::MessageThrottle messages(nullptr);

  for (const std::int16_t kind : {recorder::kKindRegulator, recorder::kKindAnalog}) {
    recorder::DeviceHeader h;
    h.kind = kind;
    h.apply_factors = true;
    h.ckn = {1, 2, 3, 4};
    h.skl = {1, 2, 0, 3};
    h.kan = {1, 3, 7, 8};
    recorder::CurveTable slots;
    recorder::CountEnabledSlots(slots, h, true);
    for (const bool equidistant : {false, true}) {
      Sink sink(equidistant);
      // Equidistant consumers get one call per second of a gap or sample; a
      // running time and window near the block start keep that bounded.
      const recorder::DeviceSeconds start = recorder::BlockStartTime(text).value_or(0);
      recorder::DeviceSeconds tn = start > 1000 ? start - 1000 : 1;
      recorder::ExtractData(text, tn, start + 100000, tn, sink, h, &messages);
    }
  }

  {
    std::ofstream out(ScratchFile(), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  recorder::RecordFile file;
  if (file.Open(ScratchFile(), nullptr)) {
    recorder::DeviceHeader h;
    h.header_line = file.header_line();
    recorder::ParseDeviceHeader(h);
    recorder::CurveTable slots;
    recorder::CountEnabledSlots(slots, h, true);
    const recorder::FileSummary s = recorder::FileInfo(file, h, &messages);
    const recorder::DeviceSeconds from = s.first_time.value_or(0);
    Sink sink(true);
    recorder::DecodeWindow(file, from, from + 3600, sink, h, &messages);
    recorder::SeekRecord(file, s.last_time.value_or(0));
  }
  return 0;
}
