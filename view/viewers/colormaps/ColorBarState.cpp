/*
 * Holds a colour bar's saved settings with their defaults, and fills in older values when settings
 * of version 3 or below are read.
 */
#include "view/viewers/colormaps/ColorBarState.h"

namespace tessaro {

ColorBarState::ColorBarState(int kind, Vars* parent)
    : RenderVars(QStringLiteral("ColorBar"), parent),
      color(QStringLiteral("Color"), {0, 0, 0}, this),
      align(QStringLiteral("Align"), 3, rangeCheck(0, 3), this),
      textSize(QStringLiteral("TextSize"), 12, rangeCheck(3, 20), this),
      stretch(QStringLiteral("Stretch"), 0.4f, rangeCheck(0.0f, 1.0f), this),
      background(QStringLiteral("Background"), {128, 128, 128}, kind == 2 ? this : nullptr),
      m_kind(kind)
{
}

void ColorBarState::read(SettingsMap& map, int version)
{
    if (version > 3) {
        RenderVars::read(map, version);
        return;
    }
    shown().read(map, version);
    // A hidden bar keeps the values it has; a shown one gets, for example, the right side and size
    // 10 instead of bottom and 12.
    if (!isShown())
        return;
    color.set(std::vector<int>{0, 0, 0});
    align.set(1);
    textSize.set(10);
    stretch.set(0.4f);
    background.set(std::vector<int>{128, 128, 128});
}

VarBase* ColorBarState::clone() const
{
    auto* copy = new ColorBarState(m_kind);
    copy->assign(*this);
    // For kind 3 background has no parent group, so it is copied separately.
    copy->background.assign(background);
    return copy;
}

}  // namespace tessaro
