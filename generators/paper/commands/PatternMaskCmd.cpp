/*
 * Builds a thin, bumpy mask from a repeating pattern of smooth bumps and either stores it as a
 * solid medium or bends the fibres already in memory onto it. Reading the parameters also derives
 * the grid size and the bump centres, so that has to happen before the checks and the run, which
 * both rely on them. The run samples a height function into triangles, gives each a thickness and
 * voxelizes them into a mask grid. In fibre mode that grid serves only as a height map: the fibres
 * are moved to its level and voxelized alone into a second grid, which replaces the structure in
 * memory.
 */
#include "generators/paper/commands/PatternMaskCmd.h"
#include "generators/paper/commands/PatternMaskCmd2.h"

#include "app/core/TS.h"
#include "core/startup/NumberOfThreads.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "generators/objectgenerators/GenerationFunctions.h"
#include "structure/fibres/FiberChainTAD.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterials.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"
#include "structure/voxelizer/Voxelizer.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

std::int32_t nearestCount(double v)
{
    // Rounds instead of truncating, so a length that is a hair below a whole number of voxels,
    // such as 99.9999, still yields 100.
    return static_cast<std::int32_t>(std::round(v));
}

int patternThreads()
{
    return std::clamp(getNumberOfThreads(), 1, Voxelizer::maxThreads);
}

}  // namespace

bool PatternMaskCmd::readParameters(SettingsMap& map)
{
    // No value is checked here. The centres are computed at the end even from unusable input,
    // which is why computeElementCenters guards its own divisions.
    m_voxelLength = map.getDouble("VoxelLength");
    m_cellsX = map.getInt("NumberSymCellsX");
    m_cellsY = map.getInt("NumberSymCellsY");
    m_pitchX = map.getDouble("PitchX");
    m_pitchY = map.getDouble("PitchY");
    m_height = map.getDouble("Height");
    m_pattern = map.getString("Pattern");
    m_maskLengthY = map.getDouble("MaskLengthY");
    m_maskHeight = map.getDouble("MaskHeight");
    m_thicknessBottom = map.getDouble("ThicknessBottom");
    m_thicknessMiddle = map.getDouble("ThicknessMiddle");
    m_thicknessTop = map.getDouble("ThicknessTop");
    m_steepness = map.getDouble("Steepness");
    m_deformationY = map.getDouble("DeformationY");
    m_maskMode = map.getString("MaskMode");
    // Outside fibre mode the key is not looked up and the flag is false.
    m_fibersOnMask = fiberMode() && map.getBool("FibersOnMask");
    if (smallCircle()) {
        m_maskLengthX = map.getDouble("MaskLengthX1");
        m_maskLengthX2 = map.getDouble("MaskLengthX2");
        m_distance = map.getDouble("Distance");
        m_deformationX = map.getDouble("DeformationX");
    } else if (m_pattern == QLatin1String("Ridge")) {
        // An endless ridge along x.
        m_maskLengthX = m_pitchX * 1000000.0;
        // With exponent 1 and a half length of 500000 pitches, the x term in maskHeight is
        // practically zero: one pitch away from the centre it adds about 4e-12. The height then
        // depends on y alone.
        m_deformationX = 1.0;
        m_maskLengthX2 = m_distance = 0.0;
    } else {
        m_maskLengthX = map.getDouble("MaskLengthX");
        m_deformationX = map.getDouble("DeformationX");
        m_maskLengthX2 = m_distance = 0.0;
    }
    computeElementCenters();
    return true;
}

