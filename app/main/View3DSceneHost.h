#pragma once

#include "app/generalcommands/SceneExportHost.h"
#include "modules/export/cad/CadExportHost.h"
#include "modules/statistics/commands/MeshDisplayHost.h"

namespace tessaro {

// The structure file commands' access to the 3D view of the window: its
// widget writes the scene include file, its renderer holds the triangulation
// and the material colours; its mesh display shows loaded meshes and the CAD
// export's preview. Installed by the start-up in window mode only. The view
// has no particle or streamline drawable yet, so the CAD export is told that
// none are shown.
class View3DSceneHost : public SceneExportHost, public MeshDisplayHost, public CadExportHost
{
public:
    void showMesh(std::unique_ptr<STMesh<float>> mesh, bool labelColours) override;
    bool writeSceneInclude(const QString& path) override;
    Triangulation& triangulation() override;
    int materialColor(int material, int channel) const override;
    void previewMeshes(MeshList<double> meshes, double scale) override;
};

}  // namespace tessaro
