/*
 * Supplies the fixed message texts and titles, and counts reports in MessageThrottle, which passes
 * only the first report of each kind to the sink.
 */
#include "recorder/messages.h"

namespace recorder {

std::string_view MessageText(MessageKind kind, bool english) {
  switch (kind) {
    case MessageKind::kRecordNotReadable:
      return english ? "Record not readable" : "Record nicht lesbar";
    case MessageKind::kExtractDataError:
      return "Fehler in ExtractData";
  }
  return {};
}

std::string_view MessageTitle(MessageKind kind, bool /*english*/) {
  return kind == MessageKind::kExtractDataError ? "Fehler in ExtractData" : "";
}

void MessageThrottle::Report(MessageKind kind, std::string detail) {
  // The post-increment tests the old count, so only the report that raises it from 0 reaches the
  // sink; every report is counted, whether or not there is a sink.
  if (counts_[Index(kind)]++ == 0 && sink_) sink_(Message{kind, std::move(detail)});
}

std::uint64_t MessageThrottle::Total() const {
  std::uint64_t total = 0;
  for (const std::uint64_t c : counts_)
    total += c;
  return total;
}

}  // namespace recorder
