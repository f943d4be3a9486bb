/*
 * Turns a device header into the quantity lists, default choices and display names of the four
 * curve slots, and builds chart titles from look-up templates. CountEnabledSlots calls
 * BuildQuantityList for each slot. That fills the list by device kind, resets the choice when
 * asked, and writes the enabled flag and quantity index back into the header, where value decoding
 * reads them. SetSubsetLabels and SetChartTitles then pass the results to a ChartTextSink.
 */
#include "recorder/curve_naming.h"

namespace recorder {
namespace {

// Name and unit of an analog channel by its channel kind code; no name for
// codes without a meaning.
struct ChannelKindName {
  std::string_view name;
  std::string_view unit;
};
// Indexed by the analog channel kind code; entry 0 and codes outside the array give "-" in
// FillAnalogList instead of a label.
constexpr std::array<ChannelKindName, 9> kChannelKinds = {{
    {"", ""},
    {"Uen", "V"},
    {"PhaseUen", "\xB0"},
    {"I1", "A"},
    {"PhaseI1", "\xB0"},
    {"I2", "A"},
    {"PhaseI2", "\xB0"},
    {"Ipos", "A"},
    {"U2", "V"},
}};

void FillRegulatorList(CurveSlot& slot, const DeviceHeader& h, bool english) {
  // Entries 0 to 3 are the device's own channel names and units; entries 4 to 8 match the
  // regulator quantities 4 to 8 of curve_value.cpp (tap position, S, P, Q, cos(phi)).
  for (std::size_t i = 0; i < 4; ++i)
    slot.quantities[i] = ChannelLabel(h.cna[i], h.cun[i]);
  // Each group needs the previous one as well: cfu {1, 2, 0} gives tap position and S but no P, Q
  // or cos(phi).
  const bool tap = h.cfu[0] == 1;
  const bool apparent = tap && h.cfu[1] == 2;
  const bool power = apparent && h.cfu[2] == 3;
  if (tap) slot.quantities[4] = english ? "TapPos" : "Stufe";
  if (apparent) slot.quantities[5] = "S [VA]";
  if (power) {
    slot.quantities[6] = "P [W]";
    slot.quantities[7] = "Q [VAr]";
    slot.quantities[8] = "cos(phi)";
  }
}

void FillAnalogList(CurveSlot& slot, const DeviceHeader& h) {
  for (std::size_t i = 0; i < 4; ++i) {
    const int code = h.kan[i];
    const bool named = code >= 1 && code < static_cast<int>(kChannelKinds.size());
    slot.quantities[i] = named ? ChannelLabel(kChannelKinds[static_cast<std::size_t>(code)].name,
                                              kChannelKinds[static_cast<std::size_t>(code)].unit)
                               : "-";
  }
}

// Slot n defaults to quantity n - 1. For the regulator family only slots 1 to 3 start enabled; for
// kinds other than regulator and analog only slot 1 starts enabled, with its "U [V]" entry.
void SetDefaultChoice(CurveSlot& slot, int slot_number, std::int16_t kind) {
  slot.enabled = false;
  slot.quantity = -1;
  const auto index = static_cast<std::int16_t>(slot_number - 1);
  if (kind == kKindRegulator) {
    slot.quantity = index;
    slot.enabled = slot_number <= 3;
  } else if (kind == kKindAnalog) {
    slot.quantity = index;
    slot.enabled = !slot.quantities[static_cast<std::size_t>(index)].empty();
  } else if (slot_number == 1) {
    slot.quantity = 0;
    slot.enabled = true;
  }
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  // Searching resumes after the inserted text, so a replacement is never scanned again: "@@@@"
  // becomes "@@", not "@".
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string FileNameOf(const std::string& path) {
  // Cuts after the last "/" or "\\"; without one, after a drive colon, so "C:data.rec" gives
  // "data.rec".
  const std::size_t slash = path.find_last_of("/\\");
  if (slash != std::string::npos) return path.substr(slash + 1);
  const std::size_t colon = path.rfind(':');
  return colon == std::string::npos ? path : path.substr(colon + 1);
}

}  // namespace

std::string ChannelLabel(std::string_view name, std::string_view unit) {
  std::string label(name);
  label += " [";
  label += unit;
  label += ']';
  return label;
}

std::string BuildQuantityList(CurveTable& table, int slot, bool rebuild, DeviceHeader& header,
                              bool english) {
  // Slot numbers outside 1..4 return an empty name and change neither the table nor the header.
  if (slot < 1 || slot > kCurveSlotCount) return {};
  const auto index = static_cast<std::size_t>(slot - 1);
  CurveSlot& s = table.slots[index];
  s.quantities = {};
  if (header.kind == kKindRegulator) {
    FillRegulatorList(s, header, english);
  } else if (header.kind == kKindAnalog) {
    FillAnalogList(s, header);
  } else if (slot == 1) {
    s.quantities[0] = "U [V]";
  }

  // Without rebuild the previous choice stays; an out-of-range quantity then keeps the old display
  // name rather than clearing it.
  if (rebuild) SetDefaultChoice(s, slot, header.kind);
  if (s.quantity >= 0 && s.quantity < kQuantityListSize) {
    s.display_name = s.quantities[static_cast<std::size_t>(s.quantity)];
  } else if (rebuild) {
    s.display_name.clear();
  }
  // CurveValue and AnalogCurveValue read the choice from these header fields.
  header.slot_enabled[index] = s.enabled;
  header.slot_quantity[index] = s.quantity;
  return s.display_name;
}

int CountEnabledSlots(CurveTable& table, DeviceHeader& header, bool english) {
  // A fresh table has kind -1, so the first call always rebuilds with defaults.
  const bool rebuild = table.kind != header.kind;
  table.kind = header.kind;
  int enabled = 0;
  for (int slot = 1; slot <= kCurveSlotCount; ++slot) {
    BuildQuantityList(table, slot, rebuild, header, english);
    if (table.slots[static_cast<std::size_t>(slot - 1)].enabled) ++enabled;
  }
  return enabled;
}

void SetSubsetLabels(const CurveTable& table, ChartTextSink& chart) {
  // Enabled slots are packed into consecutive subsets: with slots 1 and 3 enabled they become
  // subsets 0 and 1, and subsets 2 and 3 get empty labels.
  int subset = 0;
  for (const CurveSlot& s : table.slots) {
    if (s.enabled) chart.SetSubsetLabel(subset++, s.display_name);
  }
  while (subset < kCurveSlotCount)
    chart.SetSubsetLabel(subset++, std::string());
}

std::string ExpandTitle(std::string_view title_template, const DeviceHeader& header,
                        const TitleSource& source) {
  std::string text(title_template);
  ReplaceAll(text, "@i", header.id);
  ReplaceAll(text, "@d", header.name);
  ReplaceAll(text, "@g", header.grp);
  ReplaceAll(text, "@t", header.typ);
  ReplaceAll(text, "@f", source.online ? std::string("Online") : FileNameOf(source.file));
  std::string full = source.file;
  if (source.online) {
    full = source.connection_name.empty() ? "Online" : source.connection_name + ": Online";
  }
  ReplaceAll(text, "@F", full);
  ReplaceAll(text, "@@", "@");
  return text;
}

ChartTitles ComputeChartTitles(LookUpFile& lookup, const DeviceHeader& header,
                               const TitleSource& source) {
  const std::string section = ExpandTitle(
      lookup.LookUp("COMMON", "SectionCoding", header.id + ":" + header.name), header, source);
  const auto title = [&](std::string_view key, std::string_view fallback) {
    // Three levels: the key in the device's section, else the same key in COMMON, else the
    // built-in default; the chosen template is then expanded.
    return ExpandTitle(lookup.LookUp(section, key, lookup.LookUp("COMMON", key, fallback)), header,
                       source);
  };
  ChartTitles titles;
  titles.main = title("Titel", "@i:@d (@g)");
  titles.sub = title("SubTitel", "");
  titles.footer = title("footer", "");
  // A footer without '|' is wrapped as "|text|" so SetBottomTitle puts it in the centre.
  if (!titles.footer.empty() && titles.footer.find('|') == std::string::npos) {
    titles.footer = "|" + titles.footer + "|";
  }
  return titles;
}

bool SetChartTitles(bool only_if_reloaded, LookUpFile& lookup, const DeviceHeader& header,
                    const TitleSource& source, ChartTextSink& chart) {
  // Any answer to the empty look-up other than "2" leaves the chart as it is.
  if (only_if_reloaded && lookup.LookUp("", "", "") != "2") return false;
  const ChartTitles titles = ComputeChartTitles(lookup, header, source);
  chart.SetMainTitle(titles.main);
  chart.SetSubTitle(titles.sub);
  chart.SetBottomTitle(titles.footer);
  return true;
}

}  // namespace recorder
