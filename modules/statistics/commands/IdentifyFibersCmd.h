#pragma once

#include "app/commands/Cmd.h"
#include "core/settings/SettingsMap.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace tessaro {

class CurvedFiberTAD;
class Domain;
class VG;
class VG32;
template <class T>
class NewDistanceMap;

// "Substrel:IdentifyFibers": rebuilds the fibres of a voxel structure as
// curved fibre objects. Seeds one fibre at every local maximum of the
// distance to the pore space, walks the ridge of that distance from each seed
// in both directions, chains straight segments through ridge points at least
// 15 voxels apart and fits one common radius by voxelizing the fibres with
// trial radii. Writes the fibres (.tad), the ridge labels (.leS, .t32), the
// solid structure and the best fit's difference grid (.tst), and reports the
// radius and the segments' orientation tensor.
//
// The structure in memory is replaced by the ridge structure, so the command
// reports a structure effect and the executor keeps an undo copy. The walk's
// random tie-breaks draw from the global generator seeded with 1, so a run
// repeats its fibres.
class IdentifyFibersCmd : public Cmd
{
public:
    using Point = std::array<int, 3>;

    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Substrel:IdentifyFibers"); }
    bool run() override;
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    bool identify();

    // --- ridge walk, on the extents and periodicity taken by identify ---
    void setExtents(int nx, int ny, int nz, double h);
    // 1 on pore voxels of the (inverted) structure in memory, k + 3 at
    // maximum k; the colours go to colours.
    std::unique_ptr<VG32> makeLabelGrid(std::vector<std::int32_t>& colours) const;
    // Unit step from a to b; a jump of more than one voxel is a step across a
    // periodic face and counts as one voxel the other way.
    Vec3<double> stepDirection(const Point& a, const Point& b) const;
    // Minimum-image distance in voxels, on every axis.
    double pointDistance(const Point& a, const Point& b) const;
    void reopenStart(const Point& start, VG32& labels) const;
    static void clearVisited(VG32& labels);
    static void clearPore(VG32& labels);
    // Walks maximum k both ways from its seed and returns its ridge points,
    // removing the maxima the walk runs into.
    std::deque<Point> walk(std::size_t k, const NewDistanceMap<unsigned char>& map, std::int64_t threshold,
                           unsigned int largest, VG32& labels);
    // Chain of segments through the points (voxel centres, metres), the
    // first extended backwards by e and the last forwards; adds u uᵀ of
    // every segment to tensor.
    std::unique_ptr<CurvedFiberTAD> makeFiber(std::deque<Point>& points, double e,
                                              std::array<double, 9>& tensor) const;

    double minimalDiameter = 0.0;
    std::array<bool, 3> periodic{false, false, false};

    std::vector<std::int32_t> xs;
    std::vector<std::int32_t> ys;
    std::vector<std::int32_t> zs;
    std::vector<std::int32_t> colours;

private:
    // One pass of the walk from s; pass 1 grows the list at its front.
    void walkPass(int pass, const Point& s, std::int32_t colour, const NewDistanceMap<unsigned char>& map,
                  std::int64_t threshold, unsigned int largest, VG32& labels, std::deque<Point>& points);
    void removeMaximum(std::int32_t colour);
    // Trial radii from smallest to largest by h/4; the best has the least
    // solid missed plus fibre over pore.
    void fitRadius(const std::vector<std::unique_ptr<CurvedFiberTAD>>& fibres, const Domain& domain,
                   double smallest, double largest, double& best, std::unique_ptr<VG>& bestGrid);
    bool failWrite(bool ok, const QString& fileName);

    int m_nx = 0;
    int m_ny = 0;
    int m_nz = 0;
    double m_h = 0.0;
    SettingsMap m_results;
    QString m_info;
};

}  // namespace tessaro
