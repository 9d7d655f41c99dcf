/*
 * Reads a run's geometry description and answers questions about it voxel by voxel: is something
 * closed or changing near a box, is a box wholly solid, do open voxels connect two end planes. The
 * constructor sets up at most one structure and one resistivity source; either may stay null, and
 * each query handles that case itself. closedNear and changesNear widen the box by a source's
 * embed and fold what sticks out of a periodic side back into the domain before they test voxels,
 * while isBlank and joinsEndPlanes work without a margin. Boxes are half-open throughout: lower is
 * included, upper is not.
 */
#include "tools/adaptivesolver/driver/GeometryInput.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tessaro::Ramix {

GeometryInput::GeometryInput(const Box& partitionCube, const SettingsNode& input)
{
    std::int16_t edge = 0;
    for (int a = 0; a < 3; ++a) {
        edge = std::max(edge, partitionCube.extent(a));
    }
    // Counts the trailing zero bits of the largest edge, which for a power of two is its exponent:
    // 8 is 1000 in binary, so bits 0 to 2 set levels to 1, 2 and 3, and bit 3 ends the loop. An
    // edge of 0 has no set bit to stop at, hence the separate test; levels then stays 0.
    for (int bit = 0; edge != 0 && ((edge >> bit) & 1) == 0; ++bit) {
        levels = bit + 1;
    }
    const std::string size = input.value("max_cell_size", "0");
    maxCellSize = fromString<std::int32_t>(size);
    // Outside 0 to 6 the limit 2^(6 - size) would be a fraction or wrap.
    reportError(maxCellSize < 0 || maxCellSize > 6, "MaxCellSize must lie between 0 and 6, not " + size);

    // Only the first child of an entry counts, and a name other than the two below is passed over.
    // A later entry of the same kind replaces the source and embed of an earlier one.
    SettingsNode::forEachListEntry(input, "geometry", [this](const SettingsNode& entry) {
        if (entry.children().empty()) {
            return;
        }
        const SettingsNode& source = *entry.children().front();
        if (source.name() == "tst") {
            // An entry without its own embed gets a margin of one voxel; the member's default of 0
            // remains only when no such entry exists.
            structureEmbed = fromString<std::int16_t>(source.value("embed", "1"));
            structureSource = std::make_unique<StructureInput>(source);
            structureSource->boundaries = BoundarySetup(source, BoundarySetup::HeldKeysOnly{});
            structureName = source.value("name", "");
        } else if (source.name() == "tfr") {
            resistivityEmbed = fromString<std::int16_t>(source.value("embed", "1"));
            resistivitySource = std::make_unique<ResistivityFieldInput>(source);
        }
    });
}

namespace {

// The box clipped into the source's box; false when nothing is left.
bool clipInto(const Box& box, const Box& source, Box& clipped)
{
    // Boxes that merely touch share no voxel: 0 to 4 against 4 to 8 gives lower 4 and upper 4, so
    // the result is false. The early return leaves the later axes of clipped unwritten, so callers
    // read it only after true.
    for (int a = 0; a < 3; ++a) {
        clipped.lower[a] = std::max(box.lower[a], source.lower[a]);
        clipped.upper[a] = std::min(box.upper[a], source.upper[a]);
        if (clipped.upper[a] <= clipped.lower[a]) {
            return false;
        }
    }
    return true;
}

// Stops at the first voxel that passes. An empty box yields false, so a caller asking "are all
// voxels solid" by negating the test has to rule out empty boxes first.
template <typename Test>
bool anyVoxel(const Box& b, const Test& test)
{
    for (int x = b.lower[0]; x < b.upper[0]; ++x) {
        for (int y = b.lower[1]; y < b.upper[1]; ++y) {
            for (int z = b.lower[2]; z < b.upper[2]; ++z) {
                if (test(x, y, z)) {
                    return true;
                }
            }
        }
    }
    return false;
}

// An empty box is never inside, which keeps isBlank from calling a box without voxels solid.
bool inside(const Box& box, const Box& source)
{
    for (int a = 0; a < 3; ++a) {
        if (box.lower[a] < source.lower[a] || box.upper[a] > source.upper[a] || box.upper[a] <= box.lower[a]) {
            return false;
        }
    }
    return true;
}

}  // namespace

