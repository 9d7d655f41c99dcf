#pragma once

#include "modules/import/commands/StlSurfaceHost.h"

namespace tessaro {

class STLDrawable;

// The STL commands' way to the 3D view: their surfaces go into the mesh
// drawable of the renderer and their colouring into its STL state. The
// drawable is looked up at every call, since the window makes it after the
// host is installed; while there is none (no 3D view yet, or already gone)
// nothing is shown and no surface is listed. GUI thread only.
class STLDrawableHost : public StlSurfaceHost
{
public:
    void showSurface(std::unique_ptr<STMesh<float>> mesh, double h, const Vec3<double>& origin) override;
    // The curvature and its smoothing passes are computed on the drawable's
    // double copy, the one that is coloured.
    void showCurvature(std::unique_ptr<STMesh<float>> mesh, double h, int smoothSteps, bool autoRange,
                       float minNegative, float maxPositive) override;
    std::vector<STMesh<double>*> shownMeshes() override;
    void setCurvatureColoring(int coloring, bool drawPrincipalCurvatures, bool autoRange, double minimum,
                              double maximum) override;

private:
    static STLDrawable* drawable();
};

}  // namespace tessaro
