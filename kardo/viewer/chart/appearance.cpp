/*
 * Converts chart Appearance to and from flat key/value setting entries and loads and stores them
 * per skin slot. A static Field table maps each scalar key to a member accessor with its kind and
 * allowed integer range. ToEntries walks that table, the three font prefixes and the numbered
 * subset and annotation colors into one sorted map. FromEntries matches keys case-insensitively
 * and overwrites only the members whose values parse and fit, starting from a given Appearance.
 * LoadSkin reads the slot's section from the store, or from a default settings file when the store
 * has none, and StoreSkin writes the section back in one WriteMany call.
 */
#include "kardo/viewer/chart/appearance.h"

#include <QMap>
#include <fstream>

#include "foundation/paths.h"
#include "recorder/settings_file.h"

namespace kardo::viewer::chart {
namespace {

using namespace Qt::StringLiterals;

// One table drives writing and reading, so that no key is written under one
// name and read under another.
struct Field {
  // Matched case-insensitively when read.
  const char* key;
  enum class Kind { kBool, kInt, kColor, kText } kind;
  // min and max matter only for kInt; a read value outside them is ignored. Other kinds carry 0,
  // 0.
  int min;
  int max;
  // Returns the address of one member of the given Appearance. Kind decides the cast, so it must
  // match that member's real type.
  void* (*member)(Appearance&);
};

// One instantiation per member pointer yields a plain function pointer for the table.
template <auto Member>
void* Ptr(Appearance& a) {
  return &(a.*Member);
}

const std::vector<Field>& Fields() {
  using K = Field::Kind;
  // Built once, on the first call.
  static const std::vector<Field> fields = [] {
    std::vector<Field> f{
        {"BitmapGradientMode", K::kBool, 0, 0, Ptr<&Appearance::bitmap_gradient_mode>},
        {"QuickStyle", K::kInt, 0, 1, Ptr<&Appearance::quick_style>},
        {"ViewingStyle", K::kInt, 0, 2, Ptr<&Appearance::viewing_style>},
        {"DeskBmpFilename", K::kText, 0, 0, Ptr<&Appearance::desk_bmp_filename>},
        {"DeskBmpStyle", K::kInt, 0, 1, Ptr<&Appearance::desk_bmp_style>},
        {"DeskGradientStyle", K::kInt, 0, 1, Ptr<&Appearance::desk_gradient_style>},
        {"DeskColor", K::kColor, 0, 0, Ptr<&Appearance::desk_color>},
        {"TextColor", K::kColor, 0, 0, Ptr<&Appearance::text_color>},
        {"ShadowColor", K::kColor, 0, 0, Ptr<&Appearance::shadow_color>},
        {"GraphBackColor", K::kColor, 0, 0, Ptr<&Appearance::graph_back_color>},
        {"GraphForeColor", K::kColor, 0, 0, Ptr<&Appearance::graph_fore_color>},
        {"GraphGradientStyle", K::kInt, 0, 1, Ptr<&Appearance::graph_gradient_style>},
        {"DataShadows", K::kBool, 0, 0, Ptr<&Appearance::data_shadows>},
        {"BorderTypes", K::kInt, 0, 2, Ptr<&Appearance::border_types>},
        {"PlottingMethod", K::kInt, 0, 3, Ptr<&Appearance::plotting_method>},
        {"GridLineControl", K::kInt, 0, 3, Ptr<&Appearance::grid_line_control>},
        {"GridStyle", K::kInt, 0, 2, Ptr<&Appearance::grid_style>},
        {"ShowLegend", K::kBool, 0, 0, Ptr<&Appearance::show_legend>},
        {"LegendLocation", K::kInt, 0, 3, Ptr<&Appearance::legend_location>},
        {"LegendStyle", K::kInt, 0, 1, Ptr<&Appearance::legend_style>},
        {"FontSize", K::kInt, 0, 2, Ptr<&Appearance::font_size>},
        {"FixedFonts", K::kBool, 0, 0, Ptr<&Appearance::fixed_fonts>},
    };
    return f;
  }();
  return fields;
}

struct FontField {
  const char* prefix;
  FontChoice Appearance::*member;
};
// Each prefix yields four keys, Font, Bold, Italic and Underline, for example "MainTitleBold".
constexpr FontField kFonts[] = {{"MainTitle", &Appearance::main_title},
                                {"SubTitle", &Appearance::sub_title},
                                {"Label", &Appearance::label}};

QString ColorText(const QColor& c) {
  // #RRGGBB in upper case, for example "#FF8000"; alpha is dropped.
  return c.name(QColor::HexRgb).toUpper();
}

}  // namespace

SettingEntries ToEntries(const Appearance& appearance) {
  // A copy, because the accessors take a non-const Appearance.
  Appearance a = appearance;  // the table hands out mutable members
  // QMap sorts by key, so the entries come out in key order, not in table order.
  QMap<QString, QString> map;
  for (const Field& f : Fields()) {
    void* p = f.member(a);
    QString value;
    switch (f.kind) {
      case Field::Kind::kBool:
        value = foundation::BoolText(*static_cast<bool*>(p));
        break;
      case Field::Kind::kInt:
        value = QString::number(*static_cast<int*>(p));
        break;
      case Field::Kind::kColor:
        value = ColorText(*static_cast<QColor*>(p));
        break;
      case Field::Kind::kText:
        value = *static_cast<QString*>(p);
        break;
    }
    map.insert(QString::fromLatin1(f.key), value);
  }
  for (const FontField& f : kFonts) {
    const FontChoice& font = a.*f.member;
    const QString prefix = QString::fromLatin1(f.prefix);
    map.insert(prefix + u"Font"_s, font.family);
    map.insert(prefix + u"Bold"_s, foundation::BoolText(font.bold));
    map.insert(prefix + u"Italic"_s, foundation::BoolText(font.italic));
    map.insert(prefix + u"Underline"_s, foundation::BoolText(font.underline));
  }
  for (int i = 0; i < kSubsetCount; ++i) {
    map.insert(u"SubsetColor"_s + QString::number(i), ColorText(a.subset_colors[i]));
  }
  for (int i = 0; i < kAnnoColorCount; ++i) {
    map.insert(u"AnnoColor"_s + QString::number(i), ColorText(a.anno_colors[i]));
  }
  SettingEntries entries;
  for (auto it = map.cbegin(); it != map.cend(); ++it)
    entries.append({it.key(), it.value()});
  return entries;
}

Appearance FromEntries(const SettingEntries& entries, Appearance a) {
  for (const auto& [key, raw] : entries) {
    // Values are trimmed, so text fields are stored trimmed too.
    const QString value = raw.trimmed();
    const auto color = [&](QColor& target) {
      const QColor c = QColor::fromString(value);
      // An unparsable color keeps the previous one.
      if (c.isValid()) target = c;
    };
    bool known = false;
    for (const Field& f : Fields()) {
      if (key.compare(QLatin1StringView(f.key), Qt::CaseInsensitive) != 0) continue;
      known = true;
      void* p = f.member(a);
      switch (f.kind) {
        case Field::Kind::kBool:
          *static_cast<bool*>(p) = foundation::TextIsTrue(value);
          break;
        case Field::Kind::kInt: {
          bool ok = false;
          const int v = value.toInt(&ok);
          // Out of range is ignored: "QuickStyle" = "2", with max 1, leaves the old value.
          if (ok && v >= f.min && v <= f.max) *static_cast<int*>(p) = v;
          break;
        }
        case Field::Kind::kColor:
          color(*static_cast<QColor*>(p));
          break;
        case Field::Kind::kText:
          *static_cast<QString*>(p) = value;
          break;
      }
    }
    // A table key needs no font or color search.
    if (known) continue;
    for (const FontField& f : kFonts) {
      const QString prefix = QString::fromLatin1(f.prefix);
      // The prefix is matched case-insensitively, and the rest names the part: "labelitalic" gives
      // "italic".
      if (!key.startsWith(prefix, Qt::CaseInsensitive)) continue;
      const QString part = key.mid(prefix.size());
      FontChoice& font = a.*f.member;
      // An empty family keeps the previous one.
      if (part.compare(u"Font"_s, Qt::CaseInsensitive) == 0 && !value.isEmpty())
        font.family = value;
      if (part.compare(u"Bold"_s, Qt::CaseInsensitive) == 0)
        font.bold = foundation::TextIsTrue(value);
      if (part.compare(u"Italic"_s, Qt::CaseInsensitive) == 0) {
        font.italic = foundation::TextIsTrue(value);
      }
      if (part.compare(u"Underline"_s, Qt::CaseInsensitive) == 0) {
        font.underline = foundation::TextIsTrue(value);
      }
    }
    for (int i = 0; i < kSubsetCount; ++i) {
      if (key.compare(u"SubsetColor"_s + QString::number(i), Qt::CaseInsensitive) == 0) {
        color(a.subset_colors[i]);
      }
    }
    for (int i = 0; i < kAnnoColorCount; ++i) {
      if (key.compare(u"AnnoColor"_s + QString::number(i), Qt::CaseInsensitive) == 0) {
        color(a.anno_colors[i]);
      }
    }
  }
  return a;
}

QString SkinSection(int slot) {
  // The slot is clamped to 0..9: 12 gives "Settings9" and -1 gives "Settings0".
  return u"Settings"_s + QString::number(std::clamp(slot, 0, 9));
}

Appearance LoadSkin(const foundation::SettingsStore& store, int slot,
                    const QString& default_settings_file) {
  const QString section = SkinSection(slot);
  SettingEntries entries = store.Entries(QString::fromLatin1(foundation::kAppKardo), section);
  // The default file is read only when the store has no entry at all for this section.
  if (entries.isEmpty() && !default_settings_file.isEmpty()) {
    std::ifstream in(foundation::ToFsPath(default_settings_file), std::ios::binary);
    if (in) {
      // Only settings of this section are taken, compared case-insensitively.
      for (const recorder::ImportedSetting& s : recorder::ReadSettingsImport(in).settings) {
        if (QString::fromLatin1(s.section).compare(section, Qt::CaseInsensitive) == 0) {
          entries.append({QString::fromLatin1(s.key), QString::fromLatin1(s.value)});
        }
      }
    }
  }
  return FromEntries(entries);
}

bool StoreSkin(foundation::SettingsStore& store, int slot, const Appearance& appearance) {
  QList<foundation::SettingsStore::Setting> settings;
  const QString section = SkinSection(slot);
  for (const auto& [key, value] : ToEntries(appearance))
    settings.append({section, key, value});
  // Returns whatever WriteMany reports.
  return store.WriteMany(QString::fromLatin1(foundation::kAppKardo), settings);
}

}  // namespace kardo::viewer::chart
