#pragma once
// The PC's side of reading a recorder, as the tests need it: the fread
// request loop with continuation values, and the conversion of the byte form
// back to record lines; and the lines a generated file holds, to compare.

#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "devsim/file_generator.h"
#include "recorder/record_line_check.h"

namespace devsim::testing {

// The record lines of a generated file, without the header line and line ends.
inline std::vector<std::string> GeneratedLines(const GeneratorOptions& options) {
  std::ostringstream out;
  GenerateRecorderData(options, out);
  std::vector<std::string> lines;
  std::istringstream in(out.str());
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

struct Group {
  std::vector<std::string> lines;  // record lines; byte-form lines converted to hex
  std::string continuation;        // trimmed
};

// One non-empty group reply: record lines, then 6 characters of continuation.
inline Group SplitGroup(std::string_view reply, bool byte_form) {
  Group g;
  if (reply.size() < 6) return g;
  std::string_view cont = reply.substr(reply.size() - 6);
  while (!cont.empty() && cont.front() == ' ')
    cont.remove_prefix(1);
  g.continuation = std::string(cont);
  std::string_view data = reply.substr(0, reply.size() - 6);
  while (!data.empty()) {
    const std::size_t lf = data.find('\n');
    std::string_view line = data.substr(0, lf);
    data = lf == std::string_view::npos ? std::string_view() : data.substr(lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    if (byte_form && line.size() >= 18)
      g.lines.push_back(recorder::RecordLineFromBytes(line));
    else
      g.lines.emplace_back(line);
  }
  return g;
}

using SendFn = std::function<std::string(const std::string&)>;

inline std::string ReadRequest(const std::string& address, bool old_dialect,
                               const std::string& continuation, const std::string& start,
                               int group = 10) {
  const std::string fread = old_dialect ? "fread#" : "fread.#";
  const std::string n = std::to_string(group);
  if (!continuation.empty())
    return address + "," + continuation + ",du,-1,!=,if," + fread + "|/~^^^^ rec . " + n +
           ",!+ %6!";
  if (!start.empty()) return address + "," + fread + "/~^^^^ rec " + start + " " + n + ",!+ %6!";
  return address + "," + fread + "/~^^^^@ rec 0 " + n + ",!+ %6!";
}

// Reads from `start` ("" = the whole recorder) until an empty reply.
// Replies ending in ">>" stop the read and are returned in `error`.
inline std::vector<std::string> ReadRecorder(const SendFn& send, const std::string& address,
                                             bool old_dialect, const std::string& start = {},
                                             int* requests = nullptr,
                                             std::string* error = nullptr) {
  std::vector<std::string> lines;
  std::string continuation;
  for (int n = 1;; ++n) {
    const std::string reply =
        send(ReadRequest(address, old_dialect, continuation, continuation.empty() ? start : ""));
    if (requests) *requests = n;
    if (reply.empty()) break;
    if (reply.ends_with(">>")) {
      if (error) *error = reply;
      break;
    }
    Group g = SplitGroup(reply, !old_dialect);
    lines.insert(lines.end(), g.lines.begin(), g.lines.end());
    continuation = g.continuation;
  }
  return lines;
}

}  // namespace devsim::testing