bool PatternMaskCmd::writeParameters(SettingsMap& map)
{
    map.put("VoxelLength", m_voxelLength);
    map.put("NumberSymCellsX", m_cellsX);
    map.put("NumberSymCellsY", m_cellsY);
    map.put("PitchX", m_pitchX);
    map.put("PitchY", m_pitchY);
    map.put("Height", m_height);
    map.put("Pattern", m_pattern);
    map.put("MaskLengthY", m_maskLengthY);
    map.put("MaskHeight", m_maskHeight);
    map.put("ThicknessBottom", m_thicknessBottom);
    map.put("ThicknessMiddle", m_thicknessMiddle);
    map.put("ThicknessTop", m_thicknessTop);
    map.put("Steepness", m_steepness);
    map.put("DeformationY", m_deformationY);
    map.put("MaskMode", m_maskMode);
    if (fiberMode())
        map.put("FibersOnMask", m_fibersOnMask);
    // The keys mirror readParameters branch by branch. SmallCircle stores its first length as
    // MaskLengthX1, and Ridge writes no x values because they are derived from the pitch and would
    // be ignored on reading.
    if (smallCircle()) {
        map.put("MaskLengthX1", m_maskLengthX);
        map.put("MaskLengthX2", m_maskLengthX2);
        map.put("Distance", m_distance);
        map.put("DeformationX", m_deformationX);
    } else if (m_pattern != QLatin1String("Ridge")) {
        map.put("MaskLengthX", m_maskLengthX);
        map.put("DeformationX", m_deformationX);
    }
    return true;
}

// Derives the voxel counts and the bump centres. Positions are based on the rounded voxel counts,
// not on the pitches, so the pattern repeats exactly over the grid even when a pitch is no
// multiple of the voxel length: 3 cells of pitch 10 at voxel length 4 make 8 voxels, and the cells
// become 32/3 long.
int PatternMaskCmd::computeElementCenters()
{
    m_centers.clear();
    const double v = m_voxelLength;
    // A voxel length of zero or less gives empty counts instead of a division by zero;
    // checkPreconditions rejects it later.
    m_nx = v > 0.0 ? nearestCount(m_cellsX * m_pitchX / v) : 0;
    m_ny = v > 0.0 ? nearestCount(m_cellsY * m_pitchY / v) : 0;
    m_nz = v > 0.0 ? nearestCount(m_height / v) : 0;
    const double zc = m_nz * v / 2.0;
    // Cell counts below 1 are raised for the divisors only, since this runs before the counts are
    // checked.
    const int NX = std::max(m_cellsX, 1), NY = std::max(m_cellsY, 1);
    if (m_pattern == QLatin1String("Ridge")) {
        // One ridge per cell in y and one beyond each side; the ridge
        // pattern logs no mask size.
        for (int k = 0; k <= NY + 1; ++k)
            m_centers.emplace_back(m_nx * v / 2.0, (2 * k - 1) * m_ny * v / (2.0 * NY), zc);
        m_latticeCenters = m_centers.size();
        return 0;
    }
    // Cell midpoints plus one ring outside the domain, so that bumps beyond the border add their
    // flanks inside it and opposite sides match. For 2 cells over a length of 100 the x values are
    // -25, 25, 75 and 125.
    for (int i = 0; i <= NX + 1; ++i)
        for (int j = 0; j <= NY + 1; ++j)
            m_centers.emplace_back((2 * i - 1) * m_nx * v / (2.0 * NX), (2 * j - 1) * m_ny * v / (2.0 * NY), zc);
    // Adds the cell corners, halfway between the midpoints: 0, 50 and 100 in the same example.
    if (m_pattern == QLatin1String("Staggered") || smallCircle())
        for (int i = 0; i <= NX; ++i)
            for (int j = 0; j <= NY; ++j)
                m_centers.emplace_back(i * m_nx * v / NX, j * m_ny * v / NY, zc);
    // Marks where the lattice centres end. maskHeight uses this index to choose between the two x
    // lengths, so the side centres must be appended after it.
    m_latticeCenters = m_centers.size();
    if (smallCircle()) {
        // Runs to the stored count, not to the growing size, which would never be reached.
        for (std::size_t k = 0; k < m_latticeCenters; ++k) {
            // A copy, because emplace_back may reallocate the vector and leave a reference
            // dangling.
            const Vec3<double> c = m_centers[k];
            m_centers.emplace_back(c.x, c.y + m_distance, zc);
            m_centers.emplace_back(c.x, c.y - m_distance, zc);
        }
    }
    logDebug("Mask-Domain-Size: (%ld, %ld, %ld).\n", long(m_nx), long(m_ny), long(m_nz));
    return 0;
}

