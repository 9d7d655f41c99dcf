#include "view/viewers/colormaps/MaterialLegendState.h"

namespace tessaro {

MaterialLegendState::MaterialLegendState(int dimension, Vars* parent)
    : RenderVars(QStringLiteral("MaterialLegend"), parent), m_dimension(dimension)
{
}

void MaterialLegendState::write(SettingsMap& map)
{
    if (hasShownKey())
        shown().write(map);
}

void MaterialLegendState::read(SettingsMap& map, int version)
{
    if (version >= 4)
        RenderVars::read(map, version);
}

VarBase* MaterialLegendState::clone() const
{
    auto* copy = new MaterialLegendState(m_dimension);
    copy->assign(*this);
    return copy;
}

}  // namespace tessaro
