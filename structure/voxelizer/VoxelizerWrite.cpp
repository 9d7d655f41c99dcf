#include "core/TSUtilityLib/TimerScope.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG32.h"
#include "structure/voxelizer/Voxelizer.h"

#include <bit>
#include <unordered_map>

namespace tessaro {

namespace {

constexpr unsigned char maxMaterial = 15;

}  // namespace

bool Voxelizer::addToVG(const BaseTAD* object, unsigned char material, std::int32_t label)
{
    const TimerScope timer("Voxelizer::addToVG");
    if (material == 0 && m_overlapMode == 3)
        return true;
    // The 4-bit grid cannot hold more; a larger ID would be truncated into
    // another material.
    if (material > maxMaterial || (m_overlapMode == 3 && m_givenMaterial > maxMaterial))
        return false;
    m_overwrittenLabels = 0;
    if (!addToStack(object))
        return false;
    const bool written = addStackToVG(material, label);
    if (countStatistics && stackSize() > 0)
        m_sliceStatistics.changeObjectCount(1);
    clearStacks();
    return written;
}

void Voxelizer::writeMaterial(int x, int y, int z, unsigned char value)
{
    const unsigned char old = m_vg->get(x, y, z);
    m_vg->set(x, y, z, value);
    --m_materialCounts[old];
    ++m_materialCounts[value];
}

std::int32_t Voxelizer::pairLabelFor(std::int32_t b, std::int32_t c)
{
    if (c == 0 || c == b)
        return b;
    for (const LabelPair& entry : m_labelPairs) {
        if ((c == entry.pairLabel && (b == entry.first || b == entry.second)) ||
            (b == entry.first && c == entry.second) || (c == entry.first && b == entry.second))
            return entry.pairLabel;
    }
    --m_lastPairLabel;
    m_labelPairs.push_back({b, c, m_lastPairLabel});
    return m_lastPairLabel;
}

bool Voxelizer::addStackToVG(unsigned char a, std::int32_t b)
{
    const TimerScope timer("Voxelizer::addStackToVG");
    std::vector<bool> touched[3];
    if (countStatistics) {
        for (int axis = 0; axis < 3; ++axis)
            touched[axis].assign(static_cast<std::size_t>(m_n[axis]), false);
    }
    // Within one write the new label is fixed, so the pair label depends only
    // on the old label; the table search runs once per distinct old label.
    std::unordered_map<std::int32_t, std::int32_t> pairFor;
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
            if (m_vg != nullptr) {
                const unsigned char old = m_vg->get(x, y, z);
                unsigned char now;
                switch (m_overlapMode) {
                case 1:
                    now = a;
                    break;
                case 2:
                    now = old != 0 ? old : a;
                    break;
                case 3:
                    now = old != 0 ? static_cast<unsigned char>(m_givenMaterial) : a;
                    break;
                case 4:
                    // The count saturates at the largest ID the grid holds.
                    now = old < maxMaterial ? static_cast<unsigned char>(old + 1) : maxMaterial;
                    break;
                default:
                    now = static_cast<unsigned char>(a | old);
                    break;
                }
                writeMaterial(x, y, z, now);
            }
            if (m_vg32 != nullptr) {
                const auto c = static_cast<std::int32_t>(m_vg32->get(x, y, z));
                std::int32_t now;
                switch (m_overlapHandling) {
                case 1:
                    now = c != 0 ? c : b;
                    break;
                case 2:
                    now = c != 0 ? m_overlapLabel : b;
                    break;
                case 3: {
                    const auto found = pairFor.find(c);
                    if (found != pairFor.end()) {
                        now = found->second;
                    } else {
                        now = pairLabelFor(b, c);
                        pairFor.emplace(c, now);
                    }
                    break;
                }
                default:
                    now = b;
                    if (c != 0)
                        ++m_overwrittenLabels;
                    break;
                }
                m_vg32->set(x, y, z, static_cast<unsigned int>(now));
                if (c == 0 && m_vg == nullptr && now != 0)
                    --m_materialCounts[0];
            }
        }
    }
    if (countStatistics) {
        for (int axis = 0; axis < 3; ++axis) {
            for (std::size_t i = 0; i < touched[axis].size(); ++i) {
                if (touched[axis][i])
                    m_sliceStatistics.changeSliceCount(axis, i, 1);
            }
        }
    }
    return true;
}

VoxelStacks Voxelizer::getStacks() const
{
    VoxelStacks copy;
    copy.copyFrom(m_sliceStatistics);
    return copy;
}

std::int64_t Voxelizer::materialCount(int id) const
{
    return id >= 0 && id < 16 ? m_materialCounts[id] : 0;
}

double Voxelizer::materialFraction(int id) const
{
    return m_total > 0 ? static_cast<double>(materialCount(id)) / static_cast<double>(m_total) : 0.0;
}

double Voxelizer::solidVolumeFraction() const
{
    return m_total > 0 ? 1.0 - static_cast<double>(m_materialCounts[0]) / static_cast<double>(m_total) : 0.0;
}

std::int64_t Voxelizer::solidVoxelCount() const
{
    return m_total - m_materialCounts[0];
}

double Voxelizer::bitMaterialFraction(int k) const
{
    if (k < 0 || k > 3 || m_total <= 0)
        return 0.0;
    double sum = 0.0;
    for (unsigned m = 1; m < 16; ++m) {
        if (m & (1u << k))
            sum += static_cast<double>(m_materialCounts[m]) / std::popcount(m);
    }
    return sum / static_cast<double>(m_total);
}

double Voxelizer::bitMaterialSolidFraction() const
{
    if (m_total <= 0)
        return 0.0;
    // Each ID 1..7 shares its voxels among its base materials 1, 2 and 4, so
    // the three fractions together count every such voxel once.
    double sum = 0.0;
    for (int m = 1; m <= 7; ++m)
        sum += static_cast<double>(m_materialCounts[m]);
    return sum / static_cast<double>(m_total);
}

}  // namespace tessaro