// Height of the mask's middle surface at a point. Every centre adds a logistic step that is close
// to the full rise inside its outline, exactly half of it at rho = 1 and near zero far outside.
// The contributions are summed, so overlapping bumps can exceed a single rise.
double PatternMaskCmd::maskHeight(double x, double y) const
{
    const double b = m_maskLengthY / 2.0;
    const double rise = m_maskHeight - m_thicknessBottom / 2.0 - m_thicknessTop / 2.0;
    // The mask is centred in the domain height, and half the bottom thickness keeps its underside
    // within the mask height. With height 10, mask height 6 and both end thicknesses 1, the
    // surface runs from 2.5 to about 7.5 and the solid from 2 to 8.
    double z = (m_height - m_maskHeight) / 2.0 + m_thicknessBottom / 2.0;
    for (std::size_t i = 0; i < m_centers.size(); ++i) {
        const double a = (smallCircle() && i >= m_latticeCenters ? m_maskLengthX2 : m_maskLengthX) / 2.0;
        const double dx = x - m_centers[i].x, dy = y - m_centers[i].y;
        // Exponents of 1 give an ellipse with half axes a and b; larger ones push the outline
        // towards a rectangle.
        const double rho = std::sqrt(std::pow(dx * dx / (a * a), m_deformationX) +
                                     std::pow(dy * dy / (b * b), m_deformationY));
        z += rise / (1.0 + std::exp((rho - 1.0) * m_steepness));
    }
    return z;
}

// Samples the surface on a regular point grid and splits each grid cell into two triangles. The
// thicknesses are filled in step with the triangles, so both share one index.
std::vector<MaskTriangle> PatternMaskCmd::createSupportingTriangles(const Domain& domain,
                                                                    std::vector<double>& thicknesses) const
{
    const int NX = std::max(m_cellsX, 1), NY = std::max(m_cellsY, 1);
    // About one point per 10 voxels, but at least 50 per cell: 2 cells over 2000 voxels give 200
    // points, over 400 voxels 100. The minimum also keeps the divisor ex - 1 above zero.
    const int ex = NX * std::max(m_nx / (10 * NX), 50);
    const int ey = NY * std::max(m_ny / (10 * NY), 50);
    logDebug("Number of supporting-points = (%d,%d).\n", ex, ey);
    const Vec3<double> l = domain.lengths();
    const std::size_t columns = std::size_t(ey);
    std::vector<std::vector<Vec3<double>>> rows(static_cast<std::size_t>(ex), std::vector<Vec3<double>>(columns));
    for (int f = 0; f < ex; ++f)
        for (int i = 0; i < ey; ++i) {
            // Dividing by the count minus one puts the first and last points exactly on the domain
            // borders, so the surface spans the full width.
            const double x = l.x * f / (ex - 1), y = l.y * i / (ey - 1);
            rows[std::size_t(f)][std::size_t(i)] = Vec3<double>(x, y, maskHeight(x, y));
        }
    std::vector<MaskTriangle> triangles;
    thicknesses.clear();
    for (int f = 0; f + 1 < ex; ++f)
        for (int i = 0; i + 1 < ey; ++i) {
            const auto& a = rows[std::size_t(f)];
            const auto& b = rows[std::size_t(f + 1)];
            // Both triangles use the diagonal from a[i] to b[i + 1], so they meet without a gap.
            for (const MaskTriangle& t : {MaskTriangle{{a[std::size_t(i)], a[std::size_t(i + 1)], b[std::size_t(i + 1)]}},
                                          MaskTriangle{{a[std::size_t(i)], b[std::size_t(i + 1)], b[std::size_t(i)]}}}) {
                triangles.push_back(t);
                thicknesses.push_back(triangleThickness(t));
            }
        }
    return triangles;
}

