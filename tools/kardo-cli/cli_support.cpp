/*
 * Turns the Latin-1 text of recorder files into UTF-8 for the terminal and for JSON string
 * literals, and prints file messages on stderr in the chosen language. Messages connects a
 * MessageThrottle to PrintFileMessage. When it is destroyed it reports how many messages of two
 * kinds were held back, so it must outlive the decoding that feeds its throttle.
 */
#include "cli_support.h"

#include <cstdio>

namespace kardo_cli {

// Each byte 0x80 or above becomes two bytes, for example 0xE4 becomes 0xC3 0xA4. Bytes below 0x80
// pass unchanged.
std::string Utf8(std::string_view latin1) {
  std::string out;
  out.reserve(latin1.size());
  for (const char ch : latin1) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Converts to UTF-8 first and escapes afterwards. Multibyte parts are all 0x80 or above, so only
// quote, backslash and ASCII control bytes need escaping.
std::string JsonString(std::string_view latin1) {
  std::string out = "\"";
  for (const char ch : Utf8(latin1)) {
    const auto c = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

void PrintFileMessage(const std::string& file, const recorder::Message& message, bool english) {
  std::fprintf(stderr, "kardo-cli: %s: %s (%s)\n", file.c_str(),
               Utf8(recorder::MessageText(message.kind, english)).c_str(), message.detail.c_str());
}

void PrintSuppressed(const std::string& file, recorder::MessageKind kind, std::uint64_t n,
                     bool english) {
  // Prints nothing for n == 0, so callers can pass count - 1 or a zero throttle count without
  // checking it.
  if (n == 0) return;
  std::fprintf(stderr, "kardo-cli: %s: %llu more of \"%s\"\n", file.c_str(),
               static_cast<unsigned long long>(n),
               Utf8(recorder::MessageText(kind, english)).c_str());
}

// The lambda reads file_ and english_ through this on each call. Both are declared before
// throttle_, so they are initialized before it.
Messages::Messages(std::string file, bool english)
    : file_(std::move(file)),
      english_(english),
      throttle_([this](const recorder::Message& m) { PrintFileMessage(file_, m, english_); }) {}

Messages::~Messages() {
  for (const auto kind :
       {recorder::MessageKind::kRecordNotReadable, recorder::MessageKind::kExtractDataError}) {
    PrintSuppressed(file_, kind, throttle_.Suppressed(kind), english_);
  }
}

}  // namespace kardo_cli
