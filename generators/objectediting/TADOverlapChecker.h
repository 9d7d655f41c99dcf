#pragma once

#include "core/settings/Vec3.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

class BaseTAD;
class Domain;
class VG;
class Voxelizer;

// A candidate move of the piling search: tilt from the pile axis and azimuth
// about it (radians), length in length units.
struct ShiftCandidate
{
    float tilt = 0.0f;
    float azimuth = 0.0f;
    float length = 0.0f;
};

// A candidate turn: axis azimuth and polar angle in the global frame, and the
// angle (radians).
struct RotationCandidate
{
    float axisAzimuth = 0.0f;
    float axisPolar = 0.0f;
    float angle = 0.0f;
};

// The search step of TadPile: tries shifted copies of one object in order of
// increasing tilt and, for objects other than plain spheres, turned versions
// of each, and keeps the first copy that does not overlap the pile. Overlap is
// tested either against a list of occupied voxel centres (points, in
// parallel when the list is long) or with a voxelizer on the grid. The answer does not depend on
// the thread count: the threads only race for which blocking point is
// remembered, which decides the order of later tests, never their result.
// Grid, domain and object are borrowed; the engine fills the candidate lists
// before each run.
class TADOverlapChecker
{
public:
    TADOverlapChecker() = default;
    ~TADOverlapChecker();

    TADOverlapChecker(const TADOverlapChecker&) = delete;
    TADOverlapChecker& operator=(const TADOverlapChecker&) = delete;

    // After the call result holds the free copy, or null.
    void run();

    void sortCandidates();
    Vec3<double> shiftVector(const ShiftCandidate& shift) const;
    // Rodrigues' matrix, rows first.
    static std::array<std::array<double, 3>, 3> rotationMatrix(const RotationCandidate& rotation);
    // hitIndex names the point tested first and receives a blocking one.
    bool overlaps(const BaseTAD& copy, std::size_t& hitIndex);

    // Point lists at least this long are tested in parallel.
    static constexpr std::int64_t parallelPointCount = 4096;

    VG* grid = nullptr;
    const Domain* domain = nullptr;
    const BaseTAD* object = nullptr;
    std::unique_ptr<BaseTAD> result;
    bool usePoints = false;
    std::vector<Vec3<double>> relevantPoints;
    int pileAxis = 2;
    int secondAxis = 0;
    int thirdAxis = 1;
    // Voxels: 0 none, positive kept distance, negative allowed overlap depth.
    double isolationDistance = 0.0;
    std::vector<ShiftCandidate> shiftCandidates;
    std::vector<std::vector<RotationCandidate>> rotationCandidates;

private:
    // Present during a run that tests by voxelization.
    std::unique_ptr<Voxelizer> m_voxelizer;
};

}  // namespace tessaro