// Interpolates the thickness by the height of the triangle's centroid: bottom to middle over the
// lower half of the rise, middle to top over the upper half. With thicknesses 1, 3 and 2, a
// centroid at a quarter of the rise gives 2, and one at three quarters gives 2.5.
double PatternMaskCmd::triangleThickness(const MaskTriangle& t) const
{
    const double zc = (t.v[0].z + t.v[1].z + t.v[2].z) / 3.0;
    const double rise = m_maskHeight - m_thicknessBottom / 2.0 - m_thicknessTop / 2.0;
    // Without a rise there is no bump to climb: the base thickness.
    if (!(rise != 0.0))
        return m_thicknessBottom;
    // The clamp matters where overlapping bumps lift the surface above one rise; the top thickness
    // then applies.
    const double e = std::clamp((zc - m_thicknessBottom / 2.0 - (m_height - m_maskHeight) / 2.0) / rise, 0.0, 1.0);
    if (e <= 0.5) {
        const double g = 2.0 * e;
        return (1.0 - g) * m_thicknessBottom + g * m_thicknessMiddle;
    }
    const double g = 2.0 * (e - 0.5);
    return (1.0 - g) * m_thicknessMiddle + g * m_thicknessTop;
}

// Finds the level at fraction r between the lowest and the highest solid voxel of the column under
// the point; 0 is the underside, 1 the top. Gaps in between are ignored. An empty column returns
// the point's own z and reports no material.
double PatternMaskCmd::maskLayerHeight(const Vec3<double>& point, double r, const Domain& domain, const VG& mask,
                                       bool* inMaterial) const
{
    Vec3<double> p = point;
    domain.wrapPoint(p);
    const double v = domain.voxelLength();
    const Vec3<double> o = domain.origin;
    // A point lying exactly on the far border would index one past the last voxel, hence the
    // clamp.
    const int ix = std::clamp(int((p.x - o.x) / v), 0, mask.nx() - 1);
    const int iy = std::clamp(int((p.y - o.y) / v), 0, mask.ny() - 1);
    const int nz = mask.nz();
    int i = 0;
    while (i < nz && mask.get(ix, iy, i) == 0)
        ++i;
    int n = nz - 1;
    while (n >= 0 && mask.get(ix, iy, n) == 0)
        --n;
    if (inMaterial)
        *inMaterial = n >= i;
    // In an empty column the upward scan ends at nz and the downward one at -1.
    if (n < i)
        return point.z;
    const double e = i * v + o.z;
    // The top face is at n + 1. Solid voxels 4 to 7 with voxel length 1 and origin 0 span 4 to 8,
    // so r = 0.25 gives 5.
    return e + ((n + 1) * v + o.z - e) * r;
}

// Moves points in z only. By default each point keeps its offset from the mean height, so the
// fibre's own shape survives: heights 4 and 6 over a mask level of 20 become 19 and 21. With
// m_fibersOnMask both become 20.
std::vector<Vec3<double>> PatternMaskCmd::pointsOnMask(std::vector<Vec3<double>> points, double r,
                                                       const Domain& domain, const VG& mask) const
{
    double mean = 0.0;
    for (const auto& p : points)
        mean += p.z;
    // The mean has to be complete before the loop below starts overwriting z.
    mean = points.empty() ? 0.0 : mean / double(points.size());
    for (auto& p : points) {
        bool inMaterial = false;
        const double z = maskLayerHeight(p, r, domain, mask, &inMaterial);
        // Without material the column gives no level; adding the height
        // above the mean there would move the point by that height.
        p.z = m_fibersOnMask || !inMaterial ? z : z + (p.z - mean);
    }
    return points;
}

