/*
 * Exercises the look-up file reader and the features built on it. LookUpFile parses an INI-style
 * file and answers section and key queries, falling back to a default. SetChartTitles and
 * ComputeChartTitles combine its entries with a parsed device header to make chart titles.
 * PrepareLookUpFile copies the look-up file for one language out of the defaults file. Each test
 * writes its files into TempFolder folders; after a rewrite, Touch moves the modification time on
 * so that the same LookUpFile object reloads on its next query. TitleChart stands in for the chart
 * and keeps only the three titles.
 */
#include "recorder/lookup_file.h"

#include <gtest/gtest.h>

#include <chrono>

#include "recorder/curve_naming.h"
#include "tests/recorder/temp_folder.h"

namespace recorder {
namespace {

using testing::TempFolder;

class TitleChart : public ChartTextSink {
 public:
  void SetSubsetLabel(int, const std::string&) override {}
  void SetMainTitle(const std::string& t) override { main = t; }
  void SetSubTitle(const std::string& t) override { sub = t; }
  void SetBottomTitle(const std::string& t) override { bottom = t; }
  std::string main, sub, bottom;
};

DeviceHeader Station5() {
  DeviceHeader h;
  h.header_line = "id=5;typ=TRQ-N;name=Station 5;grp=North";
  ParseDeviceHeader(h);
  return h;
}

// Moves the modification time on, so that a rewrite within the file system's
// time resolution is still seen as a change.
void Touch(const std::filesystem::path& p, int seconds) {
  std::filesystem::last_write_time(
      p, std::filesystem::last_write_time(p) + std::chrono::seconds(seconds));
}

TEST(LookUpFile, EntriesAreUpperCasedAndUnquoted) {
  TempFolder dir;
  // Covers the parser's edge cases: a comment line, an entry before any section, padding with
  // blanks and tabs, the same key twice in different case, an unclosed quote, lines without a key
  // or without '=', an empty section header and one without ']'.
  const auto path = dir.Write("Kardo-LookUp.ini",
                              "; comment\r\n"
                              "Global = top\r\n"
                              "[ COMMON]\r\n"
                              "\tSectionCoding\t=\t\"@d\"\r\n"
                              "[Station 5]\r\n"
                              "TITEL = @d - @t\r\n"
                              "Titel = second wins never\r\n"
                              "half=\"open\r\n"
                              "=no key\r\n"
                              "no equals sign\r\n"
                              "[]\r\n"
                              "empty = in empty section\r\n"
                              "[unterminated\r\n"
                              "x = \"say \"hi\"\"\r\n");
  LookUpFile lookup(path);
  // The empty query is expected to answer "2" on the first call and "1" on later calls; the
  // missing-file test expects the same pair.
  EXPECT_EQ(lookup.LookUp("", "", ""), "2");
  EXPECT_EQ(lookup.LookUp("", "", ""), "1");
  EXPECT_EQ(lookup.LookUp("", "global", "-"), "top");
  // Section and key names match regardless of case, and the blank inside "[ COMMON]" is trimmed
  // away.
  EXPECT_EQ(lookup.LookUp("common", "sectioncoding", "-"), "@d");
  // Of the two spellings of the key, the first one's value is returned.
  EXPECT_EQ(lookup.LookUp("STATION 5", "Titel", "-"), "@d - @t");
  // A value with only an opening quote loses that quote.
  EXPECT_EQ(lookup.LookUp("Station 5", "half", "-"), "open");
  // Entries under "[]" and under "[unterminated" are both found with an empty section name.
  EXPECT_EQ(lookup.LookUp("", "empty", "-"), "in empty section");
  // Only the outer pair of quotes is removed; inner quotes stay as written.
  EXPECT_EQ(lookup.LookUp("", "x", "-"), "say \"hi\"");
  EXPECT_EQ(lookup.LookUp("Station 5", "missing", "dflt"), "dflt");
  // The queries above find six distinct keys, so one more of the remaining lines is counted as an
  // entry too.
  EXPECT_EQ(lookup.entry_count(), 7u);

  // A changed file is loaded again.
  dir.Write("Kardo-LookUp.ini", "[COMMON]\r\nTitel=new\r\n");
  Touch(path, 5);
  // No reload call is made: the query itself picks up the rewritten file.
  EXPECT_EQ(lookup.LookUp("COMMON", "Titel", "-"), "new");
  // After the reload the empty query answers "1", not the "2" of a first call.
  EXPECT_EQ(lookup.LookUp("", "", ""), "1");
}

TEST(LookUpFile, KeepsTheFirstThousandEntries) {
  TempFolder dir;
  // One section with 10000 entries: k1000 is found and k1001 is not, which puts the cap right
  // after the thousandth entry.
  std::string text = "[S]\n";
  for (int i = 1; i <= 10000; ++i)
    text += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  LookUpFile lookup(dir.Write("big.ini", text));
  EXPECT_EQ(lookup.LookUp("S", "k1000", "-"), "1000");
  EXPECT_EQ(lookup.LookUp("S", "k1001", "-"), "-");
  EXPECT_EQ(lookup.entry_count(), kLookUpMaxEntries);
}

TEST(LookUpFile, BadFilesGiveDefaults) {
  TempFolder dir;
  // A missing file raises no error; every query returns its default, after the same "2" and "1"
  // answers as before.
  LookUpFile missing(dir / "none.ini");
  EXPECT_EQ(missing.LookUp("", "", ""), "2");
  EXPECT_EQ(missing.LookUp("", "", ""), "1");
  EXPECT_EQ(missing.LookUp("COMMON", "Titel", "@i"), "@i");

  // Readable entries first, then a very long line and binary bytes.
  std::string binary = "key=value\n" + std::string(200000, 'x') + "=long\n";
  for (int i = 0; i < 70000; ++i)
    binary += static_cast<char>((i * 7919) % 256);
  LookUpFile garbage(dir.Write("binary.ini", binary));
  EXPECT_EQ(garbage.LookUp("", "key", "-"), "value");
  // The 200000-character key checks that a long line is read whole rather than cut.
  EXPECT_EQ(garbage.LookUp("", std::string(200000, 'x'), "-"), "long");
  // Only the cap is checked, because the test leaves open how many of the binary lines parse as
  // entries.
  EXPECT_LE(garbage.entry_count(), kLookUpMaxEntries);
}

TEST(ChartTitles, FromDeviceSectionThenCommonThenDefault) {
  TempFolder dir;
  // The SectionCoding in COMMON is @d, so the device's name selects the [Station 5] section for
  // the titles.
  const auto path = dir.Write("Kardo-LookUp.ini",
                              "[COMMON]\r\nSectionCoding = @d\r\nSubTitel=\"@g\"\r\n"
                              "[Station 5]\r\nTitel = \"@d - @t\"\r\nfooter = left|@f|right\r\n");
  LookUpFile lookup(path);
  TitleChart chart;
  const DeviceHeader h = Station5();
  const TitleSource source{"/rec/st5.kdt", false, ""};
  // The first call sets all three titles and reports the change by returning true.
  EXPECT_TRUE(SetChartTitles(true, lookup, h, source, chart));
  // @d gives the header's name and @t its typ; @g in the sub-title gives the grp.
  EXPECT_EQ(chart.main, "Station 5 - TRQ-N");
  EXPECT_EQ(chart.sub, "North");
  // @f gives only the file name of the source path; the two '|' marks split the footer into left,
  // centre and right parts.
  EXPECT_EQ(chart.bottom, "left|st5.kdt|right");
  // Nothing changed: the titles are left alone.
  chart.main = "kept";
  EXPECT_FALSE(SetChartTitles(true, lookup, h, source, chart));
  EXPECT_EQ(chart.main, "kept");

  // A footer without "|" is centred; other devices fall back to COMMON and the default.
  dir.Write("Kardo-LookUp.ini", "[COMMON]\r\nfooter=@F\r\n");
  Touch(path, 5);
  EXPECT_TRUE(SetChartTitles(false, lookup, h, source, chart));
  // The main title falls back to the default, built as id:name (grp), and the sub-title is empty.
  EXPECT_EQ(chart.main, "5:Station 5 (North)");
  EXPECT_EQ(chart.sub, "");
  // @F gives the full path, and the footer is wrapped in '|' so that it sits in the centre.
  EXPECT_EQ(chart.bottom, "|/rec/st5.kdt|");

  LookUpFile none(dir / "missing.ini");
  // ComputeChartTitles returns the titles without needing a chart; with no file there is no footer
  // at all.
  const ChartTitles t = ComputeChartTitles(none, h, source);
  EXPECT_EQ(t.main, "5:Station 5 (North)");
  EXPECT_EQ(t.footer, "");
}

// The defaults file embeds look-up files behind "[-----<name>.<language>]" headers. The header's
// case does not matter, and the copy runs up to the next such header.
TEST(PrepareLookUpFile, CopiesTheEmbeddedFileOfTheLanguage) {
  TempFolder app;
  TempFolder ini;
  app.Write("Kardo-DefaultSettings.ini",
            ";Kardo Registry Settings Export V1.0, created x\r\n"
            "[COMMON]\r\n\r\n"
            "[-----kardo-lookup.ini.ger]\r\n"
            "\t[COMMON]  \r\n"
            "Titel = deutsch\r\n"
            "[-----Kardo-LookUp.ini.ENG]\r\n"
            "[COMMON]\r\n"
            "Titel = english\r\n");
  EXPECT_TRUE(PrepareLookUpFile(ini.path(), app.path(), false));
  // The padded "\t[COMMON]  " line comes out trimmed, and the blank line under the outer [COMMON]
  // is not part of the copy.
  EXPECT_EQ(TempFolder::Read(ini / "Kardo-LookUp.ini"), "[COMMON]\r\nTitel = deutsch\r\n");
  // An existing file is kept as it is.
  EXPECT_TRUE(PrepareLookUpFile(ini.path(), app.path(), true));
  EXPECT_EQ(TempFolder::Read(ini / "Kardo-LookUp.ini"), "[COMMON]\r\nTitel = deutsch\r\n");

  TempFolder ini2;
  // A fresh folder shows that true selects the ENG copy.
  EXPECT_TRUE(PrepareLookUpFile(ini2.path(), app.path(), true));
  EXPECT_EQ(TempFolder::Read(ini2 / "Kardo-LookUp.ini"), "[COMMON]\r\nTitel = english\r\n");
}

TEST(PrepareLookUpFile, MissingSourcesLeaveNoFile) {
  TempFolder app;
  TempFolder ini;
  // There is no defaults file at all.
  EXPECT_FALSE(PrepareLookUpFile(ini.path(), app.path(), false));
  app.Write("Kardo-DefaultSettings.ini", "[COMMON]\r\n[-----Kardo-LookUp.ini.ENG]\r\nx=1\r\n");
  // The defaults file holds no GER copy.
  EXPECT_FALSE(PrepareLookUpFile(ini.path(), app.path(), false));
  // The target folder does not exist.
  EXPECT_FALSE(PrepareLookUpFile(ini / "no-such-folder", app.path(), true));
  // None of these failures leaves a partial file behind.
  EXPECT_TRUE(std::filesystem::is_empty(ini.path()));
}

TEST(PrepareLookUpFile, ShippedDefaultsCarryBothLanguages) {
  // The macro names the folder that holds the shipped defaults.
  const std::filesystem::path data = MEVANA_DATA_DIR;
  for (const bool english : {false, true}) {
    TempFolder ini;
    ASSERT_TRUE(PrepareLookUpFile(ini.path(), data, english));
    LookUpFile lookup(ini / "Kardo-LookUp.ini");
    EXPECT_NE(lookup.LookUp("COMMON", "SectionCoding", ""), "");
    EXPECT_NE(lookup.LookUp("COMMON", "Titel", ""), "");
    // Only the look-up file itself: nothing of the next embedded file.
    EXPECT_EQ(TempFolder::Read(ini / "Kardo-LookUp.ini").find("[-----"), std::string::npos);
  }
}

}  // namespace
}  // namespace recorder
