#pragma once

#include "core/settings/Vec3.h"

#include <cstdint>
#include <vector>

namespace tessaro::packer {

struct BinLevel;
struct PackerSettings;

// The sphere arrays of one packer run, indexed 0 .. count-1, in internal
// units (see PackerSettings). Filled by the fresh start or the restart, moved
// by the packing and the sedimentation, read by the result writers.
struct SphereSet
{
    std::uint32_t count = 0;
    std::vector<Vec3<double>> positions;
    std::vector<double> radii;
    std::vector<std::int32_t> materials;
    std::vector<Vec3<double>> forces;
    std::vector<std::int32_t> binIndex;
    std::vector<std::int32_t> binX;
    std::vector<std::int32_t> binY;
    std::vector<std::int32_t> binZ;
    std::vector<std::int32_t> level;
    double bScale = 1.0; // product of all radius rescalings

    void allocate(std::uint32_t n);
    void release();

    double maxRadius() const;
    // Sum of 4/3 pi r^3.
    double totalVolume() const;
    // The smallest of the box edges and all radii.
    double smallestLength(const PackerSettings& settings) const;
    void assignLevels(const PackerSettings& settings);

    // Adds the pair forces of the spheres of one level (forces are not zeroed).
    void computeForces(const PackerSettings& settings, const BinLevel& bins);
    // Lowers running to the smallest centre distance over radius sum of the
    // pairs seen from this level; with rescale, multiplies every radius and
    // bScale by running, unless no pair was seen at all.
    void minDistanceRatio(const PackerSettings& settings, const BinLevel& bins, double& running, bool rescale);
    // Every coordinate += step * force, wrapped into the box; with
    // trajectories the path since the last record grows by step * |force|.
    void move(PackerSettings& settings, double step);
    // True when a candidate other than the sphere lies within radius sum plus
    // margin (minimum image on all three axes).
    bool overlapsAny(const PackerSettings& settings, const std::vector<std::int32_t>& candidates,
                     std::int32_t sphere, double margin) const;
    void dump() const;

    // result.txt, the .tpc and .cni files, restart.txt and the .tad file.
    void writeResults(const PackerSettings& settings) const;
};

// Allocates the set and places the spheres: afresh, or from the restart
// files when settings.restart is set; every force becomes 0.
void initSphereSet(SphereSet& set, PackerSettings& settings);
// The restart branch of initSphereSet.
void restoreSphereSet(SphereSet& set, PackerSettings& settings);

void computeAllForces(std::vector<BinLevel>& levels, SphereSet& set, const PackerSettings& settings);
// Rescales all radii so that the closest pair touches; false when no level
// found any pair (the radii then stay).
bool rescaleAllLevels(std::vector<BinLevel>& levels, SphereSet& set, const PackerSettings& settings);

} // namespace tessaro::packer
