#pragma once
// The interpreter of "Collector.Batch" programs: lines of statements
// separated by ":", comments after "'" or "//", lines beginning with ";"
// skipped. Each statement sets a switch of the program state, talks to
// devices through the program runner, sets alarms, writes to the log or the
// user, or steers the run (CALL, EXIT, END, ON ERROR).
//
// A run has levels: the outermost program and the programs it CALLs, at
// most 10 deep. A statement error is reported (a box, or the log while the
// run is unattended) and handled by the level's error mode: go on (0),
// abort the whole run (1) or leave the level (2). Whole device lists are
// selected and updated by the runner's server timer (RequestAutoAction),
// exactly as by the window's buttons; the interpreter waits meanwhile.

#include <QString>
#include <QStringList>

#include "collector/batch/statement.h"

namespace collector::batch {

class ProgramRunner;

inline constexpr int kMaxCallDepth = 10;

class BatchInterpreter {
 public:
  explicit BatchInterpreter(ProgramRunner& runner) : runner_(runner) {}

  // Runs one level. `depth` is 0 for the outermost program, which also
  // logs the start and end and resets the run's switches afterwards; CALL
  // passes the same depth and unload flag on. True when the level ended
  // normally or with EXIT; false when it ended with END or was refused for
  // its depth.
  bool RunBatch(const QString& text, const QString& name, int& depth, bool& unload_at_end);

 private:
  struct Level {
    QString name;
    QStringList lines;
    int line = 0;  // current line, counted from 1
    int error_mode = 0;
    bool ended = false;  // END, or a called level that ended
    bool left = false;   // EXIT and what acts like it
  };

  bool RunLevel(const QString& text, const QString& name, int& depth, bool& unload_at_end);
  // Runs one statement; its error text, "" when none.
  QString Execute(const Statement& st, Level& level, int& depth, bool& unload_at_end);
  void ReportError(Level& level, const QString& error);
  void Unrecoverable(Level& level, const QString& description);
  void StartHandling(const QString& name);
  void EndHandling(const QString& name, bool unload_at_end);

  ProgramRunner& runner_;
};

}  // namespace collector::batch
