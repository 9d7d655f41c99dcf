#pragma once

#include "app/generalcommands/SceneExportHost.h"
#include "modules/export/cad/CadExportHost.h"
#include "modules/statistics/commands/MeshDisplayHost.h"

namespace tessaro {

// The structure file commands' access to the 3D view of the window: its
// widget writes the scene include file, its renderer holds the triangulation
// and the material colours; its mesh display shows loaded meshes and the CAD
// export's preview; its particle drawable lists the particles and
// trajectories it shows, its streamline drawable the lines it traced.
// Installed by the start-up in window mode only.
class View3DSceneHost : public SceneExportHost, public MeshDisplayHost, public CadExportHost
{
public:
    void showMesh(std::unique_ptr<STMesh<float>> mesh, bool labelColours) override;
    bool writeSceneInclude(const QString& path) override;
    Triangulation& triangulation() override;
    int materialColor(int material, int channel) const override;
    void previewMeshes(MeshList<double> meshes, double scale) override;

    // From the process-wide particle state and the view's particle drawable;
    // without a drawable, or while it is hidden or switched off, nothing is
    // shown.
    bool hasParticles() const override;
    void shownSpheres(std::vector<Vec3<float>>& positions, std::vector<float>& radii,
                      std::vector<Vec3<float>>& colours) const override;
    void shownTrajectoryIds(std::vector<std::uint64_t>& ids, std::vector<Vec3<float>>& colours) const override;
    // The trajectory of the current batch, split as the view draws it (the
    // state's periodic flag).
    bool trajectoryPolylines(std::uint64_t id, std::vector<std::vector<Vec3<float>>>& polylines,
                             std::vector<float>& radii) const override;

    // From the renderer's streamline drawable; none without one.
    bool hasStreamlines() const override;
    std::vector<std::vector<Vec3<double>>> streamlines() const override;
};

}  // namespace tessaro
