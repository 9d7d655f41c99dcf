#pragma once

#include <memory>

namespace tessaro {

template <typename T>
class STMesh;

// What the statistics commands need from the 3D view's mesh display. The
// commands never depend on the view; the application installs the host at
// start-up where a 3D view exists.
class MeshDisplayHost
{
public:
    virtual ~MeshDisplayHost() = default;

    // The installed host, or none.
    static MeshDisplayHost* instance();
    // The caller keeps ownership; none uninstalls.
    static void install(MeshDisplayHost* host);

    // Replaces the shown meshes by this one, switches the display on with
    // its clipping off, coloured by facet labels or plainly.
    virtual void showMesh(std::unique_ptr<STMesh<float>> mesh, bool labelColours) = 0;
};

}  // namespace tessaro
