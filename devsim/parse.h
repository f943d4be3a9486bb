#pragma once
// Numbers in settings and command strings: the whole text must be the
// number, in the C locale's form whatever the process locale is.

#include <charconv>
#include <cmath>
#include <string_view>
#include <type_traits>

namespace devsim {

template <typename T>
bool ParseNumber(std::string_view text, T& out) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return false;
  if constexpr (std::is_floating_point_v<T>) {
    if (!std::isfinite(value)) return false;
  }
  out = value;
  return true;
}

}  // namespace devsim
