/*
 * Tests an object's voxels against what the grids already hold, counts them, and takes an object
 * back out. The queries hand the object to dispatch with a mode and read the answer from its
 * result or from the per-thread lists, which the counting calls zero first. Removal samples the
 * object into the stacks, rids the pair label table of the removed label if there is a label grid,
 * then walks the stacks to update labels, materials and slice statistics. Lists, table and overlap
 * limit are members, so these operations must not overlap on one Voxelizer.
 */
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/TimerScope.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG32.h"
#include "structure/voxelizer/Voxelizer.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tessaro {

// Builds the ball of offsets that checkVoxel scans in mode 2. The magnitude of d sets the radius
// and its sign picks the rule there, so -2 and 2 give the same list. The grid size must be set
// first, since an axis of one voxel gets offset 0 only.
void Voxelizer::setIsolationDistance(double d)
{
    m_isolationDistance = d;
    m_neighbourOffsets.clear();
    const int R = static_cast<int>(std::ceil(std::abs(d)));
    // Sums of integer squares are compared, so dropping the fraction changes nothing. In a 3D grid
    // d = 1.5 gives R = 2 and D2 = 2: the centre, 6 face and 12 edge neighbours stay, while
    // (1,1,1) with its sum of 3 is left out.
    const auto D2 = static_cast<std::int64_t>(d * d);
    int range[3];
    for (int a = 0; a < 3; ++a)
        range[a] = m_n[a] > 1 ? R : 0;
    for (int dx = -range[0]; dx <= range[0]; ++dx)
        for (int dy = -range[1]; dy <= range[1]; ++dy)
            for (int dz = -range[2]; dz <= range[2]; ++dz)
                if (static_cast<std::int64_t>(dx) * dx + static_cast<std::int64_t>(dy) * dy +
                        static_cast<std::int64_t>(dz) * dz <=
                    D2)
                    m_neighbourOffsets.push_back({static_cast<std::int16_t>(dx), static_cast<std::int16_t>(dy),
                                                  static_cast<std::int16_t>(dz)});
}

// True where the object may occupy the voxel. Without a 4-bit grid every voxel passes, even in
// mode 3 with a mask set.
bool Voxelizer::checkVoxel(int x, int y, int z) const
{
    if (m_vg == nullptr)
        return true;
    switch (m_overlapCheck) {
    case 1:
        return m_vg->get(x, y, z) == 0;
    // With a distance of 0 or more, one filled neighbour refuses the voxel. With a negative
    // distance the rule turns round: one empty neighbour, the voxel itself included, accepts it.
    case 2: {
        const bool keepAway = m_isolationDistance >= 0;
        if (!keepAway && m_neighbourOffsets.empty())
            return true;
        for (const VoxelCoord& o : m_neighbourOffsets) {
            std::int64_t q[3] = {static_cast<std::int64_t>(x) + o.x, static_cast<std::int64_t>(y) + o.y,
                                 static_cast<std::int64_t>(z) + o.z};
            bool inside = true;
            for (int a = 0; a < 3; ++a)
                inside = wrapAxis(a, q[a]) && inside;
            // A neighbour outside the grid counts as neither filled nor empty.
            if (!inside)
                continue;
            const unsigned char v =
                m_vg->get(static_cast<int>(q[0]), static_cast<int>(q[1]), static_cast<int>(q[2]));
            if (keepAway && v != 0)
                return false;
            if (!keepAway && v == 0)
                return true;
        }
        return keepAway;
    }
    case 3:
        return m_checkMask == nullptr || m_checkMask->get(x, y, z) == 0;
    default:
        return true;
    }
}

// Tells whether checkVoxel depends on voxels that adding objects changes. addObjectsToVG then adds
// one object at a time, because a batch samples its objects before writing any, and they would not
// see each other. Mode 3 reads the mask instead.
bool Voxelizer::checkReadsGrid() const
{
    return m_vg != nullptr && (m_overlapCheck == 1 || m_overlapCheck == 2);
}

bool Voxelizer::checkOverlap(const BaseTAD* object)
{
    const TimerScope timer("Voxelizer::checkOverlap(BaseTAD*)");
    bool supported = false;
    const bool ok = dispatch(object, VoxelizeMode::Check, supported, allThreads());
    // An object of another class is accepted untested.
    return !supported || ok;
}

std::int64_t Voxelizer::countOverlap(const BaseTAD* object)
{
    return countOverlap(object, -1);
}

