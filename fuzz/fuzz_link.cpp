// Fuzz target for what arrives over a device link: the frame parser (fed in
// pieces, as a socket delivers bytes), and the simulated devices' answers to
// arbitrary command strings and settings.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "commlink/frame/frame.h"
#include "devsim/bus.h"

namespace {

devsim::Bus& SharedBus() {
  // One small bus for the whole run: building recorders per input would
  // drown the parsing in set-up work.
  static devsim::Bus* bus = [] {
    auto* b = new devsim::Bus([] { return std::int64_t{1'000'000'000'000}; });
    b->Configure("AA:kind=1,ver=2.5,days=0.05");
    b->Configure("BA:kind=2,ver=1.3,days=0.05");
    return b;
  }();
  return *bus;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // Frames: any bytes, in two pieces; a frame that comes through must carry
  // a payload that encodes back to a frame the parser accepts again.
  commlink::frame::FrameParser parser(4096);
  const std::size_t cut = size > 0 ? data[0] % (size + 1) : 0;
  auto check = [](commlink::frame::FrameParser::Event event, std::string_view payload) {
    if (event != commlink::frame::FrameParser::Event::kFrame) return;
    commlink::frame::FrameParser again;
    bool ok = false;
    again.Feed(commlink::frame::EncodeFrame(payload),
               [&](commlink::frame::FrameParser::Event e, std::string_view p) {
                 ok = e == commlink::frame::FrameParser::Event::kFrame && p == payload;
               });
    if (!ok) __builtin_trap();
  };
  parser.Feed(text.substr(0, cut), check);
  parser.Feed(text.substr(cut), check);

  // Device answers: the input as a request, and addressed to each device.
  devsim::Bus& bus = SharedBus();
  bus.Answer(text);
  bus.Answer("AA:" + std::string(text));
  bus.Answer("BA:" + std::string(text));
  return 0;
}
