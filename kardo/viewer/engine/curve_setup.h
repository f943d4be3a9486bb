#pragma once
// The curve choice of the setup dialog: which channel each of the four curve
// slots shows and whether it is drawn. The choices are the quantity lists
// of the curve table (curve naming), which the drawing built for the file's
// device kind.

#include <cstdint>
#include <string>
#include <vector>

#include "recorder/curve_naming.h"

namespace kardo::viewer::engine {

struct SlotChoice {
  std::int16_t quantity = -1;  // index into the slot's quantity list; -1 = none
  std::string name;            // Latin-1
};

// FillCombo: the channels slot `slot` (1..4) may show, in list order. A slot
// without any offers one entry "Kurve n" / "Curve n" (quantity -1).
std::vector<SlotChoice> SlotChoices(const recorder::CurveTable& table, int slot, bool english);

// ApplyCombo for one slot: the channel chosen and whether the curve is
// drawn. A quantity the slot does not offer leaves the channel as it was;
// a slot without a channel stays off.
void ApplySlotChoice(recorder::CurveTable& table, int slot, std::int16_t quantity, bool enabled);

}  // namespace kardo::viewer::engine
