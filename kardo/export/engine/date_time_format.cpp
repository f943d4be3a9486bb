/*
 * Turns a user's date-time pattern into a token list once, then writes and reads times by walking
 * those tokens. The constructor splits the pattern into placeholders and merged literal runs, then
 * turns month tokens that stand beside an hour or a seconds placeholder into minutes. Append
 * formats through a one-minute cache that AppendFully fills, recording where two-digit seconds
 * sit, so later times in the same minute only overwrite those digits. Parse walks the same tokens
 * over the input and converts the collected fields to device seconds.
 */
#include "kardo/export/engine/date_time_format.h"

namespace kardo::export_engine {
namespace {

// ASCII-only lowering, so placeholder matching ignores case without depending on the locale.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Always writes exactly two digits of v modulo 100: 7 gives "07", 2024 gives "24".
void AppendTwoDigits(std::string& out, int v) {
  out += static_cast<char>('0' + v / 10 % 10);
  out += static_cast<char>('0' + v % 10);
}

// One digit below 10, otherwise two; from 100 upward only the last two digits are kept.
void AppendPlain(std::string& out, int v) {
  if (v >= 10) out += static_cast<char>('0' + v / 10 % 10);
  out += static_cast<char>('0' + v % 10);
}

}  // namespace

DateTimeFormat::DateTimeFormat(std::string_view format) {
  // Adjacent literal characters merge into one token, so Parse can match them with a single prefix
  // test.
  auto literal = [&](char c) {
    if (tokens_.empty() || tokens_.back().part != Part::kLiteral) {
      tokens_.push_back({Part::kLiteral, {}});
    }
    tokens_.back().literal += c;
  };
  std::size_t i = 0;
  while (i < format.size()) {
    const char c = Lower(format[i]);
    // A backslash makes the next character literal; a trailing backslash is dropped and i then
    // passes the end, which ends the loop.
    if (c == '\\') {
      if (i + 1 < format.size()) literal(format[i + 1]);
      i += 2;
      continue;
    }
    // run counts equal letters in a row, but a token consumes at most two of them: "ddd" becomes a
    // two-digit day followed by a one-digit day.
    std::size_t run = 1;
    while (i + run < format.size() && Lower(format[i + run]) == c)
      ++run;
    const bool two = run >= 2;
    switch (c) {
      case 'd':
        tokens_.push_back({two ? Part::kDay2 : Part::kDay, {}});
        i += two ? 2 : 1;
        break;
      case 'm':
        tokens_.push_back({two ? Part::kMonth2 : Part::kMonth, {}});
        i += two ? 2 : 1;
        break;
      case 'h':
        tokens_.push_back({two ? Part::kHour2 : Part::kHour, {}});
        i += two ? 2 : 1;
        break;
      case 'n':
        tokens_.push_back({two ? Part::kMinute2 : Part::kMinute, {}});
        i += two ? 2 : 1;
        break;
      case 's':
        tokens_.push_back({two ? Part::kSecond2 : Part::kSecond, {}});
        i += two ? 2 : 1;
        break;
      case 'y':
        // A single y stays literal; "yyy" gives a two-digit year, then the remaining y comes round
        // again with run 1 and becomes a literal.
        if (run >= 4) {
          tokens_.push_back({Part::kYear4, {}});
          i += 4;
        } else if (two) {
          tokens_.push_back({Part::kYear2, {}});
          i += 2;
        } else {
          literal(format[i]);
          ++i;
        }
        break;
      // Characters that are not placeholders keep their original case, since format[i] and not the
      // lowered c is stored.
      default:
        literal(format[i]);
        ++i;
        break;
    }
  }

  // "m" is minutes next to an hour before it or a second after it.
  auto placeholder_near = [&](std::size_t from, int step) -> Part {
    // Steps from the token beside `from` in direction step (-1 or +1), skipping literals, and
    // returns the first placeholder met, or kLiteral at either end.
    for (auto j = static_cast<std::ptrdiff_t>(from) + step;
         j >= 0 && j < static_cast<std::ptrdiff_t>(tokens_.size()); j += step) {
      const Part p = tokens_[static_cast<std::size_t>(j)].part;
      if (p != Part::kLiteral) return p;
    }
    return Part::kLiteral;
  };
  // A one-digit seconds token changes width between 9 and 10, so digit patching cannot work and
  // Append must format every call in full.
  for (const Token& token : tokens_) {
    if (token.part == Part::kSecond) seconds_fixed_ = false;
  }
  // In "dd.mm.yyyy hh:mm:ss" the first mm sits between dd and yyyy and stays a month; the second
  // has hh before it and ss after it and becomes minutes.
  for (std::size_t k = 0; k < tokens_.size(); ++k) {
    Part& p = tokens_[k].part;
    if (p != Part::kMonth && p != Part::kMonth2) continue;
    const Part before = placeholder_near(k, -1);
    const Part after = placeholder_near(k, +1);
    if (before == Part::kHour || before == Part::kHour2 || after == Part::kSecond ||
        after == Part::kSecond2) {
      p = p == Part::kMonth ? Part::kMinute : Part::kMinute2;
    }
  }
}

void DateTimeFormat::Append(std::string& out, recorder::DeviceSeconds t) const {
  // Floor division for negative times: t = -1 gives minute -1 and second 59, keeping the second in
  // 0..59.
  std::int64_t minute = t / 60;
  int second = static_cast<int>(t % 60);
  if (second < 0) {
    second += 60;
    --minute;
  }
  // Without a seconds token the offsets are empty and the cached text is reused unchanged for the
  // whole minute.
  if (minute == cached_minute_ && seconds_fixed_) {
    const std::size_t start = out.size();
    out += cached_text_;
    for (const std::size_t offset : second_offsets_) {
      out[start + offset] = static_cast<char>('0' + second / 10);
      out[start + offset + 1] = static_cast<char>('0' + second % 10);
    }
    return;
  }
  const std::size_t start = out.size();
  // AppendFully refills second_offsets_ for this text; cached_text_ then copies only the part
  // appended here, not what out held before.
  AppendFully(out, t);
  cached_minute_ = minute;
  cached_text_.assign(out, start);
}

void DateTimeFormat::AppendFully(std::string& out, recorder::DeviceSeconds t) const {
  // Offsets are taken relative to start so they still apply when the cached text is appended at
  // another position of another buffer.
  const recorder::CivilTime d = recorder::ToCivil(t);
  const std::size_t start = out.size();
  second_offsets_.clear();
  for (const Token& token : tokens_) {
    switch (token.part) {
      case Part::kLiteral:
        out += token.literal;
        break;
      case Part::kDay:
        AppendPlain(out, d.day);
        break;
      case Part::kDay2:
        AppendTwoDigits(out, d.day);
        break;
      case Part::kMonth:
        AppendPlain(out, d.month);
        break;
      case Part::kMonth2:
        AppendTwoDigits(out, d.month);
        break;
      case Part::kYear2:
        AppendTwoDigits(out, d.year % 100);
        break;
      case Part::kYear4:
        // The year is written as two halves: 2024 gives "20" and then "24".
        AppendTwoDigits(out, d.year / 100);
        AppendTwoDigits(out, d.year % 100);
        break;
      case Part::kHour:
        AppendPlain(out, d.hour);
        break;
      case Part::kHour2:
        AppendTwoDigits(out, d.hour);
        break;
      case Part::kMinute:
        AppendPlain(out, d.minute);
        break;
      case Part::kMinute2:
        AppendTwoDigits(out, d.minute);
        break;
      case Part::kSecond:
        AppendPlain(out, d.second);
        break;
      case Part::kSecond2:
        // Only two-digit seconds are recorded, since only they have the fixed width that Append
        // patches.
        second_offsets_.push_back(out.size() - start);
        AppendTwoDigits(out, d.second);
        break;
    }
  }
}

std::string DateTimeFormat::Format(recorder::DeviceSeconds t) const {
  std::string s;
  Append(s, t);
  return s;
}

// c starts with CivilTime's defaults, which stand for every part the format lacks.
std::optional<recorder::DeviceSeconds> DateTimeFormat::Parse(std::string_view text) const {
  recorder::CivilTime c;
  std::size_t pos = 0;
  // Reads up to max_digits digits at pos and fails when there is none; with a limit of 2, "123"
  // yields 12 and leaves "3" for the next token.
  auto number = [&](std::size_t max_digits, int& out) {
    std::size_t n = 0;
    int v = 0;
    while (n < max_digits && pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      v = v * 10 + (text[pos] - '0');
      ++pos;
      ++n;
    }
    out = v;
    return n > 0;
  };
  for (const Token& token : tokens_) {
    bool ok = true;
    int year2 = 0;
    switch (token.part) {
      case Part::kLiteral:
        // pos advances even on a mismatch, but the check below then returns at once.
        ok = text.substr(pos).starts_with(token.literal);
        pos += token.literal.size();
        break;
      case Part::kDay:
      case Part::kDay2:
        ok = number(2, c.day);
        break;
      case Part::kMonth:
      case Part::kMonth2:
        ok = number(2, c.month);
        break;
      case Part::kYear2:
        ok = number(2, year2);
        c.year = recorder::ExpandTwoDigitYear(year2);
        break;
      case Part::kYear4:
        ok = number(4, c.year);
        break;
      case Part::kHour:
      case Part::kHour2:
        ok = number(2, c.hour);
        break;
      case Part::kMinute:
      case Part::kMinute2:
        ok = number(2, c.minute);
        break;
      case Part::kSecond:
      case Part::kSecond2:
        ok = number(2, c.second);
        break;
    }
    if (!ok) return std::nullopt;
  }
  // Trailing spaces are accepted; anything else left after the last token means the text does not
  // fit.
  while (pos < text.size() && text[pos] == ' ')
    ++pos;
  // Digit reading accepts any values of the right length; the validity check is what rejects a
  // date that does not exist.
  if (pos != text.size() || !recorder::IsValidCivil(c)) return std::nullopt;
  return recorder::ToDeviceSeconds(c);
}

}  // namespace kardo::export_engine
