#pragma once
// What the four curve slots of a chart or an export show: the quantities a
// device kind can deliver, with display names and units, the default choice
// per slot, and the chart titles built from templates of the look-up file.
//
// Names are 8-bit Latin-1 text like the device header they come from.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "recorder/device_header.h"
#include "recorder/lookup_file.h"

namespace recorder {

inline constexpr int kCurveSlotCount = 4;
inline constexpr int kQuantityListSize = 16;

// Settings of one curve slot.
struct CurveSlot {
  std::string display_name;  // name of the chosen quantity, e.g. "U [V]"
  bool enabled = false;
  std::int16_t quantity = -1;  // index into `quantities`, -1 = none chosen
  std::array<std::string, kQuantityListSize> quantities;  // empty = not available
};

// The four curve slots and the device kind their lists were built for.
struct CurveTable {
  std::int16_t kind = -1;  // -1: never set up
  std::array<CurveSlot, kCurveSlotCount> slots;
};

// Display name of a channel: name, " [", unit, "]" (also with an empty unit).
std::string ChannelLabel(std::string_view name, std::string_view unit);

// Fills the quantity list of `slot` (1..4) for header.kind; with `rebuild`
// sets the slot's default choice, else refreshes its display name from the
// chosen entry. Copies the slot's choice into header.slot_enabled and
// header.slot_quantity. `english` picks the language of the tap-position
// name. Returns the display name.
std::string BuildQuantityList(CurveTable& table, int slot, bool rebuild, DeviceHeader& header,
                              bool english);

// Builds all four slots (rebuilding them with default choices when the
// table was set up for another device kind) and returns how many are enabled.
int CountEnabledSlots(CurveTable& table, DeviceHeader& header, bool english);

// The chart side of curve naming, implemented by the viewer's chart. Texts
// are Latin-1.
class ChartTextSink {
 public:
  virtual ~ChartTextSink() = default;
  virtual void SetSubsetLabel(int subset, const std::string& label) = 0;  // subset 0..3
  virtual void SetMainTitle(const std::string& title) = 0;
  virtual void SetSubTitle(const std::string& title) = 0;
  // First bottom title in the form "left|centre|right"; empty clears it.
  virtual void SetBottomTitle(const std::string& title) = 0;
};

// Display names of the enabled slots in slot order as subset labels, then
// empty labels for the rest of the four.
void SetSubsetLabels(const CurveTable& table, ChartTextSink& chart);

// Where the chart's data comes from, for the "@f" and "@F" placeholders.
struct TitleSource {
  std::string file;  // full path of the data file
  bool online = false;
  std::string connection_name;  // online only; may be empty
};

// Expands the placeholders of a title template, each everywhere and in this
// order: @i id, @d name, @g group, @t type, @f file name without folder, @F
// full path, @@ one "@". Case-sensitive.
std::string ExpandTitle(std::string_view title_template, const DeviceHeader& header,
                        const TitleSource& source);

struct ChartTitles {
  std::string main;
  std::string sub;
  std::string footer;  // ready for SetBottomTitle
};

// Titles from the look-up file: the device's section (the expansion of
// COMMON.SectionCoding, default "<id>:<name>") gives "Titel", "SubTitel" and
// "footer", each falling back to the same key of COMMON.
ChartTitles ComputeChartTitles(LookUpFile& lookup, const DeviceHeader& header,
                               const TitleSource& source);

// Sets the chart's titles. With `only_if_reloaded` nothing happens unless the
// look-up file was (re)loaded by this call. Returns whether titles were set.
bool SetChartTitles(bool only_if_reloaded, LookUpFile& lookup, const DeviceHeader& header,
                    const TitleSource& source, ChartTextSink& chart);

}  // namespace recorder
