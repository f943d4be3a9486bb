// Every program answers --help and -h with its usage on standard output and
// exit code 0, with or without a display.

#include <gtest/gtest.h>

#include <QProcess>

namespace {

TEST(ProgramHelp, EveryProgramPrintsItsUsageAndSucceeds) {
  for (const char* program : {KARDO_CLI, RECGEN, COMMLINK_CLI, COMMLINK_DIALOG, COLLECTOR_FILETEST,
                              COLLECTOR_FILETEST_WINDOW, DEVSIM, COLLECTOR, KARDO}) {
    for (const char* option : {"--help", "-h"}) {
      QProcess p;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.remove(QStringLiteral("DISPLAY"));
      env.remove(QStringLiteral("QT_QPA_PLATFORM"));
      p.setProcessEnvironment(env);
      p.start(QString::fromUtf8(program), {QString::fromLatin1(option)});
      ASSERT_TRUE(p.waitForFinished(30000)) << program;
      const QByteArray out = p.readAllStandardOutput();
      EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << program << " " << option;
      EXPECT_EQ(p.exitCode(), 0) << program << " " << option;
      EXPECT_TRUE(out.toLower().contains("usage"))
          << program << " " << option << ": " << out.data();
    }
  }
}

}  // namespace
