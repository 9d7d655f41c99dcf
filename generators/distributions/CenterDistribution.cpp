/*
 * Draws object centres by one of four modes, and reads, writes and checks the settings behind
 * them. check() covers what draw() relies on: a structure of the domain's size with a solid voxel,
 * or a density table of two or more ordered, non-negative points. Before drawing, setDomain() must
 * have bound a domain, even in box mode. draw() clears the failure flag first and raises it when
 * no centre was found, so drawFailed() speaks of the latest draw alone.
 */
#include "generators/distributions/CenterDistribution.h"

#include "structure/voxelizer/StructureHost.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tessaro {

namespace {

std::int32_t domainCount(const Domain& domain, int axis)
{
    return axis == 0 ? domain.getNX() : (axis == 1 ? domain.getNY() : domain.getNZ());
}

// Value 0 counts as empty. The scan stops at the first other value, so only an entirely empty
// structure costs a full pass.
bool hasSolidVoxel(const VG& vg)
{
    for (int z = 0; z < vg.nz(); ++z)
        for (int y = 0; y < vg.ny(); ++y)
            for (int x = 0; x < vg.nx(); ++x)
                if (vg.get(x, y, z) != 0)
                    return true;
    return false;
}

}  // namespace

// Only the keys of the chosen mode are read; the fields of the other modes keep their previous
// values. Values are taken as they come, so true says nothing about validity: that is the work of
// check().
bool CenterDistribution::read(SettingsMap& map, int release)
{
    mode = map.getInt(keys::Type);
    if (mode == InBox) {
        xMin = map.getDouble(keys::XMin);
        xMax = map.getDouble(keys::XMax);
        yMin = map.getDouble(keys::YMin);
        yMax = map.getDouble(keys::YMax);
        zMin = map.getDouble(keys::ZMin);
        zMax = map.getDouble(keys::ZMax);
    } else if (mode == ByDensity) {
        direction = map.getInt(keys::Direction);
        // Release 0 settings are taken as relative without looking for the key, although a fresh
        // object starts with false.
        relativeDensity = release >= 1 ? map.getBool(QStringLiteral("RelativeDensity")) : true;
        // The matching pop(1) brings the map back to the level of the caller's keys.
        map.push(QStringLiteral("DensityFunction"));
        densityFunction.read(map);
        map.pop(1);
    }
    return true;
}

bool CenterDistribution::write(SettingsMap& map) const
{
    map.put(keys::Type, mode, QString());
    if (mode == InBox) {
        map.put(keys::XMin, xMin, QString());
        map.put(keys::XMax, xMax, QString());
        map.put(keys::YMin, yMin, QString());
        map.put(keys::YMax, yMax, QString());
        map.put(keys::ZMin, zMin, QString());
        map.put(keys::ZMax, zMax, QString());
    } else if (mode == ByDensity) {
        map.put(keys::Direction, direction, QString());
        map.put(QStringLiteral("RelativeDensity"), relativeDensity, QString());
        map.push(QStringLiteral("DensityFunction"));
        densityFunction.write(map);
        map.pop(1);
    }
    return true;
}

bool CenterDistribution::check(const QString& name, QString& message, const Domain& domain) const
{
    if (mode == OnStructure) {
        const VG* vg = StructureHost::current().getVG();
        if (!vg) {
            message = QStringLiteral("Cannot generate ") + name
                      + QStringLiteral(" 'on structure' as no structure is created yet.");
            return false;
        }
        // draw() looks up the structure with voxel indices computed from the domain, so both must
        // have the same counts along all three axes.
        if (domain.getNX() != vg->nx() || domain.getNY() != vg->ny() || domain.getNZ() != vg->nz()) {
            message = QStringLiteral("The domain size is not allowed to change if one creates object centers on "
                                     "current objects / structure.");
            return false;
        }
        // Drawing would never meet a voxel to accept.
        if (!hasSolidVoxel(*vg)) {
            message = QStringLiteral("Cannot generate ") + name
                      + QStringLiteral(" 'on structure' as the structure holds no solid voxels.");
            return false;
        }
    }
    if (mode == ByDensity) {
        const auto& table = densityFunction.table();
        // Equal neighbouring x values pass, which allows a step in the density. Starting at 1 lets
        // tables of zero or one point through to the size test below.
        for (std::size_t k = 1; k < table.size(); ++k) {
            if (table[k].first < table[k - 1].first) {
                message = QStringLiteral("Density function for ") + name
                          + QStringLiteral(" incorrect (x values must increase monotone).");
                return false;
            }
        }
        for (const auto& point : table) {
            if (point.second < 0.0) {
                message = QStringLiteral("Density function for ") + name
                          + QStringLiteral(" incorrect (y values are not allowed to be negative).");
                return false;
            }
        }
        if (table.size() < 2) {
            message = QStringLiteral("To specify the density function for object centers at least two points are "
                                     "needed.");
            return false;
        }
    }
    return true;
}

// Only the pointer is kept, so the domain must outlive the draws made with it.
void CenterDistribution::setDomain(const Domain* d, double m)
{
    domain = d;
    margin = m;
}

double CenterDistribution::low(int axis) const
{
    return domain->origin[axis];
}

