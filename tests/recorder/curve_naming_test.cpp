/*
 * Tests turning a device header line into curve slot names and labels. ParseDeviceHeader reads a
 * "key=value;" line into a DeviceHeader. CountEnabledSlots then fills a four-slot CurveTable with
 * quantity lists and display names for the device kind and language, writes the slot choices back
 * into the header and returns how many slots are enabled. SetSubsetLabels passes the names of
 * enabled slots to a ChartTextSink, and ExpandTitle fills the @ placeholders of a title from the
 * header and the file.
 */
#include "recorder/curve_naming.h"

#include <gtest/gtest.h>

#include <vector>

namespace recorder {
namespace {

// Builds a header from one line; english selects the English quantity names.
DeviceHeader Header(const std::string& line, bool english = false) {
  DeviceHeader h;
  h.header_line = line;
  ParseDeviceHeader(h, english);
  return h;
}

// Sink that records what the chart is given; labels start as "x" so a subset never set shows up,
// and at() throws for a subset outside 0 to 3.
class RecordingChart : public ChartTextSink {
 public:
  void SetSubsetLabel(int subset, const std::string& label) override {
    labels.at(static_cast<std::size_t>(subset)) = label;
  }
  void SetMainTitle(const std::string& t) override { main = t; }
  void SetSubTitle(const std::string& t) override { sub = t; }
  void SetBottomTitle(const std::string& t) override { bottom = t; }
  std::array<std::string, 4> labels{"x", "x", "x", "x"};
  std::string main, sub, bottom;
};

// Counts the non-empty names in a slot's quantity list.
int ListLength(const CurveSlot& slot) {
  int n = 0;
  for (const auto& q : slot.quantities)
    n += q.empty() ? 0 : 1;
  return n;
}

TEST(CurveNaming, RegulatorQuantitiesFollowChannelFunctions) {
  CurveTable table;
  DeviceHeader h = Header("id=1;typ=TRQ-N;cfu1=1;cfu2=2;cfu3=0;cfu4=0");
  // With cfu1=1, cfu2=2 and cfu3 and cfu4 at 0, three slots are enabled and slot 0 offers six
  // quantities.
  EXPECT_EQ(CountEnabledSlots(table, h, false), 3);
  const CurveSlot& s = table.slots[0];
  EXPECT_EQ(ListLength(s), 6);
  EXPECT_EQ(s.quantities[0], "U [V]");
  EXPECT_EQ(s.quantities[2], "PHI [\xB0]");
  EXPECT_EQ(s.quantities[3], "Sollwert [V]");
  EXPECT_EQ(s.quantities[4], "Stufe");
  EXPECT_EQ(s.quantities[5], "S [VA]");

  // With cfu1=0 and English names, slot 3 lists four quantities, the fourth being the English
  // setpoint.
  DeviceHeader none = Header("id=1;typ=TRQ-N;cfu1=0;cfu2=2;cfu3=3", true);
  CurveTable t2;
  CountEnabledSlots(t2, none, true);
  EXPECT_EQ(ListLength(t2.slots[3]), 4);
  EXPECT_EQ(t2.slots[3].quantities[3], "Setpoint [V]");

  // With no cfu entries at all, the list is longest at nine quantities.
  DeviceHeader all = Header("id=1;typ=TRQ-N", true);
  CurveTable t3;
  CountEnabledSlots(t3, all, true);
  EXPECT_EQ(ListLength(t3.slots[1]), 9);
  EXPECT_EQ(t3.slots[1].quantities[4], "TapPos");
  EXPECT_EQ(t3.slots[1].quantities[8], "cos(phi)");

  // A channel with an empty unit still gets its brackets.
  DeviceHeader bare = Header("id=1;typ=TRQ-N;cna2=Load;cun2=");
  CurveTable t4;
  CountEnabledSlots(t4, bare, false);
  // cna2 names channel 2 and cun2 gives its unit, here empty.
  EXPECT_EQ(t4.slots[1].display_name, "Load []");
}

TEST(CurveNaming, DefaultChoicesPerKind) {
  CurveTable table;
  DeviceHeader reg = Header("id=1;typ=TRQ-NB");
  // For TRQ-NB the quantities are 0 to 3 in slot order, with the first three slots on and slot 3
  // off but still named.
  EXPECT_EQ(CountEnabledSlots(table, reg, false), 3);
  EXPECT_EQ(reg.slot_quantity, (std::array<std::int16_t, 4>{0, 1, 2, 3}));
  EXPECT_EQ(reg.slot_enabled, (std::array<bool, 4>{true, true, true, false}));
  EXPECT_EQ(table.slots[3].display_name, "Sollwert [V]");

  // Analog channels: unnamed codes are listed as "-" and still count as present.
  DeviceHeader ana = Header("id=2;typ=TRQ-NK;kan1=1;kan2=3;kan3=0;kan4=9");
  // The same table is reused and becomes analog. kan codes pick each slot's quantity: 1 and 3 give
  // Uen and I1, while 0 and 9 show "-" yet count, so all four slots are enabled.
  EXPECT_EQ(CountEnabledSlots(table, ana, false), 4);
  EXPECT_EQ(table.kind, kKindAnalog);
  EXPECT_EQ(table.slots[0].display_name, "Uen [V]");
  EXPECT_EQ(table.slots[1].display_name, "I1 [A]");
  EXPECT_EQ(table.slots[2].display_name, "-");
  EXPECT_EQ(table.slots[3].display_name, "-");
  EXPECT_EQ(ana.slot_quantity, (std::array<std::int16_t, 4>{0, 1, 2, 3}));

  DeviceHeader other = Header("id=3;typ=XYZ");
  // An unknown type enables only slot 0, with U [V]; the other slots get no quantities and an
  // empty name.
  EXPECT_EQ(CountEnabledSlots(table, other, false), 1);
  EXPECT_EQ(table.slots[0].display_name, "U [V]");
  EXPECT_EQ(ListLength(table.slots[1]), 0);
  EXPECT_EQ(table.slots[1].display_name, "");
  EXPECT_EQ(other.slot_enabled, (std::array<bool, 4>{true, false, false, false}));
}

TEST(CurveNaming, ChoicesSurviveFilesOfTheSameKind) {
  CurveTable table;
  DeviceHeader a = Header("id=1;typ=TRQ-N");
  CountEnabledSlots(table, a, false);
  // Choices made on a TRQ-N table: slot 3 is switched on with quantity 6 and slot 0 switched off.
  table.slots[3].enabled = true;
  table.slots[3].quantity = 6;  // P [W]
  table.slots[0].enabled = false;

  // Same kind, other channel names: the choice stays, the name follows the file.
  DeviceHeader b = Header("id=2;typ=PWM-N;cna1=Ua;cun1=kV");
  // PWM-N is treated as the same kind here, so the choices stay and are written back into b, while
  // slot 0 takes its name and unit from cna1 and cun1.
  EXPECT_EQ(CountEnabledSlots(table, b, true), 3);
  EXPECT_EQ(table.slots[3].display_name, "P [W]");
  EXPECT_EQ(table.slots[0].display_name, "Ua [kV]");
  EXPECT_EQ(b.slot_quantity[3], 6);
  EXPECT_FALSE(b.slot_enabled[0]);

  // Another kind resets every slot to its default.
  DeviceHeader c = Header("id=3;typ=TRQ-NKB;kan1=8");
  // TRQ-NKB is another kind, so every slot returns to its default, and kan1=8 names slot 0 "U2
  // [V]".
  CountEnabledSlots(table, c, false);
  EXPECT_EQ(table.slots[0].display_name, "U2 [V]");
  EXPECT_TRUE(table.slots[0].enabled);
  EXPECT_EQ(table.slots[3].quantity, 3);

  // For this header both slot 0 and slot 5, beyond the four slots, give an empty list.
  EXPECT_EQ(BuildQuantityList(table, 0, true, c, false), "");
  EXPECT_EQ(BuildQuantityList(table, 5, true, c, false), "");
}

TEST(CurveNaming, SubsetLabelsSkipDisabledSlots) {
  CurveTable table;
  DeviceHeader h = Header("id=1;typ=TRQ-N");
  CountEnabledSlots(table, h, false);
  // With slot 1 off and slot 3 on, the enabled names fill subsets 0 to 2 in order, and the last
  // subset gets an empty label.
  table.slots[1].enabled = false;
  table.slots[3].enabled = true;
  RecordingChart chart;
  SetSubsetLabels(table, chart);
  EXPECT_EQ(chart.labels, (std::array<std::string, 4>{"U [V]", "PHI [\xB0]", "Sollwert [V]", ""}));
}

TEST(CurveNaming, ExpandTitlePlaceholdersInOrder) {
  DeviceHeader h = Header("id=7;typ=TRQ-N;name=Station 5;grp=North");
  TitleSource file{"/data/rec/st5.kdt", false, ""};
  // @i gives the id, @d the name, @g grp, @t the type, @f the file name and @F the full path.
  EXPECT_EQ(ExpandTitle("@i:@d (@g) @t @f @F", h, file),
            "7:Station 5 (North) TRQ-N st5.kdt /data/rec/st5.kdt");
  // "@i" is replaced before "@@", so "@@i" gives "@" and the id.
  EXPECT_EQ(ExpandTitle("@@i", h, file), "@7");
  EXPECT_EQ(ExpandTitle("a@@b", h, file), "a@b");
  // Placeholders are case sensitive, so the upper-case forms stay as written.
  EXPECT_EQ(ExpandTitle("@I @D", h, file), "@I @D");
  // The file name is also cut after the last backslash or after a drive colon, not only after a
  // slash.
  EXPECT_EQ(ExpandTitle("@f", h, {"C:\\rec\\a.kdt", false, ""}), "a.kdt");
  EXPECT_EQ(ExpandTitle("@f", h, {"C:a.kdt", false, ""}), "a.kdt");
  // For an online source @f reads "Online", and @F puts the given line name before ": Online", or
  // gives just "Online" when the name is empty.
  EXPECT_EQ(ExpandTitle("@f|@F", h, {"/x/y.kdt", true, "Line 4"}), "Online|Line 4: Online");
  EXPECT_EQ(ExpandTitle("@F", h, {"/x/y.kdt", true, ""}), "Online");
  // A value that contains its own placeholder is not expanded again.
  DeviceHeader odd = Header("id=@i@i;typ=TRQ-N");
  // The id "@i@i" is inserted once and not scanned again.
  EXPECT_EQ(ExpandTitle("@i", odd, file), "@i@i");
}

}  // namespace
}  // namespace recorder
