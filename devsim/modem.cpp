/*
 * Runs the AT modem as a byte-driven state machine. Outside data mode, Feed gathers a command line
 * until CR and hands it to Command. While online_, Feed passes bytes to `data` but holds back any
 * '+' that may begin an escape. Poll settles those held-back pluses once the trailing guard time
 * has passed, so callers must call it at next_poll_ms(). The D, H and O commands and CarrierLost
 * set connected_ and online_, which choose Feed's branch.
 */
#include "devsim/modem.h"

#include <algorithm>
#include <cctype>

namespace devsim {
namespace {

constexpr int kEscapePluses = 3;
// Characters past this length are dropped, but a CR still runs what was kept.
constexpr std::size_t kMaxCommandLine = 256;

}  // namespace

Modem::Modem(ModemOptions options) : options_(std::move(options)) {}

// Lets "555-12 34" and "5551234" match when dialling.
std::string Modem::Digits(std::string_view text) {
  std::string digits;
  for (const char c : text)
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  return digits;
}

std::int64_t Modem::next_poll_ms() const {
  return pluses_ > 0 ? last_plus_ms_ + options_.guard_ms : -1;
}

std::string Modem::Poll(std::int64_t now_ms, std::string& data) {
  if (pluses_ == 0 || now_ms < last_plus_ms_ + options_.guard_ms) return {};
  if (pluses_ == kEscapePluses) {
    pluses_ = 0;
    online_ = false;
    // This becomes the last data time if ATO returns to data mode, so a new escape then needs a
    // fresh guard time of silence.
    last_data_ms_ = now_ms;
    return Result("OK");
  }
  // Fewer than three: they were data after all.
  data.append(static_cast<std::size_t>(pluses_), '+');
  pluses_ = 0;
  // The pluses count as data sent at the last plus's time, so the silence before a later escape is
  // measured from there.
  last_data_ms_ = last_plus_ms_;
  return {};
}

std::string Modem::CarrierLost() {
  const bool was = connected_;
  connected_ = online_ = false;
  pluses_ = 0;
  return was ? Result("NO CARRIER") : std::string();
}

std::string Modem::Feed(std::string_view bytes, std::int64_t now_ms, std::string& data) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (online_) {
      // An escape sequence is three "+" after a guard time of silence,
      // each within the guard time of the one before.
      const bool quiet_before =
          pluses_ == 0 && (last_data_ms_ < 0 || now_ms - last_data_ms_ >= options_.guard_ms);
      // Example with a 1000 ms guard: data at 0 and '+' at 1500, 1600 and 1700 are held back; a
      // fourth '+' at 1800 fails the count test, and all four go out as data.
      if (c == '+' && (quiet_before || (pluses_ > 0 && pluses_ < kEscapePluses &&
                                        now_ms - last_plus_ms_ < options_.guard_ms))) {
        ++pluses_;
        last_plus_ms_ = now_ms;
        continue;
      }
      if (pluses_ > 0) data.append(static_cast<std::size_t>(pluses_), '+');
      pluses_ = 0;
      data += c;
      last_data_ms_ = now_ms;
      continue;
    }
    // Echo returns every command-mode byte, backspace and LF included, before it is interpreted.
    if (echo_) out += c;
    if (c == '\r') {
      out += Command(line_);
      line_.clear();
      // Dialling switches to data mode at once: the rest is data.
      if (online_) {
        last_data_ms_ = now_ms;
        // The remaining bytes take the online branch with the dial time as the last data time, so
        // with a positive guard a '+' straight after CONNECT is plain data.
        out += Feed(bytes.substr(i + 1), now_ms, data);
        return out;
      }
    } else if (c == '\b' || c == 0x7F) {
      if (!line_.empty()) line_.pop_back();
    } else if (c != '\n' && line_.size() < kMaxCommandLine) {
      line_ += c;
    }
  }
  return out;
}

// Spaces are removed and letters upper-cased first, so "at d 123" reads as "ATD123"; anything
// before "AT" is ignored.
std::string Modem::Command(std::string_view raw) {
  std::string line;
  for (const char c : raw)
    if (c != ' ') line += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::size_t at = line.find("AT");
  if (at == std::string::npos) return {};  // not a command: real modems stay silent too
  std::string_view rest = std::string_view(line).substr(at + 2);
  const auto number = [&rest]() {
    std::size_t n = 0;
    while (n < rest.size() && std::isdigit(static_cast<unsigned char>(rest[n])))
      ++n;
    const std::string_view digits = rest.substr(0, n);
    rest.remove_prefix(n);
    return digits;
  };
  while (!rest.empty()) {
    const char c = rest.front();
    rest.remove_prefix(1);
    switch (c) {
      case 'D': {
        if (connected_) return Result("ERROR");
        const std::string dialled = Digits(rest);
        const bool known = std::any_of(options_.numbers.begin(), options_.numbers.end(),
                                       [&](const std::string& n) { return Digits(n) == dialled; });
        if (dialled.empty() || !known) return Result("NO CARRIER");
        connected_ = online_ = true;
        return Result("CONNECT " + std::to_string(options_.connect_rate));
      }
      case 'H':
        number();
        connected_ = online_ = false;
        break;
      case 'O':
        number();
        if (!connected_) return Result("NO CARRIER");
        online_ = true;
        return Result("CONNECT " + std::to_string(options_.connect_rate));
      case 'Z':
        number();
        echo_ = true;
        break;
      case 'E': {
        const std::string_view v = number();
        echo_ = v != "0";
        break;
      }
      case 'I':
        number();
        return "\r\nMevana simulated modem\r\n" + Result("OK");
      case 'V':
      case 'Q':
      case 'X':
      case 'L':
      case 'M':
        number();
        break;
      case '&': {
        if (rest.empty()) return Result("ERROR");
        const char setting = rest.front();
        rest.remove_prefix(1);
        if (setting == 'F') echo_ = true;  // factory settings
        number();
        break;
      }
      case 'S': {
        number();
        if (!rest.empty() && (rest.front() == '=' || rest.front() == '?')) rest.remove_prefix(1);
        number();
        break;
      }
      default:
        return Result("ERROR");
    }
  }
  return Result("OK");
}

}  // namespace devsim
