/*
 * Paints a brush into the voxel grid at each listed position. The run converts a position to a
 * 0-based centre and picks a stamp method by brush; the stamp works out which voxels it covers,
 * cut to the grid, and passes them to editVoxel, which applies the edit mode and keeps the
 * statistics current. Maps of older releases switch the sphere to a different lattice test with
 * its own size rule. The core is notified once, after the last position.
 */
#include "generators/processing/commands/RetracoCmd.h"

#include "app/core/TS.h"
#include "structure/grid/VG.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// A missing key reads as 0 or an empty list.
int integer(SettingsMap& map, const char* key)
{
    const QString k = QString::fromLatin1(key);
    return map.contains(k) ? map.getInt(k) : 0;
}

std::vector<std::int32_t> integers(SettingsMap& map, const char* key)
{
    const QString k = QString::fromLatin1(key);
    return map.contains(k) ? map.getIntVector(k) : std::vector<std::int32_t>();
}

// Rounds down for negative values too, where plain division would round towards zero: 3 gives 1,
// -1 gives -1 and -3 gives -2. stampBox needs this for a side length of 0.
std::int64_t floorHalf(std::int64_t n)
{
    return n >= 0 ? n / 2 : -((-n + 1) / 2);
}

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
std::int64_t roundHalfAway(double value)
{
    return static_cast<std::int64_t>(value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5));
}

// Offsets d of a brush axis from -reach to reach whose voxel c + d lies in
// 0..extent-1: the clipped part changes nothing, but keeps a huge brush from
// looping over empty space.
void clip(std::int64_t c, std::int64_t extent, std::int64_t& from, std::int64_t& to)
{
    // With c = 2 and extent 10 the offsets are held to -2..7. A centre outside the grid works as
    // well: c = -3 raises the lower offset to 3, and a brush that does not reach that far gets an
    // empty range.
    from = std::max(from, -c);
    to = std::min(to, extent - 1 - c);
}

// The corner of the legacy sphere brush's half-voxel lattice.
constexpr int legacyCorners[9][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0},
                                     {1, 0, 1}, {0, 1, 1}, {1, 1, 1}, {0, 0, 0}};

}  // namespace

bool RetracoCmd::readParameters(SettingsMap& map)
{
    const int release = getRelease();
    // Older maps have no draw mode and count as a single click. If the key is missing in a newer
    // map, checkParameters rejects the result.
    drawMode = release < Release2017 ? QStringLiteral("SingleClick")
                                     : (map.contains(QStringLiteral("DrawMode")) ? map.getString(QStringLiteral("DrawMode"))
                                                                                 : QString());
    materialID = integer(map, release < Release2015 ? "Color" : "MaterialID");
    // The parameter check re-reads the map as the present release; an older
    // map's brush stays with the command for its run.
    if (release < Release2017) {
        legacySphere = true;
        corner = integer(map, "P");
    }
    editMode = integer(map, "EditMode");
    // A side length missing from the map reads as 0, and a brush with a zero side stamps nothing.
    sideLength1 = integer(map, "SideLength1");
    sideLength2 = integer(map, "SideLength2");
    sideLength3 = integer(map, "SideLength3");
    brush = integer(map, "Brush");
    x = integers(map, "X");
    y = integers(map, "Y");
    z = integers(map, "Z");
    return true;
}

bool RetracoCmd::writeParameters(SettingsMap& map)
{
    // Writes the keys of the present release only; the legacy brush and its corner are not part of
    // the map.
    map.put(QStringLiteral("DrawMode"), drawMode);
    map.put(QStringLiteral("MaterialID"), materialID);
    map.put(QStringLiteral("EditMode"), editMode);
    map.put(QStringLiteral("SideLength1"), sideLength1);
    map.put(QStringLiteral("SideLength2"), sideLength2);
    map.put(QStringLiteral("SideLength3"), sideLength3);
    map.put(QStringLiteral("Brush"), brush);
    map.put(QStringLiteral("X"), x);
    map.put(QStringLiteral("Y"), y);
    map.put(QStringLiteral("Z"), z);
    return true;
}

bool RetracoCmd::checkParameters()
{
    // Edit mode and brush are not tested here: an unknown edit mode changes no voxel in editVoxel,
    // and an unknown brush selects no stamp in run.
    if (drawMode != QLatin1String("SingleClick") && drawMode != QLatin1String("Continuous")) {
        m_errorMessage = QStringLiteral("The 'DrawMode' must be 'SingleClick' or 'Continuous'.");
        return false;
    }
    // The grid holds four bits a voxel; the corner indexes a table of nine.
    if (materialID < 0 || materialID > 15) {
        m_errorMessage = QStringLiteral("The 'MaterialID' must be between 0 and 15.");
        return false;
    }
    if (legacySphere && (corner < 0 || corner > 8)) {
        m_errorMessage = QStringLiteral("The 'P' must be between 0 and 8.");
        return false;
    }
    return true;
}