std::int64_t Voxelizer::countOverlap(const BaseTAD* object, std::int64_t limit)
{
    const TimerScope timer("Voxelizer::countOverlap");
    for (auto& lists : m_lists)
        lists.overlapCount = 0;
    bool supported = false;
    m_overlapLimit = limit < 0 ? -1 : limit;
    try {
        dispatch(object, VoxelizeMode::CountOverlap, supported, allThreads());
    } catch (...) {
        // The limit is a member, so it is reset on this path too; otherwise it would still be set
        // for the next dispatch.
        m_overlapLimit = -1;
        throw;
    }
    m_overlapLimit = -1;
    std::int64_t sum = 0;
    for (const auto& lists : m_lists)
        sum += lists.overlapCount;
    return sum;
}

std::int64_t Voxelizer::countObjectVoxels(const BaseTAD* object)
{
    const TimerScope timer("Voxelizer::countObjectVoxels");
    for (auto& lists : m_lists)
        lists.objectVoxelCount = 0;
    bool supported = false;
    dispatch(object, VoxelizeMode::CountObject, supported, allThreads());
    std::int64_t sum = 0;
    for (const auto& lists : m_lists)
        sum += lists.objectVoxelCount;
    return sum;
}

// Appends the plain labels behind a pair label to out, which is not cleared. With entries (1, 2)
// as -1 and (-1, 3) as -2, key -2 yields 1, 2, 3. A key that is no pair label returns false and
// leaves out as it was.
bool Voxelizer::expandLabel(std::int32_t key, std::vector<std::int32_t>& out) const
{
    const auto entryOf = [this](std::int32_t label) -> const LabelPair* {
        for (const LabelPair& e : m_labelPairs) {
            if (e.pairLabel == label)
                return &e;
        }
        return nullptr;
    };
    const LabelPair* root = entryOf(key);
    if (root == nullptr)
        return false;
    // Depth first, first before second, without recursion: a long chain of
    // pair labels would otherwise nest as deep as the chain.
    std::vector<std::int32_t> pending{root->second, root->first};
    while (!pending.empty()) {
        const std::int32_t label = pending.back();
        pending.pop_back();
        if (const LabelPair* e = entryOf(label)) {
            pending.push_back(e->second);
            pending.push_back(e->first);
        } else {
            out.push_back(label);
        }
    }
    return true;
}

// Finds the pair label that stands for exactly these plain labels, in whatever order or nesting
// they were paired. Both sides are sorted, so duplicates count too. The result is 0 if there is
// none.
bool Voxelizer::findPairLabel(std::vector<std::int32_t> labels, std::int32_t& result) const
{
    result = 0;
    std::sort(labels.begin(), labels.end());
    for (const LabelPair& e : m_labelPairs) {
        std::vector<std::int32_t> set;
        expandLabel(e.pairLabel, set);
        if (set.size() != labels.size())
            continue;
        std::sort(set.begin(), set.end());
        if (set == labels) {
            result = e.pairLabel;
            return true;
        }
    }
    return false;
}

// Example with entries (1, 2) as -1 and (-1, 3) as -2, the last label used, and L = 2: voxels with
// -1 become 1, those with -2 get the new label -3 for (1, 3), and both old entries go.
void Voxelizer::removeFromVG(const BaseTAD* object, std::int32_t L, unsigned char m)
{
    const TimerScope timer("Voxelizer::removeFromVG");
    addToStack(object);
    std::vector<std::pair<std::int32_t, std::int32_t>> replacements;
    if (m_vg32 != nullptr) {
        std::vector<std::size_t> erase;
        // The size is read anew each round, so entries appended below are visited as well; they do
        // not contain L and are skipped. An entry built on an erased one contains L too and goes
        // in the same pass, so no reference is left dangling.
        for (std::size_t c = 0; c < m_labelPairs.size(); ++c) {
            const std::int32_t B = m_labelPairs[c].pairLabel;
            std::vector<std::int32_t> S;
            expandLabel(B, S);
            if (std::find(S.begin(), S.end(), L) == S.end())
                continue;
            if (S.size() == 2) {
                replacements.emplace_back(B, S[0] == L ? S[1] : S[0]);
            } else {
                std::vector<std::int32_t> Q;
                for (std::int32_t s : S) {
                    if (s != L)
                        Q.push_back(s);
                }
                std::int32_t now = 0;
                std::int32_t X = 0;
                if (findPairLabel(Q, X)) {
                    now = X;
                } else if (Q.size() == 2) {
                    now = --m_lastPairLabel;
                    m_labelPairs.push_back({Q[0], Q[1], now});
                } else {
                    bool handled = false;
                    // A table entry joins two labels, so a larger set needs an existing label for
                    // all but one of its members, which is then paired with that one.
                    for (std::size_t j = 0; j < Q.size() && !handled; ++j) {
                        std::vector<std::int32_t> rest = Q;
                        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(j));
                        if (findPairLabel(rest, X)) {
                            now = --m_lastPairLabel;
                            m_labelPairs.push_back({X, Q[j], now});
                            handled = true;
                        }
                    }
                    if (!handled)
                        logDebug("Overlap not handled properly!!!\n");
                }
                replacements.emplace_back(B, now);
            }
            erase.push_back(c);
        }
        // Back to front, so that the remaining indices stay valid.
        for (auto it = erase.rbegin(); it != erase.rend(); ++it)
            m_labelPairs.erase(m_labelPairs.begin() + static_cast<std::ptrdiff_t>(*it));
    }
    removeStackFromVG(L, replacements, m);
    // Must come before clearStacks, which would leave nothing to count.
    if (countStatistics && stackSize() > 0)
        m_sliceStatistics.changeObjectCount(-1);
    clearStacks();
}

