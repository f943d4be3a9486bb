#include "devsim/escape.h"

#include <array>
#include <limits>
#include <vector>

namespace devsim {
namespace {

constexpr unsigned kLowestPlain = 32;      // bytes below go shifted or after code 1
constexpr unsigned kHighestShifted = 223;  // bytes above do not fit a shifted character

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

}  // namespace

std::string HexToBytes(std::string_view hex) {
  std::string bytes(hex.size() / 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(HexDigit(hex[2 * i]) << 4 | HexDigit(hex[2 * i + 1]));
  return bytes;
}

std::string EscapeBytes(std::string_view bytes) {
  // Shortest path through two states (shift off = 0, on = 1): cost[s] is the
  // length of the best form of the bytes so far that ends in state s.
  constexpr int kNever = std::numeric_limits<int>::max() / 4;
  const std::size_t n = bytes.size();
  std::vector<std::array<unsigned char, 2>> came_from(n);  // state before each byte
  std::array<int, 2> cost = {0, kNever};
  for (std::size_t i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    // Cost of the byte itself in each state.
    const int in_off = b >= kLowestPlain ? 1 : 2;
    const int in_on = b <= kHighestShifted ? 1 : kNever;
    std::array<int, 2> next{};
    // Reaching state 0: stay, or switch off (1 character) first.
    const int stay_off = cost[0], switch_off = cost[1] + 1;
    came_from[i][0] = stay_off <= switch_off ? 0 : 1;
    next[0] = std::min(stay_off, switch_off) + in_off;
    const int stay_on = cost[1], switch_on = cost[0] + 1;
    came_from[i][1] = stay_on <= switch_on ? 1 : 0;
    next[1] = std::min(stay_on, switch_on) + in_on;
    cost = next;
  }
  // Walk back from shift off after the last byte (switching off if needed).
  std::vector<unsigned char> state(n);
  int s = cost[0] <= cost[1] + 1 ? 0 : 1;
  const bool final_switch = s == 1;
  for (std::size_t i = n; i-- > 0;) {
    state[i] = static_cast<unsigned char>(s);
    s = came_from[i][static_cast<std::size_t>(s)];
  }
  std::string out;
  out.reserve(n + n / 4 + 2);
  int current = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (state[i] != current) {
      out += state[i] ? kShiftOn : kShiftOff;
      current = state[i];
    }
    if (current == 1) {
      out += static_cast<char>(b + kEscapeOffset);
    } else if (b < kLowestPlain) {
      out += kEscapeOne;
      out += static_cast<char>(b + kEscapeOffset);
    } else {
      out += static_cast<char>(b);
    }
  }
  if (final_switch) out += kShiftOff;
  return out;
}

}  // namespace devsim
