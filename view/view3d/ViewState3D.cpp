/*
 * Builds the tree of variables behind the 3D view and saves and reads it as one block. A live
 * state binds its kernels, colours and particle display to the application's instances, while a
 * detached one passes null for them and owns a particle state. That particle state is no child of
 * the tree, so write and read handle it after the base class, within the same name scope.
 */
#include "view/view3d/ViewState3D.h"

#include "app/core/TS.h"
#include "view/state/ColorOptions.h"
#include "view/viewers/particles/ParticlesState.h"

namespace tessaro {

struct ViewState3D::Owned
{
    ParticleVis::ParticlesState particles;
};

// A detached m_particles points into m_owned, so m_owned has to stay declared before it.
ViewState3D::ViewState3D(bool live)
    : Vars(QStringLiteral("RendererData")),
      raycast(live ? &TS::instance() : nullptr, live ? &ColorOptions::instance() : nullptr),
      smooth(live ? &TS::instance() : nullptr, live ? &ColorOptions::instance() : nullptr),
      isosurface(live ? &TS::instance() : nullptr),
      m_owned(live ? nullptr : std::make_unique<Owned>()),
      m_materialColors(live ? &ColorOptions::instance().colors : nullptr),
      m_materialVisibility(live ? &ColorOptions::instance().visibility : nullptr),
      m_particles(live ? &ParticleVis::ParticlesState::instance() : &m_owned->particles)
{
    structure.add(&surface);
    structure.add(&raycast);
    structure.add(&smooth);
    // Only the selected renderer is shown, and none is selected yet.
    surface.shown().set(false);
    raycast.shown().set(false);
    smooth.shown().set(false);
    // Each flag change selects its renderer and shows it again, which left
    // the last one selected: clear the choice.
    structure.setRenderer(QString());

    for (VarBase* child : std::initializer_list<VarBase*>{
             &structure, &streamline, &tensor, &arrow, &isosurface, &boundingBox, &logo, &dimBox, &lic, &axes,
             &stl, &colorBar, &materialLegend, &camera, &light, &m_materialColors, &m_materialVisibility})
        add(child);
}

// Defined here because the unique_ptr needs the complete Owned to delete it.
ViewState3D::~ViewState3D() = default;

void ViewState3D::write(SettingsMap& map)
{
    map.put(QStringLiteral("WriteAllKeys"), writeAllViewKeys);
    Vars::write(map);
    pushName(map);
    m_particles->write(map, writeAllViewKeys);
    popName(map);
}

void ViewState3D::read(SettingsMap& map, int version)
{
    // Read before the particle state, which takes the flag; a missing key turns it off.
    writeAllViewKeys = map.getBool(QStringLiteral("WriteAllKeys"), false);
    Vars::read(map, version);
    pushName(map);
    m_particles->read(map, version, writeAllViewKeys);
    popName(map);
}

}  // namespace tessaro
