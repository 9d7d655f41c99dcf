/*
 * Holds the settings of the arrow overlay and the index arithmetic that places arrows on a slice.
 * The state object groups its variables, reads them from either of two layouts and turns the end
 * of a timer into signalBuild. The free functions work on such a state or on field data: sliceAxis
 * yields structure axes by role, in the order blockCentreVisible expects them, and arrowSpacing
 * sets the size of its blocks.
 */
#include "view/overlays/ArrowRendererState.h"

#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"

#include <algorithm>

namespace tessaro {

ArrowRendererState::ArrowRendererState(const QString& name, int clipAxes, int directionComponents, Vars* parent)
    : ClipVars(name, false, parent),
      useDistance(QStringLiteral("UseDistance"), false, this),
      minDist(QStringLiteral("MinDist"), 0, this),
      maxDist(QStringLiteral("MaxDist"), 5, this),
      color(QStringLiteral("Color"), {0, 0, 0}, this),
      maxLength(QStringLiteral("MaxLength"), 3.0, this),
      colorField(QStringLiteral("ColorField"), 1, this),
      lengthField(QStringLiteral("LengthField"), 1, this),
      direction(QStringLiteral("Direction"), directionComponents, this),
      materialIDs(QStringLiteral("MaterialIDs"), {0}, this),
      m_clipAxes(clipAxes),
      m_directionComponents(directionComponents)
{
    shown().set(false);
    // Single shot: restarting the timer while it runs postpones the build, so a burst of starts
    // ends in one signalBuild.
    m_buildTimer.setSingleShot(true);
    connect(&m_buildTimer, &QTimer::timeout, this, &ArrowRendererState::buildDisplayList);
}

void ArrowRendererState::read(SettingsMap& map, int version)
{
    if (version >= 4) {
        ClipVars::read(map, version);
        return;
    }
    // In the older layout the flag sits beside the group under the joined name. A hidden overlay
    // stops here, and its other members keep their present values.
    shown().set(map.getBool(name() + QStringLiteral("Shown"), false));
    if (!isShown())
        return;
    map.push(name());
    readChildren(map, version);
    map.pop(1);
}

VarBase* ArrowRendererState::clone() const
{
    // The two axis counts are plain fields, not variables of the group, so they go through the
    // constructor. The copy has no parent.
    auto* copy = new ArrowRendererState(name(), m_clipAxes, m_directionComponents);
    copy->assign(*this);
    return copy;
}

void ArrowRendererState::buildDisplayList() { emit signalBuild(); }

int sliceAxis(int direction, int role)
{
    static const int table[3][3] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1}};
    return table[std::clamp(direction, 0, 2)][std::clamp(role, 0, 2)];
}

int arrowSpacing(const ClipVars& state, int axis)
{
    const std::vector<int>& s = state.spacing.value();
    if (axis < 0 || static_cast<std::size_t>(axis) >= s.size())
        return 1;
    return std::max(1, s[static_cast<std::size_t>(axis)]);
}

const VolumeField* componentAlong(const VarField& field, int axis)
{
    for (const VolumeField* c : field.components())
        if (c && c->component == axis + 1)
            return c;
    // No component carries the code, so the position in the list decides: axis 2 looks for code 3
    // first, then takes the third entry, whatever its code.
    const auto& all = field.components();
    if (axis >= 0 && static_cast<std::size_t>(axis) < all.size())
        return all[static_cast<std::size_t>(axis)];
    return nullptr;
}

float sampleComponent(const VolumeField& component, const std::array<float, 3>& p)
{
    return component.sample(p[0], p[1], p[2]);
}

float fieldValueAt(const VolumeField& component, int x, int y, int z)
{
    if (!component.values || component.valueNx() <= 0 || component.valueNy() <= 0 || component.valueNz() <= 0)
        return 0.0f;
    const std::int64_t i = std::clamp<std::int64_t>(x, 0, component.valueNx() - 1);
    const std::int64_t j = std::clamp<std::int64_t>(y, 0, component.valueNy() - 1);
    const std::int64_t k = std::clamp<std::int64_t>(z, 0, component.valueNz() - 1);
    // x runs fastest, then y, then z: with 4 x 3 values per layer, voxel (1, 2, 1) is at (1 * 3 +
    // 2) * 4 + 1 = 21. The 64-bit indices keep the product from overflowing int.
    return component.values[static_cast<std::size_t>((k * component.valueNy() + j) * component.valueNx() + i)];
}

bool blockCentreVisible(const ClipVars& state, const VG& vg, const std::array<int, 3>& axes, int layer,
                        const std::array<int, 2>& offsets, int bu, int bv, const std::array<bool, 16>& visible)
{
    const int su = arrowSpacing(state, axes[1]);
    const int sv = arrowSpacing(state, axes[2]);
    const int n[3] = {vg.nx(), vg.ny(), vg.nz()};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            int p[3];
            p[axes[0]] = layer;
            // An even spacing has two middle voxels: spacing 4, block 2 and offset 1 give 11 and
            // 10. An odd one has a single middle, so both values of i meet there. The axes must be
            // a permutation of 0, 1, 2, or an element of p stays unset.
            p[axes[1]] = (su - i) / 2 + bu * su + offsets[0];
            p[axes[2]] = (sv - j) / 2 + bv * sv + offsets[1];
            for (int a = 0; a < 3; ++a)
                p[a] = std::clamp(p[a], 0, std::max(0, n[a] - 1));
            // The mask keeps the index inside the 16 flags. One hidden voxel is enough to reject
            // the block.
            if (!visible[vg.get(p[0], p[1], p[2]) & 15u])
                return false;
        }
    return true;
}

}  // namespace tessaro
