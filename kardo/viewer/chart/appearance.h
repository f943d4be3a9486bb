#pragma once
// How the chart looks: colours, styles, grid, legend and fonts. These are the
// skin settings: stored under their key names in a skin section of the
// settings store ("Settings0".."Settings9") and in settings export files.

#include <QColor>
#include <QList>
#include <QString>
#include <array>
#include <utility>

#include "foundation/settings_store.h"

namespace kardo::viewer::chart {

inline constexpr int kSubsetCount = 4;
// Colour-table entries: 0 set-point line, 1 tolerance lines, 2 tap-position
// symbols, 3 tap-position texts, 4 measure bars.
inline constexpr int kAnnoColorCount = 5;
inline constexpr int kSetPointColor = 0;
inline constexpr int kToleranceColor = 1;
inline constexpr int kTapSymbolColor = 2;
inline constexpr int kTapTextColor = 3;
inline constexpr int kMeasureBarColor = 4;

// Per-subset drawing method; the appearance's PlottingMethod is the default.
enum class PlotMethod { kLine = 0, kPoints, kLinePoints, kSteps };

struct FontChoice {
  QString family = QStringLiteral("Arial");
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool operator==(const FontChoice&) const = default;
};

struct Appearance {
  bool bitmap_gradient_mode = false;  // draw the desk picture
  int quick_style = 0;                // 0 flat, 1 framed panels
  int viewing_style = 0;              // 0 colour, 1 monochrome, 2 monochrome with symbols
  QString desk_bmp_filename;          // picture behind the chart
  int desk_bmp_style = 0;             // 0 stretched, 1 tiled
  int desk_gradient_style = 0;        // 0 plain, 1 vertical gradient
  QColor desk_color{0xF0, 0xF0, 0xF0};
  QColor text_color{Qt::black};
  QColor shadow_color{0x80, 0x80, 0x80};
  QColor graph_back_color{Qt::white};
  QColor graph_fore_color{Qt::black};  // axes, ticks and grid
  int graph_gradient_style = 0;        // 0 plain, 1 vertical gradient
  bool data_shadows = false;
  int border_types = 1;       // 0 none, 1 frame around the plotting area, 2 frame with shadow
  int plotting_method = 0;    // a PlotMethod
  int grid_line_control = 0;  // 0 both, 1 Y only, 2 X only, 3 none
  int grid_style = 1;         // 0 solid, 1 dotted, 2 dashed
  bool show_legend = true;
  int legend_location = 0;   // 0 top, 1 bottom, 2 left, 3 right
  int legend_style = 0;      // 0 in one row, 1 one entry per row
  int font_size = 1;         // 0 small, 1 medium, 2 large
  bool fixed_fonts = false;  // false: fonts grow with the picture size on export
  FontChoice main_title{QStringLiteral("Arial"), true, false, false};
  FontChoice sub_title;
  FontChoice label;
  std::array<QColor, kSubsetCount> subset_colors{QColor(0x00, 0x00, 0xC0), QColor(0xC0, 0x00, 0x00),
                                                 QColor(0x00, 0x80, 0x00),
                                                 QColor(0x80, 0x80, 0x00)};
  std::array<QColor, kAnnoColorCount> anno_colors{
      QColor(0x00, 0x80, 0x00), QColor(0xFF, 0x80, 0x00), QColor(0x80, 0x00, 0x80),
      QColor(0x80, 0x00, 0x80), QColor(0xFF, 0x00, 0x00)};
  bool operator==(const Appearance&) const = default;
};

using SettingEntries = QList<std::pair<QString, QString>>;

// The settings as key and value pairs, in key order, booleans as "-1"/"0"
// and colours as "#RRGGBB".
SettingEntries ToEntries(const Appearance& appearance);
// Applies the entries it knows over `base`; unknown keys and unreadable
// values are passed over, so that a hand-edited file never breaks the chart.
Appearance FromEntries(const SettingEntries& entries, Appearance base = {});

// The skin section of a settings slot (0..9): "Settings0".."Settings9".
QString SkinSection(int slot);
// Reads a skin slot from the store. A slot that was never stored is taken
// from the same section of the shipped default settings file
// `default_settings_file`, if it is there.
Appearance LoadSkin(const foundation::SettingsStore& store, int slot,
                    const QString& default_settings_file);
bool StoreSkin(foundation::SettingsStore& store, int slot, const Appearance& appearance);

}  // namespace kardo::viewer::chart
