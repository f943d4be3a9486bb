/*
 * Tests writing and reading the settings export format. The export has a two-line head followed by
 * sections of quoted entries. The import checks the identification line, then collects section,
 * key and value triples until the first embedded file header.
 */
#include "recorder/settings_file.h"

#include <gtest/gtest.h>

#include <sstream>

namespace recorder {
namespace {

SettingsImport Read(const std::string& text) {
  std::istringstream in(text);
  return ReadSettingsImport(in);
}

TEST(SettingsFile, HeadLinesHaveEqualLength) {
  const std::string head = SettingsExportHead("28.03.2007 12:00:00");
  const std::size_t end1 = head.find("\r\n");
  const std::string line1 = head.substr(0, end1);
  // This takes the text between the first CR LF and the final one, so the head is expected to hold
  // exactly two lines.
  const std::string line2 = head.substr(end1 + 2, head.size() - end1 - 4);
  EXPECT_EQ(line1, ";Kardo Registry Settings Export V1.0, created 28.03.2007 12:00:00");
  EXPECT_EQ(line2.size(), line1.size());
  EXPECT_EQ(line2.substr(0, 3), "; -");
  EXPECT_EQ(line2.find_first_not_of('-', 2), std::string::npos);
  EXPECT_EQ(head.substr(head.size() - 2), "\r\n");
}

TEST(SettingsFile, SectionsAreAlwaysQuoted) {
  std::string text;
  AppendSectionText(text, "Settings3", {{"A", "1"}, {"Quote", "say \"x\""}, {"Empty", ""}});
  // Every value is quoted, even an empty one, and inner quotes are written as they are.
  EXPECT_EQ(text, "[Settings3]\r\nA=\"1\"\r\nQuote=\"say \"x\"\"\r\nEmpty=\"\"\r\n");
  const auto sections = ExportedSections();
  EXPECT_EQ(sections.front(), "COMMON");
  EXPECT_EQ(sections[1], "Settings0");
  EXPECT_EQ(sections.back(), "Settings9");
}

TEST(SettingsFile, ImportReadsEntriesUpToTheFirstEmbeddedFile) {
  const SettingsImport in = Read(
      ";Kardo Registry Settings Export V1.0, created today\r\n"
      "; -----\r\n"
      "early=before any section\r\n"
      "[COMMON]\r\n"
      "\tKey\t=\t\"tabbed\"\r\n"
      "Quote=\"say \"x\"\"\r\n"
      "garbage line\r\n"
      "[Settings1\r\n"
      "a=1\r\n"
      "[Settings2]\r\n"
      "b=\"2\r\n"
      "[-----Kardo-LookUp.ini.GER]\r\n"
      "c=3\r\n");
  ASSERT_TRUE(in.format_ok);
  // The five entries are early, Key, Quote, a and b. The garbage line is skipped, and c, which
  // comes after the "[-----" header, is never read.
  ASSERT_EQ(in.settings.size(), 5u);
  EXPECT_EQ(in.settings[0].section, "");
  EXPECT_EQ(in.settings[1].key, "Key");
  EXPECT_EQ(in.settings[1].value, "tabbed");
  EXPECT_EQ(in.settings[2].value, "say \"x\"");
  EXPECT_EQ(in.settings[3].section, "");  // "[" without "]": empty section name
  EXPECT_EQ(in.settings[4].section, "Settings2");
  EXPECT_EQ(in.settings[4].value, "2");
}

TEST(SettingsFile, ImportNeedsTheIdentificationLine) {
  EXPECT_FALSE(Read("").format_ok);
  // The identification must be on the first line; on a later line it does not count.
  EXPECT_FALSE(Read("[COMMON]\r\n;Kardo Registry Settings Export V1.0\r\na=1\r\n").format_ok);
  EXPECT_FALSE(Read(std::string("\0\x01\xff;Kardo", 8)).format_ok);
  // Other text may come before the identification on that line.
  EXPECT_TRUE(Read("xx;Kardo Registry Settings Export V1.0").format_ok);
}

}  // namespace
}  // namespace recorder