// The upper face, for example origin 10 with 100 voxels of length 0.5 gives 60. As in low(), the
// domain must be bound.
double CenterDistribution::high(int axis) const
{
    return domain->origin[axis] + domainCount(*domain, axis) * domain->voxelLength();
}

// A margin of 5 turns the range 0 to 100 into -5 to 105, so that centres outside can still belong
// to objects reaching in. A periodic axis keeps its plain range, which is already one full period.
double CenterDistribution::drawWidened(int axis) const
{
    if (domain->periodic[std::size_t(axis)])
        return randomUniform(low(axis), high(axis));
    return randomUniform(low(axis) - margin, high(axis) + margin);
}

Vec3<double> CenterDistribution::draw()
{
    m_drawFailed = false;
    Vec3<double> p;
    if (!domain) {
        m_drawFailed = true;
        return p;
    }
    switch (mode) {
    case OnStructure: {
        const VG* vg = StructureHost::current().getVG();
        // With at least one solid voxel among n the bound fails with a
        // probability below exp(-100).
        const std::int64_t maxAttempts = std::max<std::int64_t>(1000000, 100 * domain->voxelCount());
        // Rejection sampling: points are uniform in the domain and kept only on a non-zero voxel,
        // so the accepted ones are uniform over the solid. Without a structure the loop does not
        // run and the draw fails.
        for (std::int64_t attempt = 0; vg && attempt < maxAttempts; ++attempt) {
            for (int a = 0; a < 3; ++a)
                p[a] = randomUniform(low(a), high(a));
            // The index lookup gets a copy, so the returned centre is the position as drawn.
            Vec3<double> q = p;
            Vec3<std::int32_t> index;
            if (domain->voxelIndexChecked(q, index) && vg->contains(index.x, index.y, index.z)
                && vg->get(index.x, index.y, index.z) != 0)
                return p;
        }
        // The point returned with the flag is merely the last rejected one and must not be used.
        m_drawFailed = true;
        return p;
    }
    // Box limits are absolute coordinates; neither the domain's extent nor the margin changes
    // them.
    case InBox:
        p.x = randomUniform(xMin, xMax);
        p.y = randomUniform(yMin, yMax);
        p.z = randomUniform(zMin, zMax);
        return p;
    case ByDensity: {
        // Inverse transform sampling. Drawing between the end points of the inverted integral
        // makes normalising the density unnecessary: a constant density 3 on 0 to 1 integrates to
        // 3, and a draw of 1.5 maps back to 0.5.
        const PWiseLinearFunc<double> quantile = densityFunction.refine(50).integrate().inverse();
        const double first = quantile.firstPoint().first;
        const double last = quantile.lastPoint().first;
        for (int a = 0; a < 3; ++a) {
            if (relativeDensity) {
                double l = low(a);
                double h = high(a);
                double r = 0.0;
                // The density axis is never widened by the margin; the other two are, unless
                // periodic.
                if (a == direction) {
                    r = quantile.get(randomUniform(first, last));
                } else {
                    r = randomUniform(0.0, 1.0);
                    if (!domain->periodic[std::size_t(a)]) {
                        l -= margin;
                        h += margin;
                    }
                }
                // Maps the fraction onto the range: with l = -5, h = 105 and r = 0.25 the centre
                // lies at 22.5.
                p[a] = (h - l) * r + l;
            } else {
                p[a] = a == direction ? quantile.get(randomUniform(first, last)) : drawWidened(a);
            }
        }
        return p;
    }
    // Mode InDomain and unknown mode numbers end here.
    default:
        for (int a = 0; a < 3; ++a)
            p[a] = drawWidened(a);
        return p;
    }
}

// Applies v -> factor * v^exponent to the box limits and the density positions, whichever mode is
// active; the density values stay. With factor 1000 and exponent 1, 0.002 becomes 2.
void CenterDistribution::transform(double factor, double exponent)
{
    const auto t = [&](double v) { return factor * std::pow(v, exponent); };
    xMin = t(xMin);
    xMax = t(xMax);
    yMin = t(yMin);
    yMax = t(yMax);
    zMin = t(zMin);
    zMax = t(zMax);
    PWiseLinearFunc<double>::Table table = densityFunction.getTable();
    for (auto& point : table)
        point.first = t(point.first);
    densityFunction.setTable(std::move(table));
}

void CenterDistribution::setBox(double x0, double x1, double y0, double y1, double z0, double z1)
{
    mode = InBox;
    xMin = x0;
    xMax = x1;
    yMin = y0;
    yMax = y1;
    zMin = z0;
    zMax = z1;
}

// The table is stored unchecked; run check() before drawing from it.
void CenterDistribution::setDensityFunction(int dir, const std::vector<std::pair<double, double>>& table,
                                            bool relative)
{
    mode = ByDensity;
    densityFunction.setTable(table);
    direction = dir;
    relativeDensity = relative;
}

std::vector<std::pair<double, double>> CenterDistribution::densityPoints() const
{
    return densityFunction.getTable();
}

// Drops only the density points. Mode and box stay, so in density mode check() then fails until a
// new table is set.
void CenterDistribution::clear()
{
    densityFunction.clear();
}

}  // namespace tessaro
