#pragma once

#include "core/settings/Vec3.h"
#include "structure/grid/distancemap/NewDistanceMap.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {
class BaseTAD;
class Domain;
class VG32;
}  // namespace tessaro

namespace tessaro::foam {

// The skeleton of a random foam grown from pore objects. Every object
// becomes one cell region (label 3 + its index) of a watershed over an
// elevation map that is high inside the objects and low between them. A
// node is the set of voxels whose 3x3x3 neighbourhood shows the same four or
// more cells; a connection (a strut) joins two nodes that share three or
// more cells; a face (a wall) lies between two cells that share three or
// more nodes. Positions are metres (voxel index times h, the domain origin
// not added); periodic differences use the domain's lengths on all axes.
//
// The searches are nested loops over the node lists, which are short beside
// the grid; the grids cost 4 + 4 + 0.5 bytes per voxel at most at one time.

struct FoamNode
{
    std::int32_t id = 0;                  // 1-based, never renumbered
    std::vector<std::uint32_t> labels;    // distinct cell labels, descending
    std::vector<Vec3<double>> positions;  // one point per node voxel
    Vec3<double> centre;
};

struct FoamTouchingPair
{
    std::int32_t smaller = 0;
    std::int32_t larger = 0;
};

struct FoamConnection
{
    FoamNode first;   // the earlier node in the node list
    FoamNode second;
    std::vector<std::uint32_t> commonLabels;  // in the first node's order
};

struct FoamFace
{
    std::vector<FoamNode> nodes;  // every node with both labels, in node-list order
    std::uint32_t lowerLabel = 0;
    std::uint32_t higherLabel = 0;
};

using ElevationMap = NewDistanceMap<unsigned char>;

// Voxelizes the objects and combines the squared distances d1 to the nearest
// object voxel and d2 to the nearest voxel outside all objects into the
// squared elevation e^2, e = trunc(sqrt M - sqrt d1) + trunc(sqrt d2) - 1
// inside objects and trunc(sqrt M - sqrt d1) outside, M the largest d1.
std::unique_ptr<ElevationMap> buildElevationMap(const Domain& domain, const std::vector<std::unique_ptr<BaseTAD>>& objects,
                                                const std::vector<int>& materialIDs, int threads,
                                                unsigned int& maximum);

// The voxel of each object's reference point: position / h rounded half away
// from zero and wrapped into the grid.
void seedVoxels(const std::vector<std::unique_ptr<BaseTAD>>& objects, const Domain& domain,
                std::vector<std::int32_t>& xs, std::vector<std::int32_t>& ys, std::vector<std::int32_t>& zs);

// The cell label grid: the seeds 3 + i grown by the watershed over the map.
std::unique_ptr<VG32> labelCells(const ElevationMap& map, unsigned int maximum, const Domain& domain,
                                 std::size_t objectCount, const std::vector<std::int32_t>& xs,
                                 const std::vector<std::int32_t>& ys, const std::vector<std::int32_t>& zs);

std::vector<FoamNode> findNodes(const VG32& labels, const Domain& domain);
// Pairs with some positions at most sqrt(3) h apart.
std::vector<FoamTouchingPair> findTouchingNodes(const std::vector<FoamNode>& nodes, const Domain& domain);
// Of two touching nodes with label lists of different length, the shorter
// one when its labels are a subset of the other's: it is a part of the
// bigger junction seen from too close.
std::vector<std::int32_t> findDelNodes(const std::vector<FoamNode>& nodes, const std::vector<FoamTouchingPair>& pairs);
void removeNodes(const std::vector<std::int32_t>& ids, std::vector<FoamNode>& nodes);
// The mean of the positions moved to their images nearest the first one.
void computeNodeCentres(std::vector<FoamNode>& nodes, const Domain& domain);
// Pairs sharing three or more labels, without the connections whose labels
// are a subset of another connection's at the same node, and without dead
// ends (nodes left with one connection lose it, until none is left).
std::vector<FoamConnection> findConnections(const std::vector<FoamNode>& nodes);
std::vector<FoamFace> findFaces(const std::vector<FoamNode>& nodes);
// Moves p to its periodic image nearest r (axes of length 0 stay).
void nearestImage(Vec3<double>& p, const Vec3<double>& r, const Domain& domain);

}  // namespace tessaro::foam
