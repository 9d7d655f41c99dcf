/*
 * Reads, checks and writes the settings of a periodic tuft mask and drives its generation. Four
 * curves, an inner and an outer one for both width and length, are rebuilt from the settings on
 * request; the outer pair fixes the tuft height, the height fixes a one-cell domain, and the grid
 * of that cell is made from all of these. After that the path splits: "Homogenous" turns the paper
 * layer into solid and repeats the cell, while "Fiber" hands the one-cell mask and the fibres
 * taken from memory to runFibers. The settings must be read first, since the checks, the curves
 * and run all work from the members filled there.
 */
#include "generators/paper/commands/PatternMaskCmd2.h"

#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "structure/grid/VG.h"
#include "structure/grid/ops/VGOperations.h"
#include "structure/materials/ConstituentMaterials.h"
#include "structure/objects/Domain.h"

#include <QDir>

#include <cmath>

namespace tessaro {

namespace {

// writeParameters picks these keys by position, while readParameters spells the names out. The
// order here must therefore match the order of the put calls: swapping two entries would store a
// value under the wrong name without any error.
const char* const kFiberKeys[] = {"FibersOnMask", "LoadPotentialFile", "FileName", "PreserveBasisWeight",
                                  "BWRedistribution", "AutoBWRedistribution", "RelativeRedistribution",
                                  "HeightRegion1", "HeightRegion2", "SVFRegion2", "SVFRegion3"};

// Number of voxels along a length, rounded to the nearest integer because the quotient of two
// doubles can land just beside a whole number: 119.9999 gives 120, where a plain cast would give
// 119. The voxel length must not be zero, which checkPreconditions tests before its own calls.
std::int32_t cellCount(double length, double voxelLength)
{
    return static_cast<std::int32_t>(std::round(length / voxelLength));
}

}  // namespace

// The mode has to be read before the fibre block, as fiberMode() compares the string stored here.
// Nothing is validated at this point, so the return value is true for every input.
bool PatternMaskCmd2::readParameters(SettingsMap& map)
{
    const int release = getRelease();
    // These three get defaults because their keys are looked up in "Fiber" mode only; without the
    // reset a command object read twice would carry them over from the earlier settings.
    m_fibersOnMask = false;
    m_loadPotentialFile = false;
    m_fileName.clear();
    setResultFileName(map.getString("ResultFileName"));
    m_randomSeed = map.getInt("RandomSeed");
    m_maskMode = map.getString("MaskMode");
    m_pattern = map.getString("Pattern");
    // Settings of an older release are given fixed values in place of the shape keys: plain
    // ellipses without variations. writeParameters stores these values explicitly.
    if (release < Release2017) {
        m_elementShape = QStringLiteral("Ellipse");
        m_cornerRadius = 0.0;
        m_useShapeVariations = false;
        m_heightVariation = m_widthVariation = m_lengthVariation = 0.0;
    } else {
        m_elementShape = map.getString("ElementShape");
        m_cornerRadius = map.getDouble("CornerRadius");
        m_useShapeVariations = map.getBool("UseShapeVariations");
        m_heightVariation = map.getDouble("HeightVariation");
        m_widthVariation = map.getDouble("WidthVariation");
        m_lengthVariation = map.getDouble("LengthVariation");
    }
    m_voxelLength = map.getDouble("VoxelLength");
    m_length = map.getDouble("Length");
    m_width = map.getDouble("Width");
    m_cellsX = map.getInt("NumberSymCellsX");
    m_cellsY = map.getInt("NumberSymCellsY");
    m_pointWeightWidth = map.getInt("PointWeightWidth");
    m_pointWeightLength = map.getInt("PointWeightLength");
    m_parallel.read(map);
    // In "Homogenous" mode the keys of this block are neither read nor written, so such settings
    // need not contain them.
    if (fiberMode()) {
        m_fibersOnMask = map.getBool("FibersOnMask");
        m_loadPotentialFile = map.getBool("LoadPotentialFile");
        m_fileName = map.getString("FileName");
        m_preserveBasisWeight = map.getBool("PreserveBasisWeight");
        m_bwRedistribution = map.getBool("BWRedistribution");
        m_autoBWRedistribution = map.getBool("AutoBWRedistribution");
        m_relativeRedistribution = map.getDouble("RelativeRedistribution");
        m_heightRegion1 = map.getDouble("HeightRegion1");
        m_heightRegion2 = map.getDouble("HeightRegion2");
        m_svfRegion2 = map.getDouble("SVFRegion2");
        m_svfRegion3 = map.getDouble("SVFRegion3");
    }
    // The eight profile lists live in a nested group. The pop must use the same name as the push,
    // so that lookups after it are made at the outer level again.
    map.push(QStringLiteral("Polygonal"));
    m_innerWidth = map.getDoubleVector("TuftInnerWidth");
    m_outerWidth = map.getDoubleVector("TuftOuterWidth");
    m_innerWidthHeight = map.getDoubleVector("TuftInnerWidthHeight");
    m_outerWidthHeight = map.getDoubleVector("TuftOuterWidthHeight");
    m_innerLength = map.getDoubleVector("TuftInnerLength");
    m_outerLength = map.getDoubleVector("TuftOuterLength");
    m_innerLengthHeight = map.getDoubleVector("TuftInnerLengthHeight");
    m_outerLengthHeight = map.getDoubleVector("TuftOuterLengthHeight");
    map.pop(QStringLiteral("Polygonal"));
    return true;
}

bool PatternMaskCmd2::writeParameters(SettingsMap& map)
{
    map.put("ResultFileName", getResultFileName());
    map.put("RandomSeed", m_randomSeed);
    map.put("MaskMode", m_maskMode);
    map.put("Pattern", m_pattern);
    map.put("ElementShape", m_elementShape);
    map.put("CornerRadius", m_cornerRadius);
    map.put("VoxelLength", m_voxelLength);
    map.put("Length", m_length);
    map.put("Width", m_width);
    map.put("NumberSymCellsX", m_cellsX);
    map.put("NumberSymCellsY", m_cellsY);
    map.put("PointWeightWidth", m_pointWeightWidth);
    map.put("PointWeightLength", m_pointWeightLength);
    map.put("UseShapeVariations", m_useShapeVariations);
    map.put("HeightVariation", m_heightVariation);
    map.put("WidthVariation", m_widthVariation);
    map.put("LengthVariation", m_lengthVariation);
    m_parallel.write(map);
    if (fiberMode()) {
        map.put(kFiberKeys[0], m_fibersOnMask);
        map.put(kFiberKeys[1], m_loadPotentialFile);
        map.put(kFiberKeys[2], m_fileName);
        map.put(kFiberKeys[3], m_preserveBasisWeight);
        map.put(kFiberKeys[4], m_bwRedistribution);
        map.put(kFiberKeys[5], m_autoBWRedistribution);
        map.put(kFiberKeys[6], m_relativeRedistribution);
        map.put(kFiberKeys[7], m_heightRegion1);
        map.put(kFiberKeys[8], m_heightRegion2);
        map.put(kFiberKeys[9], m_svfRegion2);
        map.put(kFiberKeys[10], m_svfRegion3);
    }
    map.push(QStringLiteral("Polygonal"));
    map.put("TuftInnerWidth", m_innerWidth);
    map.put("TuftOuterWidth", m_outerWidth);
    map.put("TuftInnerWidthHeight", m_innerWidthHeight);
    map.put("TuftOuterWidthHeight", m_outerWidthHeight);
    map.put("TuftInnerLength", m_innerLength);
    map.put("TuftOuterLength", m_outerLength);
    map.put("TuftInnerLengthHeight", m_innerLengthHeight);
    map.put("TuftOuterLengthHeight", m_outerLengthHeight);
    map.pop(QStringLiteral("Polygonal"));
    return true;
}

// Tests only the words that select a branch, by exact and case-sensitive comparison. Numeric
// ranges and the match with the structure in memory are left to checkPreconditions.
bool PatternMaskCmd2::checkParameters()
{
    if (m_pattern != QLatin1String("Regular") && m_pattern != QLatin1String("Ridge") &&
        m_pattern != QLatin1String("Staggered")) {
        m_errorMessage = QStringLiteral("The pattern must be 'Ridge', 'Regular' or 'Staggered'.");
        return false;
    }
    if (m_maskMode != QLatin1String("Homogenous") && !fiberMode()) {
        m_errorMessage = QStringLiteral("The 'MaskMode' must be 'Homogenous' or 'Fiber'.");
        return false;
    }
    if (m_elementShape != QLatin1String("Ellipse") && m_elementShape != QLatin1String("Rectangle") &&
        m_elementShape != QLatin1String("Diamond")) {
        m_errorMessage = QStringLiteral("The 'ElementShape' must be 'Ellipse', 'Rectangle' or 'Diamond'.");
        return false;
    }
    return true;
}

// Stops at the first failed test and leaves its text in m_errorMessage. The order matters: the
// voxel length is known to be positive before cellCount divides by it, and the grid in memory is
// known to exist before its size is compared.
bool PatternMaskCmd2::checkPreconditions()
{
    const auto fail = [this](const QString& message) {
        m_errorMessage = message;
        return false;
    };
    if (m_voxelLength <= 0.0)
        return fail(QStringLiteral("The voxel length must be positive."));
    if (m_length <= 0.0)
        return fail(QStringLiteral("The length must be positive."));
    if (m_width <= 0.0)
        return fail(QStringLiteral("The width must be positive."));
    if (m_pointWeightWidth < 1 || m_pointWeightLength < 1)
        return fail(QStringLiteral("The point weight must be at least 1."));
    // The cell is repeated this many times; none would leave no structure.
    if (m_cellsX < 1 || m_cellsY < 1)
        return fail(QStringLiteral("The number of symmetry cells must be at least 1."));
    if (fiberMode()) {
        // The region heights are tested only when the redistribution is switched on. The
        // comparison with the tuft height has to wait for takeFibres, because that height comes
        // from the curves built in run.
        if (m_bwRedistribution) {
            if (m_heightRegion1 <= 0.0)
                return fail(QStringLiteral("The height of region 1 must be positive."));
            if (m_heightRegion1 >= m_heightRegion2)
                return fail(QStringLiteral("The height of region 2 lust be larger than the height of region 1."));
        }
        TS& core = TS::instance();
        // The null test also protects the later calls that dereference getVG().
        if (core.getTADState() == 2 || !core.getVG())
            return fail(QStringLiteral("You need tad-data in memory to use the 'MaskMode' 'Fiber'."));
        // The full mask is compared, not one cell: 3 cells of 100 voxels each need a structure 300
        // voxels wide.
        const int nx = cellCount(m_cellsX * m_length, m_voxelLength);
        const int ny = cellCount(m_cellsY * m_width, m_voxelLength);
        // An exact comparison of doubles, so a voxel length that differs only in its last digits
        // is refused as well.
        if (core.getVoxelLength() != m_voxelLength)
            return fail(QStringLiteral("The given voxel length and the voxel length of the current geometry must be equal."));
        if (nx != core.getVG()->nx())
            return fail(QStringLiteral("Size of the mask (%1) and the current geometry (%2) must be equal in x-direction.")
                            .arg(nx).arg(core.getVG()->nx()));
        if (ny != core.getVG()->ny())
            return fail(QStringLiteral("Size of the mask (%1) and the current geometry (%2) must be equal in y-direction.")
                            .arg(ny).arg(core.getVG()->ny()));
        // Unlike the region heights, this range is enforced in "Fiber" mode even when the
        // redistribution is off.
        if (m_relativeRedistribution < 0.0 || m_relativeRedistribution > 0.9)
            return fail(QStringLiteral("The parameters 'RelativeRedistribution' must be in the range [0.0,0.9]."));
        if (m_useShapeVariations) {
            if (m_heightVariation < 0.0)
                return fail(QStringLiteral("The 'HeightVariation' is not allowed to be negative."));
            if (m_widthVariation < 0.0)
                return fail(QStringLiteral("The 'WidthVariation' is not allowed to be negative."));
            if (m_lengthVariation < 0.0)
                return fail(QStringLiteral("The 'LengthVariation' is not allowed to be negative."));
        }
    }
    // "Ridge" and "Ellipse" skip this test, so a corner radius outside the range does not stop
    // them.
    if (m_pattern != QLatin1String("Ridge") && m_elementShape != QLatin1String("Ellipse") &&
        (m_cornerRadius < 0.0 || m_cornerRadius > 1.0))
        return fail(QStringLiteral("The 'CornerRadius' must be in the range from 0 to 1."));
    return true;
}

// The curve is built anew on each call from the current settings. Width curves pair m_width with
// the width point weight, length curves pair m_length with the length one; mixing them would fit a
// profile to the wrong side of the cell.
BezierCurve PatternMaskCmd2::innerWidthCurve() const
{
    return makeTuftCurve(m_width, m_innerWidth, m_innerWidthHeight, m_pointWeightWidth);
}

BezierCurve PatternMaskCmd2::innerLengthCurve() const
{
    return makeTuftCurve(m_length, m_innerLength, m_innerLengthHeight, m_pointWeightLength);
}

BezierCurve PatternMaskCmd2::outerWidthCurve() const
{
    return makeTuftCurve(m_width, m_outerWidth, m_outerWidthHeight, m_pointWeightWidth);
}

BezierCurve PatternMaskCmd2::outerLengthCurve() const
{
    return makeTuftCurve(m_length, m_outerLength, m_outerLengthHeight, m_pointWeightLength);
}

// The x and y counts are rounded, but the z count is cut off after one voxel length has been added
// to the height. A tuft 4.5 voxels high gives 5.5 and so 5 layers, and even a height of zero
// leaves one layer.
Domain PatternMaskCmd2::maskDomain(double tuftHeight) const
{
    Domain d;
    d.setByVoxelNumber(Vec3<double>(0, 0, 0), cellCount(m_length, m_voxelLength), cellCount(m_width, m_voxelLength),
                       static_cast<std::int32_t>((m_voxelLength + tuftHeight) / m_voxelLength), m_voxelLength,
                       {true, true, false});
    return d;
}

// Nothing in memory is touched until takeFibres has succeeded, so a refusal there keeps the old
// structure. In "Homogenous" mode the mask values are then inverted: 0, the paper layer, becomes
// 1, and both 1 below and 2 above become 0. A column 1, 1, 0, 0, 2 turns into 0, 0, 1, 1, 0.
bool PatternMaskCmd2::run()
{
    ProgressScope scope(QStringLiteral("Generate Mask"), 100);
    ProgressData& progress = ProgressData::instance();
    // The cast through the signed 64-bit type fixes how negative seeds map: -1 becomes the largest
    // unsigned 64-bit value. Seeding precedes the fibre work so that draws made there start from
    // this seed.
    seedRandom(std::uint64_t(std::int64_t(m_randomSeed)), true);
    // Changes the working directory of the whole process, so relative file names used from here on
    // resolve against the result folder.
    if (!getResultName().isEmpty())
        QDir::setCurrent(getResultFolder());
    const BezierCurve innerWidth = innerWidthCurve(), innerLength = innerLengthCurve();
    const BezierCurve outerWidth = outerWidthCurve(), outerLength = outerLengthCurve();
    const double height = tuftHeight(outerWidth, outerLength);
    const Domain domain = maskDomain(height);
    // Stays empty in "Homogenous" mode, where the short-circuit below skips takeFibres. In "Fiber"
    // mode it must be filled before deleteVG, as the fibres, materials and grammage come from the
    // structure dropped there.
    FibreInput fibres;
    if (fiberMode() && !takeFibres(domain, height, fibres))
        return false;
    progress.setValue(10);
    // Dropped before the mask and its potential are made; a later failure
    // leaves no structure.
    TS::instance().deleteVG();
    std::unique_ptr<VG> mask = createMaskGrid(domain, innerWidth, innerLength, outerWidth, outerLength);
    progress.setValue(50);
    if (!mask) {
        m_errorMessage = QStringLiteral(
            "Cound not create mask, probably the thickness of the mask is thinner than one voxel length.");
        return false;
    }
    if (fiberMode()) {
        QString report;
        // Ownership of the mask and the fibres passes on with this call; neither may be used here
        // afterwards.
        if (!runFibers(std::move(mask), height, std::move(fibres), report))
            return false;
        progress.setValue(100);
        return writeResultFile(m_logMap, report);
    }
    // The tuft wall becomes the solid.
    for (int z = 0; z < mask->nz(); ++z)
        for (int y = 0; y < mask->ny(); ++y)
            for (int x = 0; x < mask->nx(); ++x)
                mask->set(x, y, z, mask->get(x, y, z) == 0 ? 1 : 0);
    // The size of one cell is noted before the grid grows. With 3 cells of 100 voxels in x the
    // extension asks for 200 more, with a single cell for none. Inverting beforehand means that
    // only one cell has to be walked.
    const int nx = mask->nx(), ny = mask->ny();
    VGOperations(true).extendPeriodically(mask.get(), 0, (m_cellsX - 1) * nx, 0, (m_cellsY - 1) * ny, 0, 0);
    // Comes after the inversion and the extension so that it sees the final values of the whole
    // grid, and before setVG, which takes the pointer away.
    mask->gatherStatistics();

    ConstituentMaterial pore;
    pore.setPore();
    pore.fluidName = QStringLiteral("Air");
    pore.hasFluid = 1;
    ConstituentMaterial wall;
    wall.setManualSolid();
    wall.materialType = 2;
    wall.fluidName = QStringLiteral("Air");
    wall.hasFluid = 1;
    TS::instance().setVG(std::move(mask), m_voxelLength);
    ConstituentMaterials materials;
    // The indices 0 and 1 pair the pore and the wall with the voxel values left by the inversion;
    // changing one side requires changing the other.
    materials.setMaterials({pore, wall}, {0, 1});
    materials.writeToSettings();
    progress.setValue(100);
    return writeResultFile(m_logMap, QString());
}

}  // namespace tessaro
