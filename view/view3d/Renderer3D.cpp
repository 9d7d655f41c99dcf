#include "view/view3d/Renderer3D.h"

#include "structure/mesh/STMesh.h"

namespace tessaro {

IsosurfaceState::IsosurfaceState(Vars* parent)
    : RenderVars(QStringLiteral("Isosurface"), parent),
      colorField(QStringLiteral("ColorField"), 1, this),
      clipField(QStringLiteral("ClipField"), 1, this),
      m_colorSettings(QStringLiteral("Tessaro:IsosurfaceColors"))
{
    // A view starts without a result surface.
    shown().set(false);
}

bool IsosurfaceState::fieldsValid()
{
    colorField.refresh();
    clipField.refresh();
    return colorField.isValid() && clipField.isValid();
}

void IsosurfaceState::write(SettingsMap& map)
{
    RenderVars::write(map);
    if (isShown() || writeAllViewKeys) {
        map.push(QStringLiteral("ColorMaps:Isosurface_ColorMap"));
        m_colorSettings.write(map);
        map.pop(2);
    }
}

void IsosurfaceState::read(SettingsMap& map, int version)
{
    RenderVars::read(map, version);
    if (isShown()) {
        map.push(QStringLiteral("ColorMaps:Isosurface_ColorMap"));
        m_colorSettings.read(map);
        map.pop(2);
    }
}

VarBase* IsosurfaceState::clone() const
{
    auto* copy = new IsosurfaceState;
    copy->copyFrom(*this);
    return copy;
}

Renderer3D& Renderer3D::instance()
{
    static Renderer3D* renderer = new Renderer3D;
    return *renderer;
}

Renderer3D::Renderer3D()
    : Vars(QStringLiteral("RendererData"))
{
    addChild(&m_isosurface);
}

Renderer3D::~Renderer3D() = default;

void Renderer3D::read(SettingsMap& map, int version)
{
    map.push(QStringLiteral("RendererData"));
    m_writeAllKeys = map.getBool(QStringLiteral("WriteAllKeys"), false);
    map.pop(1);
    writeAllViewKeys = m_writeAllKeys;
    Vars::read(map, version);
}

void Renderer3D::clearWriteAllKeys()
{
    m_writeAllKeys = false;
    writeAllViewKeys = false;
}

}  // namespace tessaro