// Each voxel may be listed only once: in overlap mode 4 a second visit would take another 1 off
// its count.
void Voxelizer::removeStackFromVG(std::int32_t L, std::vector<std::pair<std::int32_t, std::int32_t>>& replacements,
                                  unsigned char m)
{
    const TimerScope timer("Voxelizer::removeStackFromVG");
    std::vector<bool> touched[3];
    if (countStatistics) {
        for (int axis = 0; axis < 3; ++axis)
            touched[axis].assign(static_cast<std::size_t>(m_n[axis]), false);
    }
    for (const auto& lists : m_lists) {
        const auto& stack = lists.stack;
        for (const VoxelCoord& v : stack) {
            const int x = v.x;
            const int y = v.y;
            const int z = v.z;
            if (countStatistics) {
                touched[0][static_cast<std::size_t>(x)] = true;
                touched[1][static_cast<std::size_t>(y)] = true;
                touched[2][static_cast<std::size_t>(z)] = true;
            }
            if (m_vg32 != nullptr) {
                const auto label = static_cast<std::int32_t>(m_vg32->get(x, y, z));
                std::int32_t now = label;
                if (label == L) {
                    now = 0;
                } else {
                    for (const auto& [from, to] : replacements) {
                        if (from == label) {
                            now = to;
                            break;
                        }
                    }
                }
                if (now != label) {
                    m_vg32->set(x, y, z, static_cast<unsigned int>(now));
                    // With a 4-bit grid writeMaterial keeps the counts. With labels alone only the
                    // count of empty voxels is kept, matching the decrement in writeVoxels.
                    if (m_vg == nullptr && now == 0)
                        ++m_materialCounts[0];
                }
            }
            if (m_vg != nullptr) {
                const unsigned char v0 = m_vg->get(x, y, z);
                if (m_overlapMode == 4) {
                    writeMaterial(x, y, z, v0 > 1 ? static_cast<unsigned char>(v0 - 1) : 0);
                } else if (v0 == m) {
                    writeMaterial(x, y, z, 0);
                }
            }
        }
    }
    if (countStatistics) {
        for (int axis = 0; axis < 3; ++axis) {
            for (std::size_t i = 0; i < touched[axis].size(); ++i) {
                // Once per slice, however many voxels lie in it, to undo the single increment of
                // addStackToVG.
                if (touched[axis][i])
                    m_sliceStatistics.changeSliceCount(axis, i, -1);
            }
        }
    }
    replacements.clear();
}

// True if the object's highest voxel along the axis lies in the last margin + 1 layers or beyond:
// with 100 voxels and margin 2, from index 97 up. The signed stacks stay filled afterwards.
bool Voxelizer::reachesUpperFace(const BaseTAD* object, int axis, int margin)
{
    clearSignedStacks();
    addToSignedStack(object);
    if (axis < 0 || axis > 2)
        return false;
    bool any = false;
    int largest = 0;
    for (const auto& lists : m_lists) {
        const auto& stack = lists.signedStack;
        for (const VoxelCoord& v : stack) {
            const int value = axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
            // The first voxel is taken whatever its value, so an object wholly at negative
            // coordinates is not mistaken for one reaching 0.
            if (!any || value > largest)
                largest = value;
            any = true;
        }
    }
    return any && largest >= m_n[axis] - margin - 1;
}

}  // namespace tessaro
