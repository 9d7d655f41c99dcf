#pragma once

#include "view/vars/TVFColorSettings.h"
#include "view/vars/VarField.h"
#include "view/vars/Vars.h"

#include <memory>
#include <vector>

namespace tessaro {

template <typename T>
class STMesh;

// The surface triangulation of the structure the 3D view shows.
using MeshList = std::vector<std::unique_ptr<STMesh<float>>>;

// The settings of the isosurface renderer: the field that colours the
// surface, the field that clips it, and the colour map.
class IsosurfaceState : public RenderVars
{
    Q_OBJECT

public:
    explicit IsosurfaceState(Vars* parent = nullptr);

    VarField colorField;
    VarField clipField;

    TVFColorSettings& colorSettings() { return m_colorSettings; }
    // Both fields name loaded one-component fields with values.
    bool fieldsValid();

    void write(SettingsMap& map) override;
    void read(SettingsMap& map, int version) override;
    VarBase* clone() const override;

private:
    TVFColorSettings m_colorSettings;
};

// The renderer group of the 3D view; its keys lie under "RendererData".
class Renderer3D : public Vars
{
    Q_OBJECT

public:
    static Renderer3D& instance();
    ~Renderer3D() override;

    IsosurfaceState& isosurface() { return m_isosurface; }
    MeshList& meshList() { return m_meshes; }

    // "WriteAllKeys" of the last map read: groups then write every member.
    bool writeAllKeys() const { return m_writeAllKeys; }
    void clearWriteAllKeys();

    void read(SettingsMap& map, int version) override;

private:
    Renderer3D();

    IsosurfaceState m_isosurface;
    MeshList m_meshes;
    bool m_writeAllKeys = false;
};

}  // namespace tessaro