bool RetracoCmd::checkPreconditions()
{
    // A stroke may be empty, in which case run stamps nothing; a click needs exactly one position.
    if (drawMode == QLatin1String("Continuous") && (x.size() != y.size() || x.size() != z.size())) {
        m_errorMessage =
            QStringLiteral("The vectors 'X', 'Y' and 'Z' must have the same size for 'Continuous' drawing.");
        return false;
    }
    if (drawMode == QLatin1String("SingleClick") && (x.size() != 1 || y.size() != 1 || z.size() != 1)) {
        m_errorMessage = QStringLiteral("The vectors 'X', 'Y' and 'Z' must have size 1 for 'SingleClick' drawing.");
        return false;
    }
    if (!TS::instance().getVG()) {
        m_errorMessage = QStringLiteral("You need a structure in memory to use Retraco.");
        return false;
    }
    return true;
}

void RetracoCmd::editVoxel(VG& vg, int vx, int vy, int vz) const
{
    // Repeats the bounds test for each voxel, although the stamps have already cut their ranges to
    // the grid.
    if (!vg.contains(vx, vy, vz))
        return;
    const auto id = static_cast<unsigned char>(materialID & 0x0F);
    // With drawing ID 5 on a voxel of ID 3, Set gives 5, Add gives 3 | 5 = 7, and Sub clears bits
    // 0 and 2 and gives 2. The counted calls keep the statistics in step, so run does not gather
    // them again.
    switch (editMode) {
    case Set:
        vg.setVoxelCounted(vx, vy, vz, id);
        break;
    case Add:
        vg.orVoxelCounted(vx, vy, vz, id);
        break;
    case Sub:
        vg.clearVoxelBitsCounted(vx, vy, vz, id);
        break;
    default:
        break;
    }
}

void RetracoCmd::stampBox(VG& vg, int cx, int cy, int cz) const
{
    // An even length reaches one voxel further on the upper side.
    const auto range = [](std::int64_t c, int length, int extent, std::int64_t& lo, std::int64_t& hi) {
        // Length 3 covers c-1..c+1 and length 4 covers c-1..c+2. Length 0 gives c+1..c, an empty
        // range.
        lo = std::max<std::int64_t>(0, c - floorHalf(std::int64_t(length) - 1));
        hi = std::min<std::int64_t>(extent - 1, c + floorHalf(length));
    };
    std::int64_t x0, x1, y0, y1, z0, z1;
    range(cx, sideLength1, vg.nx(), x0, x1);
    range(cy, sideLength2, vg.ny(), y0, y1);
    range(cz, sideLength3, vg.nz(), z0, z1);
    for (std::int64_t k = z0; k <= z1; ++k)
        for (std::int64_t j = y0; j <= y1; ++j)
            for (std::int64_t i = x0; i <= x1; ++i)
                editVoxel(vg, int(i), int(j), int(k));
}

void RetracoCmd::stampSphere(VG& vg, int cx, int cy, int cz) const
{
    // Half axes in voxels. For a length of 0 the divisions below give infinities, because the
    // offset of 0.5 keeps the numerators from being zero, and no voxel passes the test.
    const double a = sideLength1 / 2.0;
    const double b = sideLength2 / 2.0;
    const double c = sideLength3 / 2.0;
    // An even diameter centres the ellipsoid on the voxel corner above.
    const double ox = sideLength1 % 2 ? 0.0 : 0.5;
    const double oy = sideLength2 % 2 ? 0.0 : 0.5;
    const double oz = sideLength3 % 2 ? 0.0 : 0.5;
    // The reach of a + 2 is wider than the ellipsoid, which ends at a + 0.5 at most, so rounding
    // cuts nothing off.
    std::int64_t dx0 = -roundHalfAway(a + 2), dx1 = roundHalfAway(a + 2);
    std::int64_t dy0 = -roundHalfAway(b + 2), dy1 = roundHalfAway(b + 2);
    std::int64_t dz0 = -roundHalfAway(c + 2), dz1 = roundHalfAway(c + 2);
    clip(cx, vg.nx(), dx0, dx1);
    clip(cy, vg.ny(), dy0, dy1);
    clip(cz, vg.nz(), dz0, dz1);
    for (std::int64_t dx = dx0; dx <= dx1; ++dx)
        for (std::int64_t dy = dy0; dy <= dy1; ++dy)
            for (std::int64_t dz = dz0; dz <= dz1; ++dz) {
                const double u = (dx - ox) / a;
                const double v = (dy - oy) / b;
                const double w = (dz - oz) / c;
                if (u * u + v * v + w * w <= 1.0)
                    editVoxel(vg, int(cx + dx), int(cy + dy), int(cz + dz));
            }
}

