#pragma once

#include <cstdint>
#include <vector>

namespace tessaro::packer {

struct GravityGrid;
struct PackerSettings;
struct SphereSet;

using NeighbourLists = std::vector<std::vector<std::int32_t>>;

// One sedimentation pass along -z: every sphere that neither touches the
// floor nor reaches through the top face falls, the lowest first, and rolls
// until it rests. Returns false when a "stop" file ended the pass after the
// current sphere (the file is deleted; the caller writes the results).
bool sedimentSpheres(SphereSet& set, PackerSettings& settings, NeighbourLists& neighbours, GravityGrid& grid);

// Drops and rolls sphere i until it rests on the floor, is held by three
// contacts or can no longer move; contacts receives the contacts of its last
// contact search.
void dropSphere(SphereSet& set, PackerSettings& settings, std::int32_t i, std::vector<std::int32_t>& contacts,
                const GravityGrid& grid);

// Sorts indices with their heights so that the heights fall; equal heights
// keep their order.
void sortByHeight(std::vector<std::int32_t>& indices, std::vector<double>& heights);
bool neighbourListsDiffer(const NeighbourLists& a, const NeighbourLists& b);

// True (after deleting it and logging the interruption) when a "stop" file
// exists in the working folder.
bool stopRequested();

} // namespace tessaro::packer
