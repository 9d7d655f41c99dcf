#pragma once

#include "tools/adaptivesolver/setup/Interval.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessaro::Ramix {

// The float fields that the cell writer fills for one slab: per quantity
// (x, y, z velocity, pressure) a field and an element offset, per field a
// stride and a buffer. A value goes to the box's lower corner; a face value
// pair to the two faces of that voxel along the component's axis, each
// added with the weight of the box's contact code, so that the two cells of
// a shared face sum to the face value.
struct FieldWriter {
    struct Quantity {
        std::size_t field = 0;
        std::size_t offset = 0;
    };
    using Weights = std::array<std::array<double, 2>, 64>;

    Box contactBox;
    // x, y, z velocity, then pressure.
    std::array<Quantity, 4> quantities{};
    std::vector<std::size_t> stride;
    std::vector<float*> data;
    std::array<double, 64> pressureWeight{};
    Weights velocityWeightX{};
    Weights velocityWeightY{};
    Weights velocityWeightZ{};
    Box region;
    Box wrapBox;

    // Bit 2a: the box's lower bound on axis a is the contact box's; bit 2a+1
    // the upper bounds.
    int contactCode(const Box& box) const;

    void addPressure(const Box& box, double value);
    void addVelocityX(const Box& box, const std::array<double, 2>& pair) { addVelocity(0, box, pair); }
    void addVelocityY(const Box& box, const std::array<double, 2>& pair) { addVelocity(1, box, pair); }
    void addVelocityZ(const Box& box, const std::array<double, 2>& pair) { addVelocity(2, box, pair); }

private:
    void addVelocity(int axis, const Box& box, const std::array<double, 2>& pair);
    float& slot(std::size_t quantity, std::int64_t index);
};

}  // namespace tessaro::Ramix
