#pragma once

#include "generators/weaves/ThreadPointEdits.h"
#include "generators/weaves/ThreadType.h"
#include "generators/weaves/WeaveThread.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

class BaseTAD;
class GeneralFiberTAD;
class SettingsMap;

// The classic weave model: a periodic unit cell of warp threads (along y,
// side by side along x) and one or more layers of weft threads (along x),
// described by a weave diagram of warp levels, pitches, shifts, a crimp
// factor, a wire overlap and lateral deformations (all lengths in m). From
// these and the threads' types it computes every thread's control points;
// the threads fit their centre lines, and makeObjects turns them into
// analytic fibres.
//
// Indexing: crossing of weft position j and warp i at j + i*numberWeftThreads;
// weft thread (j, t) at j + t*numberWeftThreads; crossing of weft (j, t) with
// warp k at k + (t*numberWeftThreads + j)*numberWarpThreads. A warp at level
// l passes between weft layers l-1 and l (0 below all, L above all).
//
// Order of use: set the parameters, setWeftThreads and setWarpThreads, then
// adjustCrossingLevels and computeLevelDistances, computeWeftPoints and
// computeWarpPoints, and last heightRange or makeObjects. The parameter
// members are open to the owner, who re-runs the chain after changing them.
class WeaveModel
{
public:
    WeaveModel() = default;
    WeaveModel(std::uint32_t numberWeftThreads, std::uint32_t numberWarpThreads, std::uint32_t numberWeftLayers,
               std::vector<std::int32_t> weaveDiagram, std::vector<bool> weftThreadActive, double warpLayerShift,
               std::vector<double> weftLayerShift, std::vector<double> weftLayerShiftZ, double crimpFactor,
               double wireOverlap, std::vector<double> weftPitch, std::vector<double> warpPitch,
               std::vector<double> warpLateralDeformation, std::vector<double> weftLateralDeformation,
               std::uint32_t numberSymCellsX, std::uint32_t numberSymCellsY, double voxelLength);

    // Stores the values as given, without the corrections of readFromMap.
    void setParameters(std::uint32_t numberWeftThreads, std::uint32_t numberWarpThreads,
                       std::uint32_t numberWeftLayers, std::vector<std::int32_t> weaveDiagram,
                       std::vector<bool> weftThreadActive, double warpLayerShift, std::vector<double> weftLayerShift,
                       std::vector<double> weftLayerShiftZ, double crimpFactor, double wireOverlap,
                       std::vector<double> weftPitch, std::vector<double> warpPitch,
                       std::vector<double> warpLateralDeformation, std::vector<double> weftLateralDeformation,
                       std::uint32_t numberSymCellsX, std::uint32_t numberSymCellsY, double voxelLength);

    // Reads at the map's current prefix in the form of that release; counts
    // below their minimum are raised and every list is padded to its length.
    bool readFromMap(SettingsMap& map, int release);
    bool writeToMap(SettingsMap& map) const;

    // The per-thread vectors are indexed by warp i, or by weft j + t*n.
    void setWarpThreads(const std::vector<ThreadType>& threadTypes, std::vector<std::uint32_t> warpThreadType,
                        std::vector<double> warpBroadening, std::vector<ThreadPointEdits> warpPointEdits);
    void setWeftThreads(const std::vector<ThreadType>& threadTypes, std::vector<std::uint32_t> weftThreadType,
                        std::vector<double> weftBroadening, std::vector<ThreadPointEdits> weftPointEdits);

    // Routes warps past missing weft threads by moving their levels.
    void adjustCrossingLevels();
    void computeLevelDistances();
    void computeWeftPoints();
    void computeWarpPoints();
    // The weave height from the threads' curves; minZ gets the lowest z.
    double heightRange(double& minZ) const;

    // The warp's distance from the centre of weft layer t where it crosses
    // weft j of that layer.
    double crossingOffset(std::uint32_t weftIndex, std::uint32_t layer, double warpHeight,
                          double warpBroadening) const;
    double weftPosition(std::uint32_t weftIndex, std::uint32_t layer) const;
    double lengthX() const;
    double lengthY() const;
    // Cell lengths in whole voxels (a length within 1e-9 relative of a whole
    // number of voxels counts as that number).
    std::uint32_t voxelsX() const;
    std::uint32_t voxelsY() const;

    // The lateral deformations of a simple weave from the levels at the
    // control points: threads at the end of a group under the same level are
    // pulled towards the group.
    void computeLateralDeformations(double weftAmount, double warpAmount, std::vector<double>& weftLateral,
                                    std::vector<double>& warpLateral) const;

    // The analytic objects of the whole weave: one fibre per filament of
    // every active weft and every warp, repeated over the unit cells, each
    // thread copy's filaments combined into one object. The caller owns the
    // objects; periodic is false when a cut plane is off the domain boundary,
    // and the objects then cover one more cell on every side.
    std::vector<std::unique_ptr<BaseTAD>>& makeObjects(std::vector<std::unique_ptr<BaseTAD>>& objects,
                                                      std::vector<std::int32_t>& materialIDs, double weftShear,
                                                      double warpShear, bool& periodic);
    // Extends each fibre along its thread over the copies (a filament that
    // changes place within a period continues in the one starting where it
    // ended), then repeats the list across; the number of copies across.
    int makePeriodicCopies(std::vector<std::unique_ptr<GeneralFiberTAD>>& objects, const std::string& name,
                           int copiesX, int copiesY) const;
    // Replaces the list by one combined object per copy when a copy has
    // several fibres.
    static void combineCopies(std::vector<std::unique_ptr<BaseTAD>>& objects, int copies);

    bool weftActive(std::uint32_t weftIndex, std::uint32_t layer) const;
    // z of the centre of weft layer t: d_0 + ... + d_t.
    double levelHeight(std::uint32_t layer) const;

    std::vector<std::vector<WeaveThread>> weftThreads;
    std::vector<WeaveThread> warpThreads;
    std::uint32_t numberSymCellsX = 1;
    std::uint32_t numberSymCellsY = 1;
    double voxelLength = 0.0;
    std::uint32_t numberWeftThreads = 0;
    std::uint32_t numberWarpThreads = 0;
    std::uint32_t numberWeftLayers = 0;
    std::vector<std::int32_t> weaveDiagram;
    std::vector<std::int32_t> crossingLevels;
    double crimpFactor = 0.0;
    double wireOverlap = 0.0;
    std::vector<bool> weftThreadActive;
    double warpLayerShift = 0.0;
    std::vector<double> weftLayerShift;
    std::vector<double> weftLayerShiftZ;
    std::vector<double> levelDistances;
    std::vector<double> weftPitch;
    std::vector<double> warpPitch;
    std::vector<double> warpLateralDeformation;
    std::vector<double> weftLateralDeformation;

private:
    // The weft's distance from its layer centre at that crossing.
    double weftOffset(const WeaveThread& weft, double warpHeight, double warpBroadening) const;
    double warpX(std::uint32_t warp) const;
};

// A length in whole voxels of h: within 1e-9 relative of a whole number it is
// that number, otherwise rounded up; at least 1.
std::uint32_t wholeVoxels(double length, double h);
// Whether the length is a whole number of voxels of h (same tolerance).
bool isWholeVoxels(double length, double h);

}  // namespace tessaro
