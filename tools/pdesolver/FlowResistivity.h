#pragma once

#include <cstdint>
#include <string>

namespace tessaro {
class TufFile;
}

namespace tessaro::pdesolver {

class SolverRun;

// The Darcy resistance of the Brinkman equations: from a TUF flow-resistivity
// file (".tfr"), a binary list of per-voxel inverse permeabilities, or the
// deck's list of material IDs and permeabilities, averaged onto the lower
// faces of every voxel into run.kinvFace (dimensionless: voxel length squared
// over permeability). Every voxel with resistance becomes pore in the
// structure. False only when the binary file does not fit the structure;
// every other failure is fatal.
// A run that holds no whole structure (run.structure null) gets the checks
// and the deck's list only: run.permeableVoxels and run.kappaAverageType,
// which it applies to its own part of the structure; it reads a flow
// resistivity file itself, through the header helpers below.
bool readFlowResistivity(SolverRun& run);

// What the header of a flow-resistivity container (".tfr") says, each value
// with whether it was there and well formed. Plain data, so that the process
// that reads it can hand it to others as bytes.
struct ResistivityHeader
{
    bool extentsRead = false;
    std::uint64_t n[3] = {0, 0, 0};
    bool doubles = false; // else 4-byte floats
    bool entriesRead = false;
    std::uint64_t entries = 0; // values per voxel: 1, 3 or 6
    bool viscosityRead = false;
    double viscosity = 0.0;
    bool voxelLengthRead = false;
    double voxelLength = 0.0;
    std::uint64_t dataBytes = 0; // after the header
};
// Where the container's voxels go in the run's padded structure.
struct ResistivityLayout
{
    std::uint64_t offset[3] = {0, 0, 0};
    std::uint64_t voxelBytes = 0;
    double scale = 0.0; // voxel length squared over viscosity
};

// Reads the header of the opened container (the data follows).
ResistivityHeader readResistivityHeader(TufFile& tuf);
// The header checked against the run's structure and deck: the first fault
// as the fatal text naming the file, empty when the container fits; layout
// is set then. The serial reader compares the extents before the entry
// count and the voxel length; the MPI build's reader (extentsLast) after
// them.
std::string checkResistivityHeader(const SolverRun& run, const std::string& name, const ResistivityHeader& header,
                                   ResistivityLayout& layout, bool extentsLast = false);
// The three inverse permeabilities of the voxel whose entries start at
// bytes (one entry sets all three).
void resistivityOfVoxel(const ResistivityHeader& header, const ResistivityLayout& layout,
                        const unsigned char* bytes, double r[3]);
// Whether padded voxel p lies on a wall that replaces a first layer, where
// the container's values are not used.
bool onFixedWall(const SolverRun& run, const std::uint64_t p[3]);

// The face value of KappaAverageType type (1 to 4) between the inverse
// permeabilities a and b of the two voxels.
double kappaFaceValue(int type, double a, double b);

} // namespace tessaro::pdesolver
