#include "tools/kardo-cli/cli_support.h"

#include <clocale>
#include <ctime>

namespace kardo_cli {

int UsageError(const std::string& problem, const char* usage) {
  std::fprintf(stderr, "kardo-cli: %s\n%s", problem.c_str(), usage);
  return kExitUsage;
}

bool TakeWindowArg(std::string_view arg,
                   const std::function<std::optional<std::string_view>()>& value, WindowArgs& a,
                   std::string& problem) {
  if (arg == "--from" || arg == "--to") {
    const auto text = value();
    if (!text) {
      problem = std::string(arg) + " needs a time";
    } else if (const auto t = recorder::ParseUserTime(*text)) {
      (arg == "--from" ? a.from : a.to) = *t;
    } else {
      problem = "not a time: \"" + std::string(*text) + "\"";
    }
  } else if (arg == "--apply-factors") {
    a.apply_factors = true;
  } else if (arg == "--lang") {
    const auto text = value();
    if (!text || (*text != "de" && *text != "en")) problem = "--lang takes de or en";
    a.english = text && *text == "en";
  } else if (!arg.starts_with("-")) {
    if (!a.file.empty()) problem = "more than one file given";
    a.file = arg;
  } else {
    return false;
  }
  return true;
}

std::string CheckWindowArgs(const WindowArgs& a) {
  if (a.file.empty()) return "no file given";
  if (!a.from || !a.to) return "--from and --to are needed";
  return {};
}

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

char LocaleDecimalSeparator() {
  char separator = '.';
  if (std::setlocale(LC_NUMERIC, "")) {
    const std::lconv* conv = std::localeconv();
    const char* point = conv ? conv->decimal_point : nullptr;
    // A separator of more than one byte cannot go into the files' 8-bit text.
    if (point && point[0] != '\0' && point[1] == '\0') separator = point[0];
  }
  std::setlocale(LC_NUMERIC, "C");
  return separator;
}

recorder::DeviceSeconds LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return recorder::ToDeviceSeconds({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                    local.tm_hour, local.tm_min, local.tm_sec});
}

bool WriteOut(std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

Messages::Messages(std::string file, bool english)
    : file_(std::move(file)), english_(english), throttle_([this](const recorder::Message& m) {
        std::fprintf(stderr, "kardo-cli: %s: %s (%s)\n", file_.c_str(),
                     std::string(recorder::MessageText(m.kind, english_)).c_str(),
                     m.detail.c_str());
      }) {}

Messages::~Messages() {
  for (const auto kind :
       {recorder::MessageKind::kRecordNotReadable, recorder::MessageKind::kExtractDataError}) {
    if (const auto n = throttle_.Suppressed(kind)) {
      std::fprintf(stderr, "kardo-cli: %s: %llu more of \"%s\"\n", file_.c_str(),
                   static_cast<unsigned long long>(n),
                   std::string(recorder::MessageText(kind, english_)).c_str());
    }
  }
}

}  // namespace kardo_cli
