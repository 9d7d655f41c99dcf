#pragma once

#include "core/settings/Vec3.h"
#include "structure/mesh/STMesh.h"

#include <memory>
#include <vector>

namespace tessaro {

// What the STL commands need of the 3D view: the surface shown over the
// structure. The commands sit below the views, so the application installs
// the implementation at start-up; without one (command-line mode, tests) no
// surface can be shown.
class StlSurfaceHost
{
public:
    virtual ~StlSurfaceHost() = default;

    // Replaces the shown surfaces by mesh, placed with voxel length h and the
    // origin (file units), uncoloured, and switches the surface display on.
    virtual void showSurface(std::unique_ptr<STMesh<float>> mesh, double h, const Vec3<double>& origin) = 0;
    // As showSurface, coloured by the mean curvature after the given number of
    // smoothing passes over the given range (automatic when autoRange).
    virtual void showCurvature(std::unique_ptr<STMesh<float>> mesh, double h, int smoothSteps, bool autoRange,
                               float minNegative, float maxPositive) = 0;
    // The surfaces shown now, in list order; they stay with the host. Double
    // precision: the view keeps double copies of what it shows.
    virtual std::vector<STMesh<double>*> shownMeshes() = 0;
    // Colouring 0 (none) or 4 (mean curvature) with its range; the view redraws.
    virtual void setCurvatureColoring(int coloring, bool drawPrincipalCurvatures, bool autoRange, double minimum,
                                      double maximum) = 0;

    // Null while no window shows surfaces.
    static StlSurfaceHost* current();
    // The host stays with the caller, who resets it to null before it goes.
    static void install(StlSurfaceHost* host);
};

}  // namespace tessaro
