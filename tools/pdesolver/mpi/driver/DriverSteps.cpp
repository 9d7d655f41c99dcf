/*
 * Provides the steps a distributed solver run is put together from: looking up equations, sharing
 * input files, checking the process count, and reading the structure into slabs. Files are opened
 * on rank 0, whose result is first checked on all processes and then broadcast, so that either
 * every process continues with the same bytes or every process raises the error. The steps that
 * communicate are collective and must be called by all ranks in the same order.
 */
#include "tools/pdesolver/mpi/driver/DriverSteps.h"

#include "core/TSTufLib/StringMap.h"
#include "core/TSUtilityLib/Logger.h"
#include "tools/pdesolver/mpi/core/CollectiveChecks.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"
#include "tools/pdesolver/mpi/driver/RunTimeReport.h"
#include "tools/pdesolver/mpi/input/VolumeSliceReader.h"

#include <mpi.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace tessaro::pdesolver::mpi {

namespace {

// The number in each row equals its position in the table; keep the two in step when adding a row.
const std::array<MpiEquation, 10> mpiEquations = {{
    {"STOKES", 0, "EJS", "DORizize", false, false},
    {"HEAT", 1, "EJH", "RURore", false, false},
    {"POTENTIAL", 2, "EJP", "EJPotential", false, false},
    {"CONCENTRATION", 3, "EJCT", "EJConcentration", false, false},
    {"DEROZUV", 4, "EJE", "EJDerozuv", false, false},
    {"DIFFUSION", 5, "EJD", "EJDiffusion", false, false},
    {"STOKES_DUROZOZUV", 6, "SFTS", "SFTStokes", false, false},
    {"STOKES_BRINKMAN_DUROZOZUV", 7, "SFTSB", "SFTStokesBrinkman", true, false},
    {"NAVIERSTOKES_DUROZOZUV", 8, "SFTNS", "SFTNavierStokes", false, true},
    {"NAVIERSTOKES_BRINKMAN_DUROZOZUV", 9, "SFTNSB", "SFTNavierStokesBrinkman", true, true},
}};

} // namespace

const std::array<MpiEquation, 10>& mpiEquationTable()
{
    return mpiEquations;
}

// The match is exact and case-sensitive; a null or unknown name gives nullptr. The result points
// into the static table, so it stays valid and must not be freed.
const MpiEquation* findMpiEquation(const char* name)
{
    if (!name)
        return nullptr;
    for (const MpiEquation& e : mpiEquations)
        if (std::strcmp(e.name, name) == 0)
            return &e;
    return nullptr;
}

DriverVariant mpiDriverVariant()
{
    DriverVariant variant;
    variant.mpiBuild = true;
    variant.startedProcesses = worldSize();
    variant.acceptsEquation = [](const std::string& name) { return findMpiEquation(name.c_str()) != nullptr; };
    variant.printRunTimeLines = [] { printRunTimeLines(); };
    variant.printProfilingTable = [] { printProfilingTable(); };
    // Collective through rootFileBytes: every process has to call it, even though only rank 0
    // opens the file.
    variant.rootFileBytes = [](const std::string& path, const std::string& missingText) {
        return rootFileBytes(path, missingText);
    };
    return variant;
}

// Entries 0 to 2 of layers belong to the inlet side of each axis and 3 to 5 to the outlet side.
// Direction 2 with lengths 4 and 0 sets layers[2] = 4 and layers[5] = 0, and opens only the inlet.
// A negative direction becomes a huge index in the cast and fails the d < 3 test.
AddedLayers flowLayers(int flowDirection, bool addInletOut, std::uint32_t inletLength, std::uint32_t outletLength,
                       const std::array<bool, 3>& noSlip)
{
    AddedLayers a;
    const auto d = static_cast<std::size_t>(flowDirection);
    if (addInletOut && d < 3) {
        a.layers[d] = inletLength;
        a.layers[d + 3] = outletLength;
        a.inletOpen[d] = inletLength != 0;
        a.outletOpen[d] = outletLength != 0;
    }
    // The wall replaces the inlet: its layer must stay solid.
    for (std::size_t axis = 0; axis < 3; ++axis)
        if (noSlip[axis]) {
            // This overwrites an inlet length set above; the outlet entry of the same axis is
            // kept.
            a.layers[axis] = 1;
            a.inletOpen[axis] = false;
        }
    return a;
}

namespace {

// Rank 0's text reaches every process. A text beyond 2 GB is no input file
// (MPI counts are int) and ends the run.
void broadcastRootText(std::string& text, const char* fileName)
{
    // The length travels first so that the other ranks can size their buffers. All ranks then test
    // the same number, so they either all fail or all go on to the second broadcast.
    unsigned long long length = text.size();
    MPI_Bcast(&length, 1, MPI_UNSIGNED_LONG_LONG, 0, MPI_COMM_WORLD);
    if (length >= static_cast<unsigned long long>(INT32_MAX))
        failOnEveryRank(worldRank(), "Error in solver: input file %s is too large!\n", fileName);
    text.resize(length);
    MPI_Bcast(text.data(), static_cast<int>(length), MPI_CHAR, 0, MPI_COMM_WORLD);
}

} // namespace

