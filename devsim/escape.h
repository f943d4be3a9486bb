#pragma once
// The byte form in which devices of the newer firmware send recorder blocks:
// after the time stamp, each byte of the block stands for itself, except that
// a reply line must not hold line ends, and the codes 1, 2 and 3 steer the
// receiver:
//
//   1 c   one byte: c - 32
//   2     shift on: from here every character c stands for c - 32
//   3     shift off
//
// The devices send no control character (0..31) plainly: bytes below 32 go
// either shifted or after code 1. Bytes above 223 cannot be shifted and go
// plainly. The encoder picks the shortest form, which for the long runs of
// zero bytes at the end of a block is the shifted one, and always ends a
// line with shifting off.

#include <string>
#include <string_view>

#include "recorder/record_line_check.h"

namespace devsim {

using recorder::kEscapeOffset;
using recorder::kEscapeOne;
using recorder::kShiftOff;
using recorder::kShiftOn;

// `bytes` in the escaped form.
std::string EscapeBytes(std::string_view bytes);

// The bytes that 512 (or any even number of) hex digits stand for. Digits
// that are not hex count as 0: blocks come from our own encoder.
std::string HexToBytes(std::string_view hex);

}  // namespace devsim