namespace {

// A range of voxels along one axis, upper excluded.
struct Segment {
    std::int16_t lower;
    std::int16_t upper;
};

// The widened box's parts along each axis: on a periodic axis the parts
// beyond the domain's sides move to its other end (at most one domain
// length of them).
struct WrappedBox {
    // Only the first count[a] entries of parts[a] are set; there are at most three, for the
    // overhang below, the middle and the overhang above.
    Segment parts[3][3]{};
    int count[3]{};
    // Kept for changesNear, which compares the two ends of the domain only on an axis where the
    // widened box crosses a side.
    bool wraps[3]{};

    WrappedBox(const Box& box, std::int16_t margin, const Box& domain, std::uint8_t periodicAxes)
    {
        for (int a = 0; a < 3; ++a) {
            // Worked out in int, since a corner plus its margin may leave the 16-bit range.
            const int lower = box.lower[a] - margin;
            const int upper = box.upper[a] + margin;
            const int dl = domain.lower[a];
            const int du = domain.upper[a];
            const int length = du - dl;
            // A box that ends exactly on the side does not wrap. Without wrapping, the part may
            // reach past the domain, and closedNear then clips it to the source's box.
            wraps[a] = ((periodicAxes >> a) & 1u) != 0 && (lower < dl || upper > du);
            if (!wraps[a]) {
                parts[a][count[a]++] = {static_cast<std::int16_t>(lower), static_cast<std::int16_t>(upper)};
                continue;
            }
            if (lower < dl) {
                // With a domain of 0 to 16, a box of 0 to 4 and a margin of 2, lower is -2: this
                // part becomes 14 to 16 and the middle one 0 to 6. The max keeps an overhang
                // longer than the domain from leaving it again.
                parts[a][count[a]++] = {static_cast<std::int16_t>(std::max(lower + length, dl)),
                                        static_cast<std::int16_t>(du)};
            }
            // When both sides are crossed, the parts can overlap. That costs repeated tests but
            // cannot alter an "any" answer.
            parts[a][count[a]++] = {static_cast<std::int16_t>(std::max(lower, dl)),
                                    static_cast<std::int16_t>(std::min(upper, du))};
            if (upper > du) {
                parts[a][count[a]++] = {static_cast<std::int16_t>(dl),
                                        static_cast<std::int16_t>(std::min(upper - length, du))};
            }
        }
    }