// A fibre chain yields all its points; any other object is represented by its position alone and
// is therefore shifted as a whole.
std::vector<Vec3<double>> PatternMaskCmd::fiberPoints(const BaseTAD& object)
{
    if (const auto* chain = dynamic_cast<const FiberChainTAD*>(&object))
        return chain->getPoints();
    return {object.position()};
}

void PatternMaskCmd::setFiberPoints(BaseTAD& object, const std::vector<Vec3<double>>& points)
{
    // The same rebuild as on the tuft mask: a fibre bent onto the mask needs
    // the joint planes and profile orientations of its new bends.
    setObjectPoints(object, points);
}

bool PatternMaskCmd::checkParameters()
{
    if (m_maskMode == QLatin1String("Homogenous") || fiberMode())
        return true;
    m_errorMessage = QStringLiteral("The mask-mode must be 'Homogenous' or 'Fiber'.");
    return false;
}

// Stops at the first violated rule and leaves its text in m_errorMessage. Later code depends on
// these rules: maskHeight divides by the mask lengths, and the voxel counts divide by the voxel
// length.
bool PatternMaskCmd::checkPreconditions()
{
    const auto fail = [this](const char* message) {
        m_errorMessage = QString::fromLatin1(message);
        return false;
    };
    if (m_voxelLength <= 0.0)
        return fail("The voxel length must be positive.");
    if (m_cellsX <= 0)
        return fail("The number of symmetry cells in x-direction must be larger than 0.");
    if (m_cellsY <= 0)
        return fail("The number of symmetry cells in y-direction must be larger than 0.");
    if (m_pitchX <= 0.0)
        return fail("The pitch in X-direction must be positive.");
    if (m_pitchY <= 0.0)
        return fail("The pitch in Y-direction must be positive.");
    if (m_maskHeight < 0.0)
        return fail("The height must be larger than 0.0.");
    if (m_maskLengthX <= 0.0 || (smallCircle() && m_maskLengthX2 <= 0.0))
        return fail("The mask length in X-direction must be positive.");
    if (smallCircle() && m_distance <= 0.0)
        return fail("The tooth distance must be positive.");
    if (m_maskLengthY <= 0.0)
        return fail("The mask length in Y-direction must be positive.");
    // Thicknesses bounded by the mask height keep the rise from going negative; equality is
    // allowed and gives a flat mask, which triangleThickness handles separately.
    const double thickness[3] = {m_thicknessBottom, m_thicknessMiddle, m_thicknessTop};
    for (double t : thickness)
        if (t > m_maskHeight)
            return fail("The medium thickness cannot be larger than the height.");
    for (double t : thickness)
        if (t < m_voxelLength)
            return fail("The medium thickness cannot be smaller than the voxel-length.");
    if (m_maskHeight > m_height)
        return fail("The mask-height can not be larger than the height.");
    if (m_pattern != QLatin1String("Regular") && m_pattern != QLatin1String("Staggered") && !smallCircle() &&
        m_pattern != QLatin1String("Ridge"))
        return fail("The pattern must be 'Regular', 'Staggered', 'SmallCircle' or 'Ridge'.");
    if (m_steepness <= 0.0)
        return fail("The steepness must be positive.");
    if (m_deformationX <= 0.0)
        return fail("The deformation in x-direction must be positive.");
    if (m_deformationY <= 0.0)
        return fail("The deformation in y-direction must be positive.");
    if (fiberMode()) {
        TS& core = TS::instance();
        if (core.getTADState() == 2 || !core.getVG())
            return fail("You need tad-data in memory to use the mask-mode 'Fiber'.");
        // Fibres are looked up in the mask by x and y, so these sizes must agree. The z size may
        // differ, because run sets its own.
        if (core.getVG()->nx() != m_nx)
            return fail("Size of the mask and the current geometry must be equal in x-direction.");
        if (core.getVG()->ny() != m_ny)
            return fail("Size of the mask and the current geometry must be equal in y-direction.");
    }
    return true;
}

