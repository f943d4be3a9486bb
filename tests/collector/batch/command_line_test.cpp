// Collector's command line: options in table order, "-v" last, inline
// programs and batch file names.

#include "collector/batch/command_line.h"

#include <gtest/gtest.h>

#include "tests/collector/acquisition/acquisition_fixture.h"

namespace collector::batch {
namespace {

using namespace Qt::StringLiterals;

// Ends with a slash; relative batch file names are joined to it, as the quoted name below shows.
const QString kApp = u"/opt/collector/"_s;

TEST(CommandLine, OptionsOverrideInTableOrder) {
  // Where options repeat or conflict, the result follows the option table's order: -ft1 then -ft0
  // leaves false, and -h3 then -ho leaves header mode 1.
  CommandLine cl = ParseCommandLine(u"-ft1 -ft0 -h3 -ho -dlog1"_s, kApp);
  EXPECT_EQ(cl.completeFileTest, false);
  EXPECT_EQ(cl.headerMode, 1);
  EXPECT_EQ(cl.devLogUpdateOnUpdate, true);
  EXPECT_EQ(cl.batchMode, 0);

  EXPECT_EQ(ParseCommandLine(u"-b1"_s, kApp).pendingAutoAction, 1);
  // Options are accepted in capitals too.
  cl = ParseCommandLine(u"-B -E -F0 -t2r"_s, kApp);
  EXPECT_EQ(cl.pendingAutoAction, 3);
  EXPECT_TRUE(cl.exitAfterUpdate);
  EXPECT_EQ(cl.suggestExistingOnly, false);
  EXPECT_TRUE(cl.timeSyncToDevice);

  // Everything after -v names the connection.
  cl = ParseCommandLine(u"-f1 -v North -b -e"_s, kApp);
  EXPECT_EQ(cl.connectionName, u"North -b -e"_s);
  EXPECT_EQ(cl.pendingAutoAction, 0);
  EXPECT_FALSE(cl.exitAfterUpdate);
  EXPECT_EQ(cl.suggestExistingOnly, true);
  EXPECT_EQ(ParseCommandLine(u"-b -v \"Sub North\""_s, kApp).connectionName, u"Sub North"_s);
}

TEST(CommandLine, InlineProgramsAndBatchFiles) {
  // The leading tab is skipped; each "\:" becomes a CRLF line break, while a bare ':' stays inside
  // the statement. ':' gives batch mode 1 with tag <cmd+>, ':-' gives mode 2 with <cmd->.
  CommandLine cl = ParseCommandLine(u"\t:BEEP:LOGENTRY x\\:PAUSE 1"_s, kApp);
  EXPECT_EQ(cl.batchMode, 1);
  EXPECT_EQ(cl.tag, u"<cmd+>BEEP:LOGENTRY x\r\nPAUSE 1"_s);
  cl = ParseCommandLine(u":-UPDATE\\:CONCLOSE"_s, kApp);
  EXPECT_EQ(cl.batchMode, 2);
  EXPECT_EQ(cl.tag, u"<cmd->UPDATE\r\nCONCLOSE"_s);

  // The quotes keep the space inside the name, and the trailing blank is dropped.
  cl = ParseCommandLine(u"\"jobs/night run.kdp\" "_s, kApp);
  EXPECT_EQ(cl.programFile, kApp + u"jobs/night run.kdp"_s);
  EXPECT_EQ(cl.tag, u"<prg+>"_s);
  EXPECT_EQ(cl.batchMode, 1);
#ifndef Q_OS_WIN
  EXPECT_EQ(ParseCommandLine(u"/srv/night.kdp"_s, kApp).programFile, u"/srv/night.kdp"_s);
#endif
  // A command line of blanks only starts no batch.
  EXPECT_EQ(ParseCommandLine(u"   "_s, kApp).batchMode, 0);
}

}  // namespace
}  // namespace collector::batch
