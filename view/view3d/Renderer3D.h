#pragma once

#include "view/view3d/ViewState3D.h"

#include <memory>
#include <vector>

namespace tessaro {

template <typename T>
class STMesh;

// The surface triangulation of the structure the 3D view shows.
using MeshList = std::vector<std::unique_ptr<STMesh<float>>>;

// The live state of the 3D view, created on first use: the view-state tree
// with the application's colour options and particle display.
class Renderer3D : public ViewState3D
{
    Q_OBJECT

public:
    static Renderer3D& instance();
    ~Renderer3D() override;

    RcScalarKernelState& isosurface() { return ViewState3D::isosurface; }
    MeshList& meshList() { return m_meshes; }

    // The process-wide flag, as the last map read left it: groups then write
    // every member.
    bool writeAllKeys() const { return writeAllViewKeys; }
    void clearWriteAllKeys() { writeAllViewKeys = false; }

private:
    Renderer3D();

    MeshList m_meshes;
};

}  // namespace tessaro