bool PatternMaskCmd::run()
{
    TS& core = TS::instance();
    Domain domain;
    std::vector<std::unique_ptr<BaseTAD>> fibres;
    std::vector<int> ids;
    if (fiberMode() && core.getDomain()) {
        // Works on a copy of the domain in memory, adapted to the new height and starting at z =
        // 0, where maskHeight measures from.
        domain = *core.getDomain();
        domain.setNZ(m_nz);
        domain.origin.z = 0.0;
        copyCoreTADObjects(fibres, ids);
    } else {
        domain.setByVoxelNumber(Vec3<double>(0, 0, 0), m_nx, m_ny, m_nz, m_voxelLength, {true, true, false});
        if (fiberMode())
            copyCoreTADObjects(fibres, ids);
    }
    // The structure in memory stays until the new one replaces it.
    auto mask = std::make_unique<VG>();
    mask->resize(m_nx, m_ny, m_nz);
    mask->gatherStatistics();
    std::vector<double> thicknesses;
    const std::vector<MaskTriangle> triangles = createSupportingTriangles(domain, thicknesses);
    std::vector<std::unique_ptr<BaseTAD>> objects = createTriangleObjects(triangles, thicknesses);
    {
        ProgressScope scope(QStringLiteral("Generate Mask"), std::int64_t(objects.size()));
        ProgressData& progress = ProgressData::instance();
        // The inner block ends the voxelizer, which holds a raw pointer to the grid, before the
        // grid's ownership moves on.
        Voxelizer voxelizer(mask.get(), nullptr, &domain, patternThreads());
        for (std::size_t i = 0; i < objects.size(); ++i) {
            voxelizer.addToVG(objects[i].get(), 1, std::int32_t(i));
            progress.setValue(std::int64_t(i + 1));
        }
    }
    mask->gatherStatistics();
    if (!fiberMode()) {
        core.setVG(std::move(mask), m_voxelLength);
        installGeneratedObjects(2, domain, objects, std::vector<int>(objects.size(), 1));
        ConstituentMaterial pore;
        pore.setPore();
        pore.fluidName = QStringLiteral("Air");
        pore.hasFluid = 1;
        ConstituentMaterial medium;
        medium.setManualSolid();
        medium.materialType = 2;
        medium.fluidName = QStringLiteral("Air");
        medium.hasFluid = 1;
        ConstituentMaterials materials;
        // The medium is paired with 1, the value the triangles were voxelized with, and the pore
        // with 0.
        materials.setMaterials({pore, medium}, {0, 1});
        materials.writeToSettings();
        return true;
    }
    // The triangles are no longer needed; from here on only the voxelized mask is read.
    objects.clear();
    for (auto& fibre : fibres) {
        // One draw per fibre, so all its points sit at the same relative depth within the mask
        // rather than jumping between its faces.
        const double r = randomUnit();
        setFiberPoints(*fibre, pointsOnMask(fiberPoints(*fibre), r, domain, *mask));
    }
    // A fresh grid, so the mask itself does not appear in the result.
    auto grid = std::make_unique<VG>();
    grid->resize(m_nx, m_ny, m_nz);
    grid->gatherStatistics();
    {
        Voxelizer voxelizer(grid.get(), nullptr, &domain, patternThreads());
        for (std::size_t i = 0; i < fibres.size(); ++i)
            voxelizer.addToVG(fibres[i].get(), static_cast<unsigned char>(ids[i]), std::int32_t(i + 1));
    }
    grid->gatherStatistics();
    core.setVG(std::move(grid), domain.voxelLength());
    installGeneratedObjects(2, domain, fibres, ids);
    return true;
}

}  // namespace tessaro
