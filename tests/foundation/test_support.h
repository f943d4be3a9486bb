#pragma once
// Shared pieces of the foundation tests: the host with scripted answers and a
// runner for the helper program.

#include <QProcess>
#include <QStringList>

#include "tests/foundation/scripted_host.h"

namespace foundation::testing {

struct HelperResult {
  int exit_code = -1;
  bool crashed = false;
  QString output;
};

// Runs the helper program with `args` and extra environment entries.
inline HelperResult RunHelper(const QStringList& args, const QStringList& env = {}) {
  QProcess p;
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  for (const QString& kv : env)
    e.insert(kv.section(u'=', 0, 0), kv.section(u'=', 1));
  p.setProcessEnvironment(e);
  p.start(QStringLiteral(MEVANA_TEST_HELPER), args);
  HelperResult r;
  if (!p.waitForFinished(120000)) return r;
  r.crashed = p.exitStatus() == QProcess::CrashExit;
  r.exit_code = p.exitCode();
  r.output = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  return r;
}

}  // namespace foundation::testing
