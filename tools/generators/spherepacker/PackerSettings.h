#pragma once

#include "structure/materials/ConstituentMaterial.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tessaro::packer {

// Size classes of a .tsd file, in file order. cumulative has one entry more
// than there are classes: cumulative[j + 1] spheres belong to classes 0 .. j.
struct SizeClasses
{
    static constexpr int maxClasses = 4095;

    std::vector<double> diameter;
    std::vector<std::int32_t> cumulative{0};
    std::vector<std::int32_t> material;

    int count() const { return static_cast<int>(diameter.size()); }
    // The first class whose cumulative count is above s; -1 beyond the last.
    int classOf(std::int64_t s) const;
};

// The run settings the deck fills, the values derived from the size
// distribution and the state every phase of the run shares. Lengths are in
// internal units: the unit box (x edge 1) in pack mode 0, metres in pack mode 1.
struct PackerSettings
{
    // --- from the deck ---
    std::string projectDirectory;
    std::string logFileName;
    int packMode = 0;
    int sphereCount = 0;
    int randomSeed = 0;
    std::string distributionFile;
    std::string outputName;
    std::string fileComment;
    int twoPointCorrelation = 0;
    bool forceControl = false;
    bool gravity = false;
    bool writeTrajectory = false;
    bool analyzeContacts = false;
    double contactDistance = 0.0;
    int nx = 0;
    int ny = 0;
    int nz = 0;
    bool restart = false;
    std::string restartTadFile;
    std::string restartTextFile;
    double voxelLength = 0.0;
    bool randomStart = false;
    double maximalTime = 0.0; // hours
    int maxSteps = 0;
    double targetDensity = 0.0;
    double boxX = 0.0;
    double boxY = 0.0;
    double boxZ = 0.0;
    std::vector<ConstituentMaterial> materials; // 16 records in ID order
    bool materialsSet = false;

    // --- packing state ---
    double step = 0.001;
    double density = 0.0;
    double lastDensity = 0.0;
    std::vector<double> alpha;      // force decay coefficient per sphere
    std::vector<double> thresholds; // bin level radius thresholds, falling

    // --- from the size distribution ---
    SizeClasses classes;
    double dmax = 0.0;
    double dmin = -1.0;
    double volume = 0.0;
    double scFactor = 1.0;
    double finalDiameter = 0.0;
    int binsX = 0;
    int binsY = 0;
    int binsZ = 0;
    int levels = 1;
    double forceRange = 0.0;

    // --- trajectories ---
    std::vector<std::string> trajectoryFiles;
    std::vector<double> pathSinceRecord;
    std::vector<std::int32_t> recordCount;
    std::uint32_t timeIndex = 0;

    // --- convergence series (elapsed seconds, density) ---
    std::vector<double> convergenceTimes;
    std::vector<double> convergenceDensities;
    // The packing loop ended normally: "convergence.txt" goes with the results.
    bool convergenceDue = false;

    double edge(int axis) const { return axis == 0 ? boxX : (axis == 1 ? boxY : boxZ); }
    // Piles have a floor: only pack mode 0 is periodic along z.
    bool periodic(int axis) const { return axis < 2 || packMode == 0; }
};

} // namespace tessaro::packer