// Here a side length acts as a half axis: with corner offset 0 the brush spans 2 * length + 1
// voxels along an axis, with offset 1 it spans 2 * length + 2. For length 1 that is c-1..c+1 or
// c-2..c+1.
void RetracoCmd::stampLegacySphere(VG& vg, int cx, int cy, int cz) const
{
    // The clamp keeps the index inside the table for callers that stamp without checkParameters.
    const int* p = legacyCorners[std::clamp(corner, 0, 8)];
    const std::int64_t l1 = sideLength1, l2 = sideLength2, l3 = sideLength3;
    // Steps i of 2 on the half-voxel lattice reach voxel c + i / 2.
    const auto lattice = [](std::int64_t c, std::int64_t length, int extent, std::int64_t& from, std::int64_t& to) {
        // The lower end goes one step further than the upper: with offset 1 and length 1, i = -4
        // gives a distance of |-3| - 1 = 2, which lies exactly on the surface and counts. Both
        // bounds are even, so i stays even and i / 2 is exact.
        from = std::max(-2 * length - 2, -2 * c);
        to = std::min(2 * length, 2 * (extent - 1 - c));
    };
    std::int64_t i0, i1, j0, j1, k0, k1;
    lattice(cx, l1, vg.nx(), i0, i1);
    lattice(cy, l2, vg.ny(), j0, j1);
    lattice(cz, l3, vg.nz(), k0, k1);
    // Distances are in half voxels, so the half axis is 2 * length and its square 4 * length *
    // length. A zero length gives infinity or NaN below, and both fail the comparison.
    const double ex = 4.0 * double(l1) * double(l1);
    const double ey = 4.0 * double(l2) * double(l2);
    const double ez = 4.0 * double(l3) * double(l3);
    for (std::int64_t i = i0; i <= i1; i += 2) {
        // Taking 1 off the distance measures to the near face of the voxel instead of its centre,
        // with 0 as the floor.
        const double gx = double(std::max<std::int64_t>(0, std::abs(i + p[0]) - 1));
        for (std::int64_t j = j0; j <= j1; j += 2) {
            const double gy = double(std::max<std::int64_t>(0, std::abs(j + p[1]) - 1));
            for (std::int64_t k = k0; k <= k1; k += 2) {
                const double gz = double(std::max<std::int64_t>(0, std::abs(k + p[2]) - 1));
                if (gx * gx / ex + gy * gy / ey + gz * gz / ez <= 1.0)
                    editVoxel(vg, int(cx + i / 2), int(cy + j / 2), int(cz + k / 2));
            }
        }
    }
}

bool RetracoCmd::run()
{
    TS& core = TS::instance();
    VG* vg = core.getVG();
    if (!vg) {
        m_errorMessage = QStringLiteral("You need a structure in memory to use Retraco.");
        return false;
    }
    // The shortest list sets the count, so unequal lists cannot be read past their end.
    const std::size_t count = std::min({x.size(), y.size(), z.size()});
    for (std::size_t k = 0; k < count; ++k) {
        // 1-based positions; 64-bit so that no entry overflows.
        const std::int64_t cx = std::int64_t(x[k]) - 1;
        const std::int64_t cy = std::int64_t(y[k]) - 1;
        const std::int64_t cz = std::int64_t(z[k]) - 1;
        // A centre beyond int reaches no voxel of any brush the grid could hold.
        if (cx < INT32_MIN || cy < INT32_MIN || cz < INT32_MIN)
            continue;
        if (brush == Box)
            stampBox(*vg, int(cx), int(cy), int(cz));
        else if (brush == Sphere && legacySphere)
            stampLegacySphere(*vg, int(cx), int(cy), int(cz));
        else if (brush == Sphere)
            stampSphere(*vg, int(cx), int(cy), int(cz));
    }
    // State 0 must change before the notification, which drops the objects; other states are kept.
    if (core.getTADState() == 0)
        core.setTADState(1);
    core.notifyVGModified(false);
    return true;
}

}  // namespace tessaro
