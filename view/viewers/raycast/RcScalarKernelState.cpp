#include "view/viewers/raycast/RcScalarKernelState.h"

namespace tessaro {

namespace {

const QString colorMapBlock = QStringLiteral("ColorMaps:Isosurface_ColorMap");

std::vector<int> allMaterials()
{
    std::vector<int> ids(16);
    for (int i = 0; i < 16; ++i)
        ids[static_cast<std::size_t>(i)] = i;
    return ids;
}

}  // namespace

RcScalarKernelState::RcScalarKernelState(Vars* parent)
    : RcIsovalueKernel(QStringLiteral("Isosurface"), parent),
      colorField(QStringLiteral("ColorField"), 1, this),
      clipField(QStringLiteral("ClipField"), 1, this),
      linesField(QStringLiteral("LinesField"), 1, this),
      transparency(QStringLiteral("Transparency"), false, this),
      interpolate(QStringLiteral("Interpolate"), true, this),
      numberOfLines(QStringLiteral("NumberOfLines"), 5, this),
      materialIDs(QStringLiteral("MaterialIDs"), allMaterials(), this),
      m_colorSettings(QStringLiteral("Tessaro:IsosurfaceColors"))
{
    // The kernel starts with the stored map, not the table of the constructor.
    m_colorSettings.load();
}

bool RcScalarKernelState::fieldsValid()
{
    colorField.refresh();
    clipField.refresh();
    return colorField.isValid() && clipField.isValid();
}

void RcScalarKernelState::write(SettingsMap& map)
{
    RcIsovalueKernel::write(map);
    if (!isShown() && !writeAllViewKeys)
        return;
    pushName(map);
    map.put(QStringLiteral("ColorMap"), name() + QStringLiteral("_ColorMap"));
    popName(map);
    map.push(colorMapBlock);
    m_colorSettings.writeColorMap(map);
    map.pop(colorMapBlock);
}

void RcScalarKernelState::read(SettingsMap& map, int version)
{
    RcIsovalueKernel::read(map, version);
    if (!isShown() && !writeAllViewKeys)
        return;
    // The block has a fixed name; the "ColorMap" key is not consulted.
    map.push(colorMapBlock);
    m_colorSettings.readColorMap(map, version);
    map.pop(colorMapBlock);
}

VarBase* RcScalarKernelState::clone() const
{
    auto* copy = new RcScalarKernelState;
    copy->assign(*this);
    return copy;
}

void RcScalarKernelState::assign(const VarBase& other)
{
    RcIsovalueKernel::assign(other);
    const auto* same = dynamic_cast<const RcScalarKernelState*>(&other);
    if (!same || same == this)
        return;
    m_colorSettings.copyColorMap(same->m_colorSettings);
}

}  // namespace tessaro
