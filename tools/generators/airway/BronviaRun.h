#pragma once

#include "tools/generators/airway/AirwayGrowth.h"

#include <cstdio>
#include <vector>

namespace tessaro::airway {

// The world box of the object file, in scaled model units (model length
// times 30): cell counts, truncated minima and the truncated largest radius.
struct WorldBox
{
    int nx = 0;
    int ny = 0;
    int nz = 0;
    int minX = 0;
    int minY = 0;
    int minZ = 0;
    int maxR = 0;
};

WorldBox computeWorldBox(const std::vector<Segment>& segments, std::size_t n, double voxelLength);

// Writes the first n segments as "ShortCircularFiber" objects in the older
// analytic-object text form, lengths in metres; tubes of zero length or zero
// diameter are left out.
void writeObjectFile(std::FILE* file, const std::vector<Segment>& segments, std::size_t n, const WorldBox& box,
                     double voxelLength);

// The airway generator program: reads the deck named by the first argument,
// grows the tree and writes its object file. Returns the exit code: 0 after a
// written tree, 1 after an error (standard error, the log and "error.txt").
int runBronvia(int argc, char** argv);

} // namespace tessaro::airway
