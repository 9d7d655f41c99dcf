#pragma once

#include "core/settings/Vec3.h"
#include "structure/mesh/MeshList.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace tessaro {

// What the CAD export needs of the 3D view: the material colours it draws,
// the mesh display that shows a preview, and the particles, trajectories and
// streamlines it shows. The export never links the
// view; the window installs a host at start-up. Without one (a command-line
// run) the export refuses a preview and takes the material colours from the
// colour table the program installs, as the views would show them; red where
// neither is installed.
class CadExportHost
{
public:
    virtual ~CadExportHost() = default;

    // The installed host, or none.
    static CadExportHost* instance();
    // The caller keeps ownership; none uninstalls.
    static void install(CadExportHost* host);

    // Channel 0 red, 1 green, 2 blue of a material, 0..255, without a view.
    using MaterialColors = std::function<int(int material, int channel)>;
    static const MaterialColors& materialColors();
    // An empty function uninstalls.
    static void installMaterialColors(MaterialColors colors);

    // Channel 0 red, 1 green, 2 blue of material 0..15, 0..255.
    virtual int materialColor(int material, int channel) const = 0;
    // Shows the parts (with their unit and colours) in the mesh display at
    // the given scale and switches the display on; the view keeps them.
    virtual void previewMeshes(MeshList<double> meshes, double scale) = 0;

    // True when the particle display holds particles at all.
    virtual bool hasParticles() const { return false; }
    // The shown particles: centres and radii in metres, colours 0..1.
    virtual void shownSpheres(std::vector<Vec3<float>>& positions, std::vector<float>& radii,
                              std::vector<Vec3<float>>& colours) const
    {
        positions.clear();
        radii.clear();
        colours.clear();
    }
    // The shown trajectories of the current batch and their colours. IDs are
    // the particle files' 64-bit IDs: a narrower type would lose the high ones.
    virtual void shownTrajectoryIds(std::vector<std::uint64_t>& ids, std::vector<Vec3<float>>& colours) const
    {
        ids.clear();
        colours.clear();
    }
    // The path of one trajectory as polylines in voxel units, split where it
    // crosses a periodic boundary, and its per-sample radii in voxel units;
    // false when the current set has no trajectory of that ID.
    virtual bool trajectoryPolylines(std::uint64_t id, std::vector<std::vector<Vec3<float>>>& polylines,
                                     std::vector<float>& radii) const
    {
        (void)id;
        polylines.clear();
        radii.clear();
        return false;
    }
    // True when the streamline display is active.
    virtual bool hasStreamlines() const { return false; }
    // The streamlines as polylines in voxel units.
    virtual std::vector<std::vector<Vec3<double>>> streamlines() const { return {}; }
};

// Walks the installed host's shown trajectories under a "Saving Trajectories"
// progress bar, piece by piece in metres, with the tube radius in metres: the
// fixed diameter's half, or else the trajectory's first radius sample (a
// trajectory without samples has no size and is skipped). False when the run
// is cancelled ("cancelled"), a shown ID has no trajectory, or `visit`
// returns false (then `error` is left to the visitor).
using ShownPieceVisitor =
    std::function<bool(const std::vector<Vec3<double>>& piece, double radius, const Vec3<float>& colour)>;
bool forEachShownTrajectoryPiece(double voxelLength, bool fixedDiameter, double diameter, QString& error,
                                 const ShownPieceVisitor& visit);

}  // namespace tessaro
