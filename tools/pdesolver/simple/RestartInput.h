#pragma once

// The file side of a flow restart, shared by the serial and the MPI solver:
// the header checks of a velocity/pressure file, of its inflow and outflow
// region files and of the older text restart set, where the stored block
// lies in the current grid, and the conversion of a stored value into this
// run's scaling. Only the caller's process reads; the grid loops are each
// solver's own. Every fault is reported through logError with the file's
// name; when logError returns (exit on error off) the functions return
// false.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tessaro {
class StringMap;
class TufFile;
}

namespace tessaro::pdesolver {

// The values of the current run a restart reader needs.
struct RestartRun
{
    std::array<std::uint64_t, 3> extents{};
    int flowDir = 0;
    std::array<double, 3> force{}; // numerical body force
    double pressureDifference = 1.0;
    double density = 1.0;
    double viscosity = 1.0;
    double voxelLength = 1.0;
    double meanVelocity = 0.0;
    bool meanVelocityGiven = false;
    int mirrorDomain = 0; // 0 none, 1 to 3 the x, y, z axis
    std::array<bool, 3> vinPout{};
    std::array<bool, 3> noSlip{};
    bool addInletOut = false;
    std::uint64_t inletLength = 0;
    std::uint64_t outletLength = 0;
    // The serial reader takes the layer keys only without an
    // "Info:InletOutOffset" list; the distributed reader lets each key
    // replace its entry of the list.
    bool lengthKeysReplaceOffsets = false;
    // Put before the extents fault; the distributed reader's text begins
    // with the number of the reading process.
    std::string extentsMessagePrefix;
    // The type tag the file must carry; empty takes any container (the
    // serial reader).
    std::string requiredTag;
};

// Scales for reading restart fields written by a run with pressure
// difference dpFile: the stored pressure is divided by pressureScale, the
// stored velocities by velocityScale, and the pressure then by
// numViscosity.
void restartScaleFactors(const RestartRun& run, const StringMap& info, double& pressureScale,
                         double& velocityScale, double& numViscosity, double dpFile);

// A strict decimal count of a header key (0 to 2^32 - 1); a missing or
// malformed one is a fault.
std::uint64_t restartHeaderCount(const TufFile& tuf, const char* key, const std::string& fileName);

// Whether the values of an image are doubles (else 4-byte floats): the
// writer lists one type per component ("double,double,double").
bool restartImageIsDouble(const TufFile& tuf, const char* key);

// A block of stored extents fits a box of extents size only when both are
// equal; otherwise a fault.
bool restartBlockFits(const std::array<std::uint64_t, 3>& stored, const std::array<std::uint64_t, 3>& size);

// What the header of a velocity/pressure restart file decides: the stored
// block's extents and its corner in the current grid, the region files to
// read or the layers to extrapolate, and the conversion of the values.
// The file holds the velocity triples of every stored cell, then the
// pressures, x fastest.
struct VapRestartPlan
{
    std::array<std::uint64_t, 3> stored{};
    std::array<std::uint64_t, 3> start{};
    std::array<std::uint64_t, 6> offsets{}; // stored inflow lengths x, y, z, then outflow lengths
    bool velocityDouble = true;
    bool pressureDouble = true;
    bool readRegions = false; // load the ".ivap"/".ovap" files of positive offsets
    bool extrapolate = false; // fill the inflow and outflow layers from their neighbours
    bool layered = true;      // stored pressure is the periodic part of a linear drop
    bool fileVinPout = false;
    int fileAxis = 2;
    double pressureDrop = 0.02;     // of the stored run
    std::uint64_t layeredLength = 0; // stored layers along the stored flow axis, regions included
    double layeredForce = 0.0;      // current body force along the stored flow axis
    double pressureScale = 1.0;
    double velocityScale = 1.0;
    double viscosity = 1.0;

    double velocity(double stored) const { return stored / velocityScale; }
    // c: the cell's coordinate along the current flow axis.
    double pressure(double stored, std::uint64_t c) const
    {
        double value = stored;
        if (!layered || fileVinPout)
            value /= pressureScale;
        if (layered && !fileVinPout) {
            const double t = static_cast<double>(layeredLength);
            value = (value / (pressureDrop / t) - t + 1.0 + static_cast<double>(c)) * layeredForce;
        }
        return value / viscosity;
    }
};

// Opens fileName as a velocity/pressure restart file (tuf then holds its
// header, file stands at its data) and checks it against the run: the
// counts, the offsets, the staggered velocity grid and the extents the
// placement expects. The stored block is placed unturned whatever the
// file's flow axis.
bool openVapRestart(TufFile& tuf, std::FILE*& file, const std::string& fileName, const RestartRun& run,
                    VapRestartPlan& plan);

// The region file next to a restart file: the name up to its last "."
// followed by ".ivap" (inflow) or ".ovap" (outflow).
std::string restartRegionName(const std::string& fileName, bool inflow);
// The box of the inflow or outflow layers in the current grid.
void restartRegionBox(const RestartRun& run, bool inflow, std::array<std::uint64_t, 3>& start,
                      std::array<std::uint64_t, 3>& size);
// The same for layers of the given lengths along the flow axis (the stored
// run's, which a run without layers of its own takes as ordinary cells).
void restartRegionBox(const RestartRun& run, bool inflow, std::uint64_t inflowLength, std::uint64_t outflowLength,
                      std::array<std::uint64_t, 3>& start, std::array<std::uint64_t, 3>& size);

// The older text restart set of path R: the earlier deck (R without its
// last four characters, then ".pde", else "pde.txt"), its result keys
// (".txt") and its field file of p, u, v, w records per cell, x fastest,
// after a 6-byte head.
struct LegacyRestartPlan
{
    std::FILE* file = nullptr; // at the first record; the caller closes it
    std::string fieldName;
    bool asFloat = false;
    bool layeredPressure = false;
    bool vinPout = false;
    double pressureScale = 1.0;
    double velocityScale = 1.0;
    double viscosity = 1.0;
    double pressureDifference = 1.0; // of the stored run, in its units
    std::uint64_t flowExtent = 1;    // current layers along the current flow axis
    double flowForce = 0.0;          // current body force along it

    double velocity(double stored) const { return stored / velocityScale; }
    // b: the cell's coordinate along the current flow axis.
    double pressure(double stored, std::uint64_t b) const
    {
        double value = stored;
        if (!layeredPressure || vinPout) {
            value /= pressureScale;
        } else {
            const double n = static_cast<double>(flowExtent);
            value = (value / (pressureScale * pressureDifference / n) - (n - static_cast<double>(b) - 1.0)) *
                    flowForce;
        }
        return value / viscosity;
    }
};

// A file of the text restart set: the restart name without its
// four-character extension, followed by ending.
std::string restartSetFileName(const std::string& path, const std::string& ending);
// Reads the key file name into map; false when it does not open.
bool readRestartKeyFile(StringMap& map, const std::string& name);

// Reads the deck and the result keys of the set and opens its field file,
// whose size must be that of the current grid.
bool openLegacyRestart(const std::string& path, const RestartRun& run, LegacyRestartPlan& plan);

} // namespace tessaro::pdesolver