// Rank 0 parses the file and turns it back into text; every process, rank 0 included, then fills
// its deck from that text, so all decks have the same source.
void broadcastDeck(const char* deckName, StringMap& deck)
{
    const int rank = worldRank();
    std::string text;
    int failed = 0;
    if (rank == 0) {
        std::FILE* file = deckName ? std::fopen(deckName, "rb") : nullptr;
        if (!file) {
            failed = 1;
        } else {
            StringMap read;
            read.read(file, true);
            std::fclose(file);
            read.toString(text);
        }
    }
    // This must come before the broadcast: it carries a failure on rank 0 to all processes, which
    // would otherwise wait for a text.
    mpiCheckError(rank, failed, "Error in solver: input file not found!\n");
    broadcastRootText(text, deckName ? deckName : "");
    deck.clear();
    deck.readBuffer(text.data(), static_cast<std::int32_t>(text.size()), true);
}

std::string rootFileBytes(const std::string& path, const std::string& missingText)
{
    const int rank = worldRank();
    std::string bytes;
    int failed = 0;
    if (rank == 0) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file) {
            failed = 1;
        } else {
            char block[65536];
            std::size_t got = 0;
            while ((got = std::fread(block, 1, sizeof block, file)) > 0)
                bytes.append(block, got);
            // fread returns 0 both at the end of the file and on an error; ferror tells them
            // apart, so a partly read file is not passed on.
            failed = std::ferror(file) ? 1 : 0;
            std::fclose(file);
        }
    }
    mpiCheckError(rank, failed, "%s", missingText.c_str());
    broadcastRootText(bytes, path.c_str());
    return bytes;
}

// Raises without communicating, so every process must pass the same two numbers.
void checkProcessCount(int requested, int started)
{
    if (requested != started)
        failOnEveryRank(worldRank(), "%d MPI processes are requested but %d started\n", requested, started);
}

// Only rank 0 looks for the file, so the result can be true there alone and must not steer
// collective calls on its own.
bool removeStaleStopFile()
{
    if (worldRank() != 0)
        return false;
    std::error_code ec;
    if (!std::filesystem::exists("stop", ec))
        return false;
    std::filesystem::remove("stop", ec);
    logDebug("##################################################\n");
    logDebug("Removing file ?stop? in current working directory.\n");
    logDebug("Assuming it was left from a previous run.\n");
    logDebug("Create it again to terminate the solver execution.\n");
    logDebug("##################################################\n");
    return true;
}

DistributedStructure readDistributedStructure(VolumeSliceReader& reader)
{
    const std::uint64_t nx = reader.X(), ny = reader.Y(), nz = reader.Z();
    const bool several = worldSize() > 1;
    DistributedStructure result;
    // A single process holds the whole field and gets no overlap planes; several get two below and
    // one above.
    result.structure = std::make_shared<OverlapVolumeB>(nx, ny, nz, several ? 2 : 0, several ? 1 : 0);
    OverlapVolumeB& s = *result.structure;
    std::array<int, 256> local{};
    const std::uint64_t first = s.firstPlane();
    for (std::uint64_t x = 0; x < nx; ++x) {
        // Every process requests every slice in the same order and copies only the planes it owns.
        const auto slice = reader.getSlice(x);
        if (x < first || x >= first + s.ownPlanes())
            continue;
        // On 4 processes with nx = 10, rank 1 starts at plane 3, so x = 5 is stored at 2 + 5 - 3 =
        // 4.
        const std::uint64_t l = s.lowerOverlap() + x - first;
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t z = 0; z < nz; ++z) {
                const std::uint8_t v = slice->at(y, z);
                *s.at(l, y, z) = v;
                local[v] = 1;
            }
    }
    std::fflush(stdout);
    s.exchangeOverlap();
    // Each process contributes 0 or 1 per value, so presence counts the processes that own such a
    // voxel, not the voxels.
    MPI_Allreduce(local.data(), result.presence.data(), 256, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
    // Only the values 1 to 15 make a structure non-empty; one holding just 0 and values from 16 up
    // is reported as empty.
    result.empty = true;
    for (int v = 1; v < 16; ++v)
        if (result.presence[static_cast<std::size_t>(v)] > 0)
            result.empty = false;
    return result;
}

// Collective, with the same answer on all processes. Axis 1 tests the layer y = 0, and any value
// other than 0 and 1 tests z = 0.
bool firstLayerEmpty(const OverlapVolumeB& s, int axis)
{
    const std::uint64_t ny = s.ny(), nz = s.nz();
    if (axis == 0) {
        // Plane x = 0 lies on rank 0, since the first processes are filled first, so that rank
        // decides and broadcasts. Without planes the layer counts as empty.
        int empty = 1;
        if (worldRank() == 0 && s.ownPlanes() > 0) {
            for (std::uint64_t y = 0; y < ny; ++y)
                for (std::uint64_t z = 0; z < nz; ++z)
                    if (*s.at(s.lowerOverlap(), y, z) != 0)
                        empty = 0;
        }
        MPI_Bcast(&empty, 1, MPI_INT, 0, MPI_COMM_WORLD);
        return empty != 0;
    }
    // The layers y = 0 and z = 0 cross every slab, so each process tests its own planes and the
    // maximum tells whether any of them found a nonzero voxel. Overlap planes are left out, as
    // their owners test them.
    int occupied = 0;
    for (std::uint64_t i = 0; i < s.ownPlanes(); ++i) {
        const std::uint64_t l = s.lowerOverlap() + i;
        const std::uint64_t count = axis == 1 ? nz : ny;
        for (std::uint64_t k = 0; k < count; ++k) {
            const std::uint8_t v = axis == 1 ? *s.at(l, 0, k) : *s.at(l, k, 0);
            if (v != 0)
                occupied = 1;
        }
    }
    int anywhere = 0;
    MPI_Allreduce(&occupied, &anywhere, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
    return anywhere == 0;
}

} // namespace tessaro::pdesolver::mpi
