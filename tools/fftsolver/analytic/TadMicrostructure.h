#pragma once

#include "tools/fftsolver/analytic/TadInclusion.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tessaro::fft {

// The domain and the inclusions of an analytic-object file, the objects
// whose reference point lies in the domain sorted into groups of equal
// material and diameters. Of the file only NumberOfObjects, "Domain" and
// "Object1" to "Object<N>" of the kinds Sphere, Ellipsoid,
// ShortCircularFiber and InfiniteCircularFiber are read. With an object of
// another kind only numberOfObjects is set.
//
// Errors are TadError, naming the file, what was found and what was
// expected, and reach the caller uncaught: a missing block Domain or
// Object<i> (i from 1 to NumberOfObjects), a missing domain key or Type, a
// NumberOfObjects that is no count, a domain number that is not wholly a
// finite number, a voxel length, voxel count or side length that is not
// positive, and a domain volume that is not finite and positive. Missing
// object keys other than Type are messages on standard error and read as
// zeros.
class TadMicrostructure
{
public:
    TadMicrostructure() = default;
    explicit TadMicrostructure(const std::string& fileName);

    void checkObjectTypes(const std::string& fileName);
    void readDomain(const std::string& fileName);
    void readObjects(const std::string& fileName);
    void groupInclusions();
    bool isInsideDomain(std::size_t object) const;

    // Per group, in the order the groups were made.
    std::vector<std::int32_t> groupMaterialIds() const;
    std::vector<std::vector<double>> groupDiameters() const;
    // The members' ellipsoid volumes over the domain volume.
    std::vector<double> groupVolumeFractions() const;
    // The distribution ellipsoids of the interaction-direct-derivative
    // estimate: from the sphere around the inclusion, shrunk by 5 % a step
    // (never below the inclusion) until the group's share of the domain
    // holds them, at most 9999 steps.
    std::vector<std::vector<double>> iddDistributionDiameters() const;
    // Per object, grouped or not.
    std::vector<std::vector<double>> inclusionEulerAngles() const;
    std::vector<std::int32_t> inclusionMaterialIds() const;
    std::vector<std::vector<double>> inclusionDiameters() const;
    std::vector<double> inclusionVolumeFractions() const;
    // The mean of u u^T over all objects, u the first axis of each.
    std::array<std::array<double, 3>, 3> orientationTensor() const;
    bool hasSingleSpheroidGroup() const;
    // voxelLength^3 nx ny nz, the voxel count in 64 bits.
    double domainVolume() const;

    std::int32_t nx = 0, ny = 0, nz = 0;
    double voxelLength = 0.0;
    double originX = 0.0, originY = 0.0, originZ = 0.0;
    bool periodicX = false, periodicY = false, periodicZ = false;
    std::uint32_t numberOfObjects = 0;
    bool allTypesSupported = false;
    std::vector<TadInclusion> inclusions;
    std::vector<Vector3> positions;
    std::vector<std::vector<std::int32_t>> groups;
};

// (a + b) 0.001 > |a - b|: zero and negative values never compare equal.
bool approxEqual(double a, double b);
// approxEqual over the common length; two empty sequences are equal.
bool approxEqualSequences(const std::vector<double>& a, const std::vector<double>& b);
double ellipsoidVolume(const std::vector<double>& diameters);

}  // namespace tessaro::fft