    // Whether the test holds for one of the boxes the parts make up.
    template <typename Test>
    bool any(const Test& test) const
    {
        // Each combination of one part per axis is a box of its own, up to 27 when all three axes
        // overhang on both sides.
        for (int i = 0; i < count[0]; ++i) {
            for (int j = 0; j < count[1]; ++j) {
                for (int k = 0; k < count[2]; ++k) {
                    Box b;
                    const Segment* s[3] = {&parts[0][i], &parts[1][j], &parts[2][k]};
                    for (int a = 0; a < 3; ++a) {
                        b.lower[a] = s[a]->lower;
                        b.upper[a] = s[a]->upper;
                    }
                    if (test(b)) {
                        return true;
                    }
                }
            }
        }
        return false;
    }
};

// Whether the value differs between the voxels on the two ends of the
// domain along the axis, over the box's cross-section (inside the source).
template <typename Value>
bool changesAcrossSide(const Box& section, const Box& source, const Box& domain, int axis, const Value& value)
{
    const int last = domain.upper[axis] - 1;
    const int first = domain.lower[axis];
    // Both end planes must lie in the source, otherwise there is no pair of values to compare and
    // no change is reported.
    if (last < source.lower[axis] || last >= source.upper[axis] || first < source.lower[axis] ||
        first >= source.upper[axis]) {
        return false;
    }
    const int a = (axis + 1) % 3;
    const int c = (axis + 2) % 3;
    int p[3];
    int q[3];
    // The section's own range along the axis plays no role; only its extent on the other two axes
    // selects the voxel pairs.
    for (p[c] = std::max(section.lower[c], source.lower[c]); p[c] < std::min(section.upper[c], source.upper[c]); ++p[c]) {
        for (p[a] = std::max(section.lower[a], source.lower[a]); p[a] < std::min(section.upper[a], source.upper[a]);
             ++p[a]) {
            q[a] = p[a];
            q[c] = p[c];
            p[axis] = last;
            q[axis] = first;
            if (!(value(p[0], p[1], p[2]) == value(q[0], q[1], q[2]))) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

bool GeometryInput::closedNear(const Box& box, const Box& domain, std::uint8_t periodicAxes) const
{
    // A negative margin does not shrink the box below the cell's own.
    const auto margin = [](std::int16_t embed) { return std::max<std::int16_t>(embed, 0); };
    // Scratch space shared by both lambdas; clipInto refills it before anyVoxel reads it.
    Box b;
    if (structureSource &&
        WrappedBox(box, margin(structureEmbed), domain, periodicAxes).any([&](const Box& part) {
            return clipInto(part, structureSource->interval(), b) &&
                anyVoxel(b, [&](int x, int y, int z) { return structureSource->isSolid(x, y, z); });
        })) {
        return true;
    }
    return resistivitySource &&
        WrappedBox(box, margin(resistivityEmbed), domain, periodicAxes).any([&](const Box& part) {
            return clipInto(part, resistivitySource->interval(), b) &&
                anyVoxel(b, [&](int x, int y, int z) { return resistivitySource->isResistive(x, y, z); });
        });
}

bool GeometryInput::changesNear(const Box& box, const Box& domain, std::uint8_t periodicAxes, int axis) const
{
    if (structureSource) {
        // The embed is used as it stands here, so unlike in closedNear a negative one narrows the
        // box.
        const WrappedBox wrapped(box, structureEmbed, domain, periodicAxes);
        const auto voxel = [&](int x, int y, int z) { return structureSource->voxel(x, y, z); };
        if (wrapped.any([&](const Box& part) {
                return structureSource->changesAlong(part, axis) ||
                    (wrapped.wraps[axis] &&
                     changesAcrossSide(part, structureSource->interval(), domain, axis, voxel));
            })) {
            return true;
        }
    }
    if (resistivitySource) {
        const WrappedBox wrapped(box, resistivityEmbed, domain, periodicAxes);
        const auto value = [&](int x, int y, int z) { return resistivitySource->value(x, y, z); };
        return wrapped.any([&](const Box& part) {
            return resistivitySource->changesAlong(part, axis) ||
                (wrapped.wraps[axis] && changesAcrossSide(part, resistivitySource->interval(), domain, axis, value));
        });
    }
    return false;
}

bool GeometryInput::isBlank(const Box& box) const
{
    if (!structureSource || !inside(box, structureSource->interval())) {
        return false;
    }
    if (anyVoxel(box, [&](int x, int y, int z) { return !structureSource->isSolid(x, y, z); })) {
        return false;
    }
    // Voxels outside the resistivity source have no resistivity, so only the overlap needs
    // testing, and no overlap leaves the box blank.
    Box b;
    return !(resistivitySource && clipInto(box, resistivitySource->interval(), b) &&
             anyVoxel(b, [&](int x, int y, int z) { return resistivitySource->isResistive(x, y, z); }));
}

bool GeometryInput::joinsEndPlanes(int axis, const Box& domain, std::uint8_t periodicAxes) const
{
    if (!structureSource) {
        return true;
    }
    const Box& box = structureSource->interval();
    std::int64_t n[3];
    for (int a = 0; a < 3; ++a) {
        n[a] = box.extent(a);
        // Matching the domain across the axis also makes n[a] the period there, which the wrapped
        // neighbour step below relies on. The extent along the axis itself may differ from the
        // domain's.
        if (n[a] <= 0 || (a != axis && (box.lower[a] != domain.lower[a] || box.upper[a] != domain.upper[a]))) {
            return true;
        }
    }
    Box b;
    const bool resistive = resistivitySource && clipInto(box, resistivitySource->interval(), b);
    // Takes positions counted from the structure's lower corner and shifts them to source
    // coordinates. A solid voxel still counts as open where it is resistive; b is read only when
    // the clip succeeded.
    const auto open = [&](std::int64_t x, std::int64_t y, std::int64_t z) {
        const int p[3] = {static_cast<int>(x + box.lower[0]), static_cast<int>(y + box.lower[1]),
                          static_cast<int>(z + box.lower[2])};
        if (!structureSource->isSolid(p[0], p[1], p[2])) {
            return true;
        }
        return resistive && p[0] >= b.lower[0] && p[0] < b.upper[0] && p[1] >= b.lower[1] && p[1] < b.upper[1] &&
            p[2] >= b.lower[2] && p[2] < b.upper[2] && resistivitySource->isResistive(p[0], p[1], p[2]);
    };
    // x slowest, z fastest, as the source keeps its voxels.
    const auto index = [&](const std::int64_t (&q)[3]) { return static_cast<std::uint64_t>((q[0] * n[1] + q[1]) * n[2] + q[2]); };
    std::vector<bool> seen(static_cast<std::size_t>(n[0] * n[1] * n[2]), false);
    std::vector<std::uint64_t> front;
    std::vector<std::uint64_t> next;
    const int u = (axis + 1) % 3;
    const int w = (axis + 2) % 3;
    std::int64_t q[3];
    // A straight open line along the axis is such a path: most structures
    // have one, and a line ends at its first closed voxel, where the search
    // below visits every open voxel before it reaches the far plane.
    for (q[u] = 0; q[u] < n[u]; ++q[u]) {
        for (q[w] = 0; q[w] < n[w]; ++q[w]) {
            q[axis] = 0;
            while (q[axis] < n[axis] && open(q[0], q[1], q[2])) {
                ++q[axis];
            }
            if (q[axis] == n[axis]) {
                return true;
            }
        }
    }
    // Seeds: the open voxels of the first plane.
    q[axis] = 0;
    for (q[u] = 0; q[u] < n[u]; ++q[u]) {
        for (q[w] = 0; q[w] < n[w]; ++q[w]) {
            if (open(q[0], q[1], q[2])) {
                // Marked when queued, not when visited, so a voxel enters the front at most once
                // and the search ends.
                seen[index(q)] = true;
                front.push_back(index(q));
            }
        }
    }
    while (!front.empty()) {
        next.clear();
        for (const std::uint64_t i : front) {
            std::int64_t p[3] = {static_cast<std::int64_t>(i) / (n[1] * n[2]),
                                 (static_cast<std::int64_t>(i) / n[2]) % n[1], static_cast<std::int64_t>(i) % n[2]};
            if (p[axis] == n[axis] - 1) {
                return true;
            }
            for (int a = 0; a < 3; ++a) {
                // The axis itself must not wrap even when periodic, since a step from the first
                // plane would then land directly on the last one.
                const bool wraps = a != axis && ((periodicAxes >> a) & 1u) != 0;
                for (const int step : {-1, 1}) {
                    std::int64_t r[3] = {p[0], p[1], p[2]};
                    r[a] += step;
                    if (r[a] < 0 || r[a] >= n[a]) {
                        if (!wraps) {
                            continue;
                        }
                        // Adding n[a] first matters because % keeps the sign of a negative
                        // operand: with n = 8, -1 becomes 7 and 8 becomes 0.
                        r[a] = (r[a] + n[a]) % n[a];
                    }
                    const std::uint64_t j = index(r);
                    if (!seen[j] && open(r[0], r[1], r[2])) {
                        seen[j] = true;
                        next.push_back(j);
                    }
                }
            }
        }
        // Swapping lets both vectors keep their storage from round to round; the old front is
        // cleared at the start of the next one.
        front.swap(next);
    }
    // The front ran dry before reaching the far plane, so closed voxels separate the two ends.
    return false;
}

}  // namespace tessaro::Ramix
