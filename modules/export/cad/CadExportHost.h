#pragma once

#include "structure/mesh/MeshList.h"

namespace tessaro {

// What the CAD export needs of the 3D view: the material colours it draws
// and the mesh display that shows a preview. The export never links the
// view; the window installs a host at start-up, and without one the export
// colours every material red and refuses a preview.
class CadExportHost
{
public:
    virtual ~CadExportHost() = default;

    // The installed host, or none.
    static CadExportHost* instance();
    // The caller keeps ownership; none uninstalls.
    static void install(CadExportHost* host);

    // Channel 0 red, 1 green, 2 blue of material 0..15, 0..255.
    virtual int materialColor(int material, int channel) const = 0;
    // Shows the parts (with their unit and colours) in the mesh display at
    // the given scale and switches the display on; the view keeps them.
    virtual void previewMeshes(MeshList<double> meshes, double scale) = 0;
};

}  // namespace tessaro
