#pragma once

#include "tools/adaptivesolver/setup/Interval.h"

#include <array>
#include <vector>

namespace tessaro::Ramix {

// The velocity/pressure input of the current slab: per voxel point of the
// box (x fastest) a pressure and three face-value pairs. The means clip the
// cell box to the reader's box.
struct FieldReader {
    Box box;
    std::vector<double> pressure;
    std::vector<std::array<double, 2>> velocityX;
    std::vector<std::array<double, 2>> velocityY;
    std::vector<std::array<double, 2>> velocityZ;

    std::size_t indexOf(int x, int y, int z) const;
    double meanPressure(const Box& cell) const;
    std::array<double, 2> meanVelocityX(const Box& cell) const { return meanPair(velocityX, cell); }
    std::array<double, 2> meanVelocityY(const Box& cell) const { return meanPair(velocityY, cell); }
    std::array<double, 2> meanVelocityZ(const Box& cell) const { return meanPair(velocityZ, cell); }

private:
    std::array<double, 2> meanPair(const std::vector<std::array<double, 2>>& values, const Box& cell) const;
};

// The flow-resistivity input: one value per voxel point of the box.
struct ResistivityReader {
    Box box;
    std::vector<double> values;

    double meanValue(const Box& cell) const;
};

// The part of the cell inside the reader's box.
Box clipBox(const Box& cell, const Box& reader);

}  // namespace tessaro::Ramix
