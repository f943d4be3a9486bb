#include "kardo/viewer/engine/curve_setup.h"

#include <gtest/gtest.h>

namespace kardo::viewer::engine {
namespace {

recorder::CurveTable TableFor(const char* header_line) {
  recorder::DeviceHeader header;
  header.header_line = header_line;
  recorder::ParseDeviceHeader(header, true);
  recorder::CurveTable table;
  recorder::CountEnabledSlots(table, header, true);
  return table;
}

TEST(CurveSetup, ChoicesAndTheirApplication) {
  recorder::CurveTable table = TableFor("id=1;typ=TRQ-N;name=A");
  const std::vector<SlotChoice> choices = SlotChoices(table, 2, true);
  ASSERT_FALSE(choices.empty());
  EXPECT_EQ(choices.front().name, table.slots[1].quantities[0]);
  for (const SlotChoice& c : choices)
    EXPECT_FALSE(c.name.empty());

  // Slot 2 shows the first choice; slot 1 is switched off.
  ApplySlotChoice(table, 2, choices.front().quantity, true);
  ApplySlotChoice(table, 1, table.slots[0].quantity, false);
  EXPECT_EQ(table.slots[1].quantity, choices.front().quantity);
  EXPECT_EQ(table.slots[1].display_name, choices.front().name);
  EXPECT_TRUE(table.slots[1].enabled);
  EXPECT_FALSE(table.slots[0].enabled);
  // A channel the slot does not offer changes nothing but the switch.
  ApplySlotChoice(table, 2, 15, true);
  EXPECT_EQ(table.slots[1].quantity, choices.front().quantity);

  // No file: the slots offer nothing but their number, and stay off.
  recorder::CurveTable empty;
  const std::vector<SlotChoice> none = SlotChoices(empty, 3, false);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none.front().name, "Kurve 3");
  ApplySlotChoice(empty, 3, none.front().quantity, true);
  EXPECT_FALSE(empty.slots[2].enabled);
}

}  // namespace
}  // namespace kardo::viewer::engine
