/*
 * Adds cell results to strided float buffers. Each add picks a weight by the box's contact code
 * and adds to the slot of the wrapped voxel index, so the buffers must start at zero and both the
 * contact and the wrap box must be set first.
 */
#include "tools/adaptivesolver/results/FieldWriter.h"

namespace tessaro::Ramix {

// A bit mask built by shifting, not a shift by the loop index: GCC 12 with
// the undefined-behaviour sanitizer at -O1 miscompiles the latter.
int FieldWriter::contactCode(const Box& box) const
{
    unsigned code = 0;
    unsigned bit = 1;
    // Each axis takes two bits: touching the lower x and the upper z bound gives 1 + 32 = 33. The
    // code stays below 64, the size of the weight tables.
    for (int a = 0; a < 3; ++a, bit <<= 2) {
        if (box.lower[a] == contactBox.lower[a]) {
            code |= bit;
        }
        if (box.upper[a] == contactBox.upper[a]) {
            code |= bit << 1;
        }
    }
    return static_cast<int>(code);
}

float& FieldWriter::slot(std::size_t quantity, std::int64_t index)
{
    const Quantity& q = quantities[quantity];
    return data[q.field][q.offset + static_cast<std::size_t>(index) * stride[q.field]];
}

void FieldWriter::addPressure(const Box& box, double value)
{
    const int code = contactCode(box);
    const std::array<std::int64_t, 3> p0{box.lower[0], box.lower[1], box.lower[2]};
    const std::array<std::int64_t, 3> p1{box.lower[0] + 1, box.lower[1], box.lower[2]};
    const std::int64_t s0 = wrapBox.periodicLinearIndex(p0);
    float& first = slot(3, s0);
    // Equal indices mean that x wraps onto the same voxel, as in a wrap box one voxel wide; the
    // value then replaces the slot's content.
    if (s0 == wrapBox.periodicLinearIndex(p1)) {
        first = static_cast<float>(value);
        return;
    }
    first = static_cast<float>(pressureWeight[static_cast<std::size_t>(code)] * value + first);
}

void FieldWriter::addVelocity(int axis, const Box& box, const std::array<double, 2>& pair)
{
    const int code = contactCode(box);
    const Weights& weights = axis == 0 ? velocityWeightX : (axis == 1 ? velocityWeightY : velocityWeightZ);
    const std::array<std::int64_t, 3> p0{box.lower[0], box.lower[1], box.lower[2]};
    std::array<std::int64_t, 3> p1 = p0;
    ++p1[static_cast<std::size_t>(axis)];
    const auto q = static_cast<std::size_t>(axis);
    const std::int64_t s0 = wrapBox.periodicLinearIndex(p0);
    const std::int64_t s1 = wrapBox.periodicLinearIndex(p1);
    // Both faces share one slot here, so it takes their mean: {2, 4} stores 3.
    if (s0 == s1) {
        slot(q, s0) = static_cast<float>((pair[0] + pair[1]) / 2);
        return;
    }
    const auto& w = weights[static_cast<std::size_t>(code)];
    float& low = slot(q, s0);
    low = static_cast<float>(w[0] * pair[0] + low);
    float& high = slot(q, s1);
    // The next cell along the axis adds to this slot as its lower face: with weights of 0.5 a
    // shared value of 4 becomes 2 + 2.
    high = static_cast<float>(w[1] * pair[1] + high);
}

}  // namespace tessaro::Ramix
