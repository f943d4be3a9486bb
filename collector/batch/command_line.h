#pragma once
// Collector's command line, as one text:
//   collector FILE                 runs the batch file (a relative name is
//                                  taken in the program folder)
//   collector :CMD:CMD\:CMD        runs inline batch commands; "\:" breaks
//                                  lines; ":-" runs them without the listing
//   collector -OPTIONS [-v NAME]   options, found anywhere in the text and
//                                  tested in a fixed order (later ones win);
//                                  everything after "-v" is the connection.
//                                  On Windows "/" may stand for "-"; elsewhere
//                                  a leading "/" begins an absolute file name
// Unknown text in an option line is ignored.

#include <QString>
#include <cstdint>
#include <optional>

namespace collector::batch {

// Program tags: which kind of program the program runner starts next.
inline constexpr char kTagProgramFile[] = "<prg+>";
inline constexpr char kTagInline[] = "<cmd+>";
inline constexpr char kTagInlineQuiet[] = "<cmd->";
inline constexpr int kTagLength = 6;

// Inline commands with "\:" turned into line breaks.
QString InlineText(const QString& text);

struct CommandLine {
  // A batch program to start: a file (`programFile`) or inline text (`tag`
  // holds the kind and the text); batchMode 1, or 2 without the listing.
  std::int16_t batchMode = 0;
  QString programFile;
  QString tag;

  std::optional<QString> connectionName;     // -v
  std::optional<bool> suggestExistingOnly;   // -f0 / -f1
  bool exitAfterUpdate = false;              // -e (also unattended)
  bool minimized = false;                    // -mi
  std::optional<std::int16_t> headerMode;    // -h0..-h3, -ho, -hq
  bool timeSyncToDevice = false;             // -t2r
  std::optional<bool> completeFileTest;      // -ft1 / -ft0
  std::optional<bool> devLogUpdateOnUpdate;  // -dlog1 / -dlog0
  std::int16_t pendingAutoAction = 0;        // -b (3), -b1 (1)
};

// `app_path` ends with a separator.
CommandLine ParseCommandLine(const QString& line, const QString& app_path);

}  // namespace collector::batch
