/*
 * Lists the named channels a curve slot offers and writes a chosen one back into the curve table.
 * Each choice keeps its index in the slot's quantity list, so the same index can be handed back to
 * ApplySlotChoice. Slot numbers outside 1..kCurveSlotCount give no choices and change nothing.
 */
#include "kardo/viewer/engine/curve_setup.h"

namespace kardo::viewer::engine {

std::vector<SlotChoice> SlotChoices(const recorder::CurveTable& table, int slot, bool english) {
  std::vector<SlotChoice> choices;
  if (slot < 1 || slot > recorder::kCurveSlotCount) return choices;
  const recorder::CurveSlot& s = table.slots[static_cast<std::size_t>(slot - 1)];
  for (std::size_t q = 0; q < s.quantities.size(); ++q) {
    // Empty names are skipped, but the kept entries keep their list index, so quantities need not
    // be consecutive.
    if (!s.quantities[q].empty())
      choices.push_back({static_cast<std::int16_t>(q), s.quantities[q]});
  }
  if (choices.empty()) {
    choices.push_back({-1, (english ? "Curve " : "Kurve ") + std::to_string(slot)});
  }
  return choices;
}

void ApplySlotChoice(recorder::CurveTable& table, int slot, std::int16_t quantity, bool enabled) {
  if (slot < 1 || slot > recorder::kCurveSlotCount) return;
  recorder::CurveSlot& s = table.slots[static_cast<std::size_t>(slot - 1)];
  if (quantity >= 0 && quantity < recorder::kQuantityListSize &&
      !s.quantities[static_cast<std::size_t>(quantity)].empty()) {
    s.quantity = quantity;
    s.display_name = s.quantities[static_cast<std::size_t>(quantity)];
  }
  // A slot without a channel draws nothing.
  s.enabled = enabled && s.quantity >= 0;
}

}  // namespace kardo::viewer::engine
