// The statement splitter: quotes, colons, commas, comments and the "=".

#include "collector/batch/statement.h"

#include <gtest/gtest.h>

#include "tests/collector/acquisition/acquisition_fixture.h"

namespace collector::batch {
namespace {

using namespace Qt::StringLiterals;

// Holds the parsed statement together with what SplitStatement leaves in its out-parameter, the
// text after the first colon outside quotes, so each case can check both.
struct Split {
  Statement st;
  QString rest;
};
Split SplitOf(const QString& line) {
  Split s;
  s.st = SplitStatement(line, s.rest);
  return s;
}

TEST(SplitStatement, QuotesKeepColonsCommasAndComments) {
  Split s = SplitOf(u"MSGBOX \"a:b\""_s);
  EXPECT_EQ(s.st.command, u"MSGBOX"_s);
  EXPECT_EQ(s.st.count, 1);
  EXPECT_EQ(s.st.param(1), u"a:b"_s);
  EXPECT_EQ(s.rest, QString());

  s = SplitOf(u"MSGBOX a:b"_s);
  EXPECT_EQ(s.st.param(1), u"a"_s);
  EXPECT_EQ(s.rest, u"b"_s);

  // The leading comma gives an empty first parameter, so the count is 3. The quoted third
  // parameter keeps its comma, and the apostrophe starts a comment whose colon does not split the
  // line.
  s = SplitOf(u"update ,aa ,  \"North, 2\\x.kdt\" ' comment: not a statement"_s);
  EXPECT_EQ(s.st.command, u"update"_s);
  EXPECT_EQ(s.st.count, 3);
  EXPECT_EQ(s.st.param(1), QString());
  EXPECT_EQ(s.st.param(2), u"aa"_s);
  EXPECT_EQ(s.st.param(3), u"North, 2\\x.kdt"_s);
  EXPECT_EQ(s.rest, QString());

  s = SplitOf(u"LOGENTRY \"say \"\"hi\"\" // here\" // comment"_s);
  EXPECT_EQ(s.st.param(1), u"say \"hi\" // here"_s);

  // "//" ends the statement before the colon, so nothing after it comes back as rest.
  s = SplitOf(u"BEEP//x:BEEP"_s);
  EXPECT_EQ(s.st.command, u"BEEP"_s);
  EXPECT_EQ(s.rest, QString());

  s = SplitOf(u":BEEP"_s);
  EXPECT_EQ(s.st.command, QString());
  EXPECT_EQ(s.rest, u"BEEP"_s);
}

TEST(SplitStatement, EqualsSignsAndTheParameterCount) {
  Split s = SplitOf(u"FE = 1"_s);
  EXPECT_TRUE(s.st.equals);
  EXPECT_EQ(s.st.param(1), u"1"_s);
  EXPECT_FALSE(SplitOf(u"FE 1"_s).st.equals);

  // Within a parameter the first "=" counts as written and stays in the text.
  s = SplitOf(u"LOGENTRY a=b=c"_s);
  EXPECT_TRUE(s.st.equals);
  EXPECT_EQ(s.st.param(1), u"a=b=c"_s);

  // Each line begins with something other than a command: a quoted word, a comma or "=". The
  // splitter marks it rejected and drops the rest, even past a colon.
  for (const QString& line : {u"\"x\" BEEP"_s, u",BEEP"_s, u"=BEEP:BEEP"_s}) {
    s = SplitOf(line);
    EXPECT_TRUE(s.st.rejected) << line.toStdString();
    EXPECT_EQ(s.rest, QString()) << line.toStdString();
  }

  s = SplitOf(u"X 1,2,3,4,5,6,7"_s);
  EXPECT_EQ(s.st.count, 7);
  EXPECT_EQ(s.st.param(5), u"5"_s);
  // A trailing comma still opens an empty second parameter.
  EXPECT_EQ(SplitOf(u"X 1,"_s).st.count, 2);
  EXPECT_EQ(SplitOf(u"X"_s).st.count, 0);
}

}  // namespace
}  // namespace collector::batch
