#pragma once

#include "tools/pdesolver/DriverVariant.h"
#include "tools/pdesolver/mpi/core/OverlapVolume.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace tessaro {
class StringMap;
}

namespace tessaro::pdesolver::mpi {

class VolumeSliceReader;

// One row of the MPI build's equation table: the deck's Equation value
// (exact, case included), its code and what it selects. Codes 0 and 6 to 9
// are the flow equations.
struct MpiEquation
{
    const char* name;
    int code;
    const char* shortName; // at the start of the progress lines
    const char* longName;
    bool brinkman;
    bool navierStokes;
};

const std::array<MpiEquation, 10>& mpiEquationTable();
// Null when the name is not in the table (the serial build's
// "STOKES_BRINKMAN" among them).
const MpiEquation* findMpiEquation(const char* name);
inline bool isFlowEquation(int code)
{
    return code == 0 || (code >= 6 && code <= 9);
}

// The serial driver as the MPI build runs it: this job's process count,
// the equation table above and the run-time report across the processes.
DriverVariant mpiDriverVariant();

// The layers a flow run adds around the structure file: with addInletOut
// the flow axis gets inletLength in front and outletLength behind, then
// every no-slip axis exactly one layer in front (replacing an inlet there).
// Inlet and outlet layers of the flow axis stay pore when their length is
// not 0.
struct AddedLayers
{
    std::array<std::uint32_t, 6> layers{}; // low x, y, z, high x, y, z
    std::array<bool, 3> inletOpen{};
    std::array<bool, 3> outletOpen{};
};
AddedLayers flowLayers(int flowDirection, bool addInletOut, std::uint32_t inletLength, std::uint32_t outletLength,
                       const std::array<bool, 3>& noSlip);

// Collective: rank 0 reads the deck file into a map and writes it back as
// text; the text's length and the text with its terminator are broadcast and
// every process parses its own map from it. A deck rank 0 cannot open ends
// every process with "Error in solver: input file not found!\n".
void broadcastDeck(const char* deckName, StringMap& deck);

// Collective: rank 0 reads the whole file and every process gets its bytes;
// a file that rank 0 cannot read ends every process through mpiCheckError
// with missingText.
std::string rootFileBytes(const std::string& path, const std::string& missingText);

// Fatal on every process unless requested equals started.
void checkProcessCount(int requested, int started);

// Rank 0 alone: deletes a "stop" file left in the working folder, with the
// five-line notice; true when there was one.
bool removeStaleStopFile();

// The structure as x slabs: every padded slice read through the reader
// (collective), each process keeping its own planes; 2 ghost planes below
// and 1 above with several processes, exchanged. presence[v] counts the
// processes whose own slab holds value v; empty when no value 1 to 15 is
// present anywhere.
struct DistributedStructure
{
    std::shared_ptr<OverlapVolumeB> structure;
    std::array<int, 256> presence{};
    bool empty = true;
};
DistributedStructure readDistributedStructure(VolumeSliceReader& reader);

// Whether the first layer of axis (0 x, 1 y, 2 z) is all pore over the whole
// structure: x from rank 0's first plane, broadcast; y and z from every
// process's own part, one non-empty part making it non-empty. Collective.
bool firstLayerEmpty(const OverlapVolumeB& structure, int axis);

} // namespace tessaro::pdesolver::mpi
