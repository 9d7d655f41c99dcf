#pragma once

#include "core/settings/Vec3.h"
#include "structure/objects/Domain.h"

#include <QString>

#include <memory>
#include <vector>

namespace tessaro {

class BaseTAD;

// One run of the object distribution: how often every object is visited, the
// longest shift in voxels, the domain the objects live in, the seed of the
// global generator and the voxelizer's thread count (results do not depend
// on it).
struct Distributor {
    int iterations = 0;
    int shiftDistance = 1;
    Domain domain;
    int randomSeed = 0;
    int threads = 1;
};

// The voxel offsets (i, j, k)·h with 0 < i² + j² + k² <= d², i outermost and
// k innermost; empty for d < 1.
std::vector<Vec3<double>> distributionShifts(double voxelLength, int shiftDistance);

// Shakes objects that are free of overlap: for every iteration each object,
// in a random order, is moved by the first shift of a random order of all
// shifts that leaves it free of the others, or stays where it was. The
// objects are then wrapped into the domain box. False with errorText for an
// initial overlap, a cancel or a shift distance whose shift list cannot be
// held; the objects may then be partly moved.
bool distributeObjects(const Distributor& distributor, QString& errorText,
                       std::vector<std::unique_ptr<BaseTAD>>& objects, const std::vector<int>& materialIDs);

// Stretches the object positions so that the box the objects occupy fills the
// domain; sizes stay. Nothing for objects that occupy no voxel.
void fitObjectsToDomain(const Distributor& distributor, std::vector<std::unique_ptr<BaseTAD>>& objects);

} // namespace tessaro
