/*
 * Creates a regular or a random foam with a console generator and installs both its voxels and its
 * objects. For a random foam run() first writes a basis file of spheres or ellipsoids, either
 * piled and shaken here or copied from the objects in memory; the regular foam is described by the
 * deck alone. The deck is then written, the script started, and loadAndInstallFoam() reads the
 * resulting .tad file. The steps find each other's files through names built from the result name,
 * relative to the folder the guard in run() has entered. A step that fails returns false with
 * m_errorMessage set, and the steps after it are not run.
 */
#include "generators/external/commands/RuziriDevoCmd.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/NumberOfThreads.h"
#include "generators/distribute/Distributor.h"
#include "generators/external/commands/GeneratorFolderGuard.h"
#include "generators/objectediting/TadPile.h"
#include "solverrun/process/ScriptManager.h"
#include "structure/grid/VG.h"
#include "structure/grid/ops/VGOperations.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/EllipsoidTAD.h"
#include "structure/objects/ObjectKeys.h"
#include "structure/objects/SphereTAD.h"
#include "structure/tadfile/TadFile.h"
#include "structure/voxelizer/VoxelStacks.h"
#include "structure/voxelizer/Voxelizer.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// Half away from zero.
std::int64_t roundHalfAway(double v)
{
    // The cast truncates toward zero, so the half is added with the sign of the value: 19.5
    // becomes 20.0 and gives 20, while -2.5 becomes -3.0 and gives -3.
    return static_cast<std::int64_t>(v >= 0.0 ? v + 0.5 : v - 0.5);
}

int foamThreads()
{
    // Keeps the thread count inside what the voxelizer accepts; a setting of 0 gives 1 thread.
    return std::clamp(getNumberOfThreads(), 1, Voxelizer::maxThreads);
}

void readDistributionBlock(SettingsMap& map, const QString& key, ValueDistribution& d)
{
    // The pop has to name the same key as the push. Otherwise the keys read after this block would
    // be looked up on the wrong level of the map.
    map.push(key);
    d.read(map);
    map.pop(key);
}

void writeDistributionBlock(SettingsMap& map, const QString& key, const ValueDistribution& d)
{
    map.push(key);
    d.write(map);
    map.pop(key);
}

QString trueFalse(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

QString tenDigits(double v)
{
    // Ten significant digits without trailing zeros: one third becomes 0.3333333333 and 0.5 stays
    // 0.5.
    return QString::number(v, 'g', 10);
}

// The smallest semi-axis of an ellipsoid, read back from its own block since
// the object exposes only the largest.
double smallestSemiAxis(const BaseTAD& ellipsoid)
{
    SettingsMap block;
    ellipsoid.writeToMap(block);
    // Starts from the largest semi-axis, so an axis whose keys cannot be read simply does not take
    // part. Axes of 30, 20 and 10 voxels give 10.
    double smallest = ellipsoid.radius();
    for (int i = 1; i <= 3; ++i) {
        double r = 0.0;
        QString ignored;
        if (objectkeys::readRadius(block, QStringLiteral("Radius%1").arg(i), QStringLiteral("Diameter%1").arg(i), r,
                                   ignored))
            smallest = std::min(smallest, r);
    }
    return smallest;
}

// Padded to 32 characters, as the result page's columns expect.
QString resultLine(const QString& caption, const QString& value)
{
    // A caption longer than 32 characters is not cut, it just pushes its value to the right.
    // "Number of Nodes:" has 16 characters and gets 16 blanks.
    return caption.leftJustified(32, QLatin1Char(' ')) + value + QStringLiteral("<br>");
}

} // namespace

// One class serves both commands: 0 selects the regular structure, and any other value takes the
// random foam's name.
RuziriDevoCmd::RuziriDevoCmd(int k)
    : kind(k),
      commandName(k == 0 ? QStringLiteral("RuziriDevo:KelvinStructure") : QStringLiteral("RuziriDevo:RandomFoam"))
{
}

bool RuziriDevoCmd::checkPreconditions()
{
    constexpr int kNoObjectsInCore = 2;
    // The answer depends on the poreGeometry held at the time of the call, so the parameters have
    // to be in place before this test means anything.
    if (randomFoam() && poreGeometry == QLatin1String("TADFromMemory")
        && TS::instance().getTADState() == kNoObjectsInCore) {
        m_errorMessage = QStringLiteral("No tad-data in memory to create a foam.");
        return false;
    }
    return true;
}

bool RuziriDevoCmd::checkParameters()
{
    if (!materials.checkMaterialIDLimit(m_errorMessage))
        return false;
    // run() treats any value other than CreateGeometry as a request for the objects in memory, so
    // a misspelt word has to be stopped here. The regular foam does not use the setting and is not
    // tested for it.
    if (randomFoam() && poreGeometry != QLatin1String("CreateGeometry")
        && poreGeometry != QLatin1String("TADFromMemory")) {
        m_errorMessage = QStringLiteral("PoreGeometry must be 'CreateGeometry' or 'TADFromMemory'.");
        return false;
    }
    // readParameters() accepts any word for releases from 2015 on and treats an unknown one like
    // "Material"; the wrong word is rejected at this point.
    if (materialMode != QLatin1String("MaterialID") && materialMode != QLatin1String("Material")) {
        m_errorMessage = QStringLiteral("The 'MaterialMode' must be 'Material' or 'MaterialID'.");
        return false;
    }
    return true;
}

bool RuziriDevoCmd::readParameters(SettingsMap& map)
{
    const int release = getRelease();
    setResultFileName(map.getString(QStringLiteral("ResultFileName")));
    closedCells = map.getBool(QStringLiteral("ClosedCellFoam"));
    closedProbability = map.getDouble(QStringLiteral("ClosedProbability"));
    randomSeed = map.getInt(QStringLiteral("RandomSeed"));
    // Before Release2014 the same five settings had other names: edge for strut, profile shape for
    // strut shape, and cell wall for face. Both branches fill the same members, so nothing after
    // this depends on which names were found.
    if (release < Release2014) {
        strutThinning = map.getDouble(QStringLiteral("EdgeThinning"));
        strutShape = map.getString(QStringLiteral("ProfileShape"));
        readDistributionBlock(map, QStringLiteral("EdgeWallThicknessDistribution"), strutWallThickness);
        readDistributionBlock(map, QStringLiteral("DiameterDistribution"), strutDiameter);
        readDistributionBlock(map, QStringLiteral("CellWallThicknessDistribution"), faceThickness);
    } else {
        strutThinning = map.getDouble(QStringLiteral("StrutThinning"));
        strutShape = map.getString(QStringLiteral("StrutShape"));
        readDistributionBlock(map, QStringLiteral("StrutWallThickness"), strutWallThickness);
        readDistributionBlock(map, QStringLiteral("StrutDiameter"), strutDiameter);
        readDistributionBlock(map, QStringLiteral("FaceThickness"), faceThickness);
    }

    // Pore, strut and face, in this order, which the record vector below and the writers share.
    // Releases before 2014 stored no IDs and keep these defaults.
    std::vector<std::int32_t> ids{0, 1, 2};
    bool byRecord = false;
    if (release >= Release2015) {
        materialMode = map.getString(QStringLiteral("MaterialMode"));
        if (materialMode == QLatin1String("MaterialID")) {
            ids = {0, map.getInt(QStringLiteral("StrutMaterialID")), map.getInt(QStringLiteral("FaceMaterialID"))};
        } else {
            byRecord = true;
        }
    } else if (release == Release2014) {
        // In this release StrutMaterial and FaceMaterial are plain integers. From Release2015 on
        // the same keys name material records, so the release has to be tested before they are
        // read.
        materialMode = QStringLiteral("MaterialID");
        ids = {0, map.getInt(QStringLiteral("StrutMaterial")), map.getInt(QStringLiteral("FaceMaterial"))};
    } else {
        materialMode = QStringLiteral("MaterialID");
    }
    materials = ConstituentMaterials();
    std::vector<ConstituentMaterial> records(3);
    // With records the IDs are worked out from the materials themselves. With IDs the materials
    // are placeholders, one pore and two manual solids, that carry the numbers just read.
    if (byRecord) {
        records[0].read(map, release, QStringLiteral("PoreMaterial"));
        records[1].read(map, release, QStringLiteral("StrutMaterial"));
        records[2].read(map, release, QStringLiteral("FaceMaterial"));
        materials.assignMaterialIDs(std::move(records));
    } else {
        records[0].setPore();
        records[1].setManualSolid();
        records[2].setManualSolid();
        materials.setMaterials(std::move(records), std::move(ids));
    }

    if (randomFoam()) {
        domain.read(map, release, QStringLiteral("automatic"));
        objectType = map.getString(QStringLiteral("ObjectType"));
        diameterCoupling = map.getBool(QStringLiteral("DiameterCoupling"));
        const bool current = release >= Release2014;
        if (current) {
            poreGeometry = map.getString(QStringLiteral("PoreGeometry"));
        } else {
            poreGeometry = map.getInt(QStringLiteral("TadInMemory")) != 0 ? QStringLiteral("CreateGeometry")
                                                                           : QStringLiteral("TADFromMemory");
        }
        // The axis number is appended to the base, so the first axis is read from ObjectDiameter1
        // or, in the older form, from ObjectDiameterDistribution1.
        const QString base = current ? QStringLiteral("ObjectDiameter") : QStringLiteral("ObjectDiameterDistribution");
        for (int i = 0; i < 3; ++i)
            readDistributionBlock(map, base + QString::number(i + 1), objectDiameters[std::size_t(i)]);
        const QString coupled =
            current ? QStringLiteral("CoupledObjectDiameter") : QStringLiteral("ObjectCoupledDiameterDistribution");
        map.push(coupled);
        coupledObjectDiameter.read(map);
        map.pop(coupled);
    } else {
        // The regular foam has no domain block. Its size comes from these lengths and the voxel
        // length, and the parameters of the random branch are left as they are.
        gridLengths = {map.getDouble(QStringLiteral("GridLengthX")), map.getDouble(QStringLiteral("GridLengthY")),
                       map.getDouble(QStringLiteral("GridLengthZ"))};
        voxelLength = map.getDouble(QStringLiteral("VoxelLength"));
        inlet = map.getDouble(QStringLiteral("Inlet"));
        outlet = map.getDouble(QStringLiteral("Outlet"));
        symmetricCells = {map.getInt(QStringLiteral("NumberSymCellsX")), map.getInt(QStringLiteral("NumberSymCellsY")),
                          map.getInt(QStringLiteral("NumberSymCellsZ"))};
    }
    return true;
}

// Writes the newer key names whatever release was read, so parameters taken from an old macro come
// out in the newer form. The release is passed on to the domain block alone.
bool RuziriDevoCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("ResultFileName"), getResultFileName());
    map.put(QStringLiteral("StrutShape"), strutShape);
    map.put(QStringLiteral("ClosedCellFoam"), closedCells);
    map.put(QStringLiteral("ClosedProbability"), closedProbability);
    map.put(QStringLiteral("RandomSeed"), randomSeed);
    map.put(QStringLiteral("StrutThinning"), strutThinning);
    writeDistributionBlock(map, QStringLiteral("StrutDiameter"), strutDiameter);
    writeDistributionBlock(map, QStringLiteral("StrutWallThickness"), strutWallThickness);
    writeDistributionBlock(map, QStringLiteral("FaceThickness"), faceThickness);
    map.put(QStringLiteral("MaterialMode"), materialMode);
    std::vector<ConstituentMaterial> records = materials.getMaterials();
    const std::vector<std::int32_t> ids = materials.getMaterialIDs();
    // One description of the materials is written, the one readParameters() will look for under
    // this mode: either three records or two IDs. The pore's ID is not written, since reading sets
    // it to 0.
    if (materialMode == QLatin1String("Material")) {
        const char* blocks[] = {"PoreMaterial", "StrutMaterial", "FaceMaterial"};
        for (std::size_t i = 0; i < 3 && i < records.size(); ++i)
            records[i].write(map, QLatin1String(blocks[i]));
    } else {
        map.put(QStringLiteral("StrutMaterialID"), ids.size() > 1 ? ids[1] : 0);
        map.put(QStringLiteral("FaceMaterialID"), ids.size() > 2 ? ids[2] : 0);
    }
    if (randomFoam()) {
        domain.write(map, getRelease(), QStringLiteral("automatic"));
        map.put(QStringLiteral("PoreGeometry"), poreGeometry);
        map.put(QStringLiteral("ObjectType"), objectType);
        map.put(QStringLiteral("DiameterCoupling"), diameterCoupling);
        for (int i = 0; i < 3; ++i)
            writeDistributionBlock(map, QStringLiteral("ObjectDiameter%1").arg(i + 1), objectDiameters[std::size_t(i)]);
        map.push(QStringLiteral("CoupledObjectDiameter"));
        coupledObjectDiameter.write(map);
        map.pop(QStringLiteral("CoupledObjectDiameter"));
    } else {
        map.put(QStringLiteral("GridLengthX"), gridLengths[0]);
        map.put(QStringLiteral("GridLengthY"), gridLengths[1]);
        map.put(QStringLiteral("GridLengthZ"), gridLengths[2]);
        map.put(QStringLiteral("VoxelLength"), voxelLength);
        map.put(QStringLiteral("Inlet"), inlet);
        map.put(QStringLiteral("Outlet"), outlet);
        map.put(QStringLiteral("NumberSymCellsX"), symmetricCells[0]);
        map.put(QStringLiteral("NumberSymCellsY"), symmetricCells[1]);
        map.put(QStringLiteral("NumberSymCellsZ"), symmetricCells[2]);
    }
    return true;
}

// The generator's deck keeps the older names for shape, thinning and the three distributions, so
// the blocks of writeParameters() cannot be reused here. Unlike there, IDs and material records
// are both written, whatever the material mode.
bool RuziriDevoCmd::writeDeck(const QString& name)
{
    SettingsMap deck;
    deck.quoteValues = false;
    deck.put(QStringLiteral("LogFileName"), name + QStringLiteral(".log"));
    deck.put(QStringLiteral("NumberOfThreads"), QStringLiteral("2"));
    deck.put(QStringLiteral("ProjectDirectory"), QDir(getResultFolder()).absolutePath());
    deck.put(QStringLiteral("RegularFoam"), trueFalse(!randomFoam()));
    deck.put(QStringLiteral("ProfileShape"), strutShape);
    deck.put(QStringLiteral("EdgeThinning"), tenDigits(strutThinning));
    deck.put(QStringLiteral("RandomSeed"), QString::number(randomSeed));
    deck.put(QStringLiteral("ClosedCellFoam"), trueFalse(closedCells));
    deck.put(QStringLiteral("ClosedProbability"), tenDigits(closedProbability));
    writeDistributionBlock(deck, QStringLiteral("DiameterDistribution"), strutDiameter);
    writeDistributionBlock(deck, QStringLiteral("EdgeWallThicknessDistribution"), strutWallThickness);
    writeDistributionBlock(deck, QStringLiteral("CellWallThicknessDistribution"), faceThickness);
    const std::vector<std::int32_t> ids = materials.getMaterialIDs();
    deck.put(QStringLiteral("StrutMaterialID"), QString::number(ids.size() > 1 ? ids[1] : 0));
    deck.put(QStringLiteral("FaceMaterialID"), QString::number(ids.size() > 2 ? ids[2] : 0));
    std::vector<ConstituentMaterial> records = materials.getMaterials();
    // Makes the three indexed accesses below valid even when fewer materials are set; the added
    // ones are default materials.
    records.resize(3);
    records[0].write(deck, QStringLiteral("PoreMaterial"));
    records[1].write(deck, QStringLiteral("StrutMaterial"));
    records[2].write(deck, QStringLiteral("FaceMaterial"));
    // The generator takes the description of ID 0 from this block.
    records[0].write(deck, QStringLiteral("MatrixMaterial"));
    deck.put(QStringLiteral("TADFileName"), name + QStringLiteral(".tad"));
    if (randomFoam()) {
        // Has to match the basis name built in run(), which is where the piled or copied objects
        // were written.
        deck.put(QStringLiteral("InputFileName"), name + QStringLiteral("_basis.tad"));
    } else {
        deck.put(QStringLiteral("GridLengthX"), tenDigits(gridLengths[0]));
        deck.put(QStringLiteral("GridLengthY"), tenDigits(gridLengths[1]));
        deck.put(QStringLiteral("GridLengthZ"), tenDigits(gridLengths[2]));
        deck.put(QStringLiteral("VoxelLength"), tenDigits(voxelLength));
        deck.put(QStringLiteral("Inlet"), tenDigits(inlet));
        deck.put(QStringLiteral("Outlet"), tenDigits(outlet));
        deck.put(QStringLiteral("NumberSymCellsX"), QString::number(symmetricCells[0]));
        deck.put(QStringLiteral("NumberSymCellsY"), QString::number(symmetricCells[1]));
        deck.put(QStringLiteral("NumberSymCellsZ"), QString::number(symmetricCells[2]));
    }
    const bool ok = deck.writeFile(name + QStringLiteral(".pde"), true, false);
    if (!ok)
        m_errorMessage = deck.errorText();
    return ok;
}

// Halves the resolution for the piling when all three counts are even, which leaves an eighth of
// the voxels at the same physical size. 400 x 400 x 200 voxels of 1 um become 200 x 200 x 100 of 2
// um. A single odd count keeps the full resolution, because halving it would change the length of
// that side.
Domain RuziriDevoCmd::pilingDomain() const
{
    Domain d = domain;
    std::int32_t n[3] = {domain.getNX(), domain.getNY(), domain.getNZ()};
    double h = domain.voxelLength();
    if (n[0] % 2 == 0 && n[1] % 2 == 0 && n[2] % 2 == 0) {
        h *= 2.0;
        for (std::int32_t& c : n)
            c /= 2;
    }
    // The counts were copied before this and are set again last, so the result does not depend on
    // how a change of voxel length or mode alters the counts in between.
    d.setVoxelLength(h);
    d.setDomainMode(0);
    d.setNX(n[0]);
    d.setNY(n[1]);
    d.setNZ(n[2]);
    return d;
}

int RuziriDevoCmd::shakingIterations(int voidHeight, double largestDiameterInVoxels)
{
    // Five iterations for each voxel of empty height plus largest diameter, cut to a whole number:
    // a height of 200 and a diameter of 40 give 240 * 5 = 1200. Sums below 20 voxels are raised to
    // the minimum of 100.
    const int n = static_cast<int>((double(voidHeight) + largestDiameterInVoxels) * 20.0 * 0.25);
    return n <= 100 ? 100 : n;
}

std::array<double, 3> RuziriDevoCmd::drawSemiAxes()
{
    // The three independent draws always come first, so a seed gives the
    // same stream with or without coupling; a coupled row then stands in for
    // them, halved like them, on the axes it has.
    std::array<double, 3> drawn{};
    for (std::size_t i = 0; i < 3; ++i)
        drawn[i] = objectDiameters[i].draw();
    std::vector<double> row;
    if (diameterCoupling)
        coupledObjectDiameter.draw(row);
    // The distributions hold diameters, hence the factor one half. Draws of 40, 30 and 20 with a
    // coupled row of 50 and 45 give semi-axes of 25, 22.5 and 10; the third axis keeps its own
    // draw because the row has no entry for it.
    std::array<double, 3> r{};
    for (std::size_t i = 0; i < 3; ++i)
        r[i] = (i < row.size() ? row[i] : drawn[i]) * 0.5;
    return r;
}

// Piles randomly drawn objects in a coarse grid until half of it is solid, shakes them, and writes
// them with the full-resolution domain. The objects carry their geometry in metres, so they fit
// both domains, which have the same side lengths.
bool RuziriDevoCmd::createBasisByPiling(const QString& basisFile)
{
    // Seeding comes before the first draw, so that the sequence of object sizes can be repeated
    // with the same seed.
    seedRandom(static_cast<std::uint64_t>(static_cast<std::int64_t>(randomSeed)), true);
    Domain d = pilingDomain();
    const std::int32_t nx = d.getNX();
    const std::int32_t ny = d.getNY();
    const std::int32_t nz = d.getNZ();
    if (nx < 1 || ny < 1 || nz < 1 || !(d.voxelLength() > 0.0)) {
        m_errorMessage = QStringLiteral("The domain of the basis pore-geometry holds no voxels.");
        return false;
    }
    // One more slice is added in z for the lid, and z is not periodic while piling, so that
    // objects cannot pass through the lid to the other side. The sides x and y stay periodic.
    d.setNZ(nz + 1);
    d.periodic = {true, true, false};

    auto grid = std::make_unique<VG>();
    grid->resize(nx, ny, nz + 1);
    // The lid the objects fall onto.
    for (std::int32_t y = 0; y < ny; ++y)
        for (std::int32_t x = 0; x < nx; ++x)
            grid->set(x, y, nz, 15);

    std::vector<std::unique_ptr<BaseTAD>> objects;
    std::vector<int> ids;
    ProgressData& progress = ProgressData::instance();
    progress.push(QStringLiteral("Create Pore-Geometry"), 2);
    progress.push(QStringLiteral("Pile Objects"), 50);
    // Two progress levels are open during the piling, and each one pushed must be finished and
    // popped. A return from inside the loop has to close both.
    const auto closeProgress = [&progress](bool both) {
        progress.finish();
        progress.pop();
        if (both) {
            progress.finish();
            progress.pop();
        }
    };
    double largestDiameter = 0.0;
    {
        // The inner block ends the lives of the voxelizer and the pile, which were given this
        // grid, before the grid is cropped and freed below.
        Voxelizer voxelizer(grid.get(), nullptr, &d, foamThreads());
        std::vector<Vec3<double>> startPoints;
        TadPile pile(d, *grid, 0.0, 0, 60, 0, 89.0, 0.0, 100, 0, startPoints, 2, 0, 1);
        // The voxel length given here is that of the full-resolution domain, not the coarser one
        // the pile was built with.
        pile.setStabilityCheck(true, 36, domain.voxelLength());
        int k = 1;
        double svp = 0.0;
        do {
            if (progress.isCancelled()) {
                m_errorMessage = QStringLiteral("Cancelled.");
                closeProgress(true);
                return false;
            }
            progress.setValue(static_cast<std::int64_t>(svp));
            const std::array<double, 3> r = drawSemiAxes();
            std::unique_ptr<BaseTAD> object;
            // A sphere uses the first semi-axis alone, though all three were drawn.
            if (objectType == QLatin1String("Sphere"))
                object = std::make_unique<SphereTAD>(Vec3<double>(0.0, 0.0, 0.0), r[0]);
            else
                object = std::make_unique<EllipsoidTAD>(Vec3<double>(0.0, 0.0, 0.0), Vec3<double>(1.0, 0.0, 0.0),
                                                        Vec3<double>(0.0, 1.0, 0.0), r[0], r[1], r[2]);
            bool moved = false;
            // Ownership goes into the pile and comes back with the object that was placed. A null
            // result is the normal end when nothing more can be placed, so the loop is left
            // without reporting failure and the objects piled so far are used.
            object = pile.pileObject(std::move(object), m_errorMessage, moved);
            if (!object) {
                logDebug("The piling process is finished.\n");
                break;
            }
            largestDiameter = std::max(largestDiameter, 2.0 * object->radius());
            voxelizer.addToVG(object.get(), 1, k);
            objects.push_back(std::move(object));
            ids.push_back(1);
            // The solid share in percent, which also drives the progress bar with its range of 50.
            // At 49.9 one more object is added, so the final share may lie somewhat above 50.
            svp = 100.0 * voxelizer.solidVolumeFraction();
            logDebug("Add object %d to geometry. svp = %le\n", k, svp);
            ++k;
        } while (svp < 50.0);
    }
    progress.finish();
    progress.pop();
    progress.setValue(1);

    // Takes the lid slice off the upper z side, so that grid and domain have nz slices again. With
    // the lid gone, z can become periodic too.
    VGOperations(true).crop(grid.get(), 0, 0, 0, 0, 0, 1);
    d.setNZ(nz);
    d.periodic = {true, true, true};

    const auto holdsSolid = [&grid](std::int32_t z) {
        for (int m = 1; m <= 15; ++m)
            if (grid->sliceCount('z', z, m) != 0)
                return true;
        return false;
    };
    std::int32_t top = 0;
    // Slice 0 need not be tested, since top is already 0 when nothing is found above it.
    for (std::int32_t z = nz - 1; z >= 1; --z) {
        if (holdsSolid(z)) {
            top = z;
            break;
        }
    }
    std::int32_t low = nz;
    for (std::int32_t z = 0; z < nz; ++z) {
        if (holdsSolid(z)) {
            low = z;
            break;
        }
    }
    // The distance from the highest solid slice to the lowest one of the next periodic copy above.
    // With nz = 100, low = 20 and top = 99 it is 21. An empty grid has low = nz and top = 0, which
    // gives 2 * nz.
    const int voidHeight = nz + low - top;
    logDebug("Void Height = %d.\n", voidHeight);
    const double e = largestDiameter / d.voxelLength();
    logDebug("Maximal object diamter: %le m, %lf voxel.\n", largestDiameter, e);
    const int iterations = shakingIterations(voidHeight, e);
    logDebug("   => approx. distribute iterations: %d.\n", iterations);
    // The shaking is given the objects and the domain, not this grid, so its memory can be
    // released first.
    grid.reset();

    Distributor shaker;
    shaker.iterations = iterations;
    shaker.shiftDistance = 4;
    shaker.domain = d;
    shaker.randomSeed = randomSeed;
    shaker.threads = foamThreads();
    distributeObjects(shaker, m_errorMessage, objects, ids);

    // Changes the command's own domain, not a copy, so the periodic sides stay set after this
    // call.
    domain.periodic = {true, true, true};
    std::vector<const BaseTAD*> view;
    for (const auto& object : objects)
        view.push_back(object.get());
    const bool written = writeBasisFile(basisFile, domain, view, std::vector<int>(objects.size(), 1));
    progress.setValue(2);
    progress.finish();
    progress.pop();
    return written;
}

bool RuziriDevoCmd::basisFromMemory(const QString& basisFile)
{
    const TS& core = TS::instance();
    const Domain* current = core.getDomain();
    // Objects that cross a side must continue on the opposite one, so a domain with even one
    // closed direction is refused.
    if (!current || !current->periodic[0] || !current->periodic[1] || !current->periodic[2]) {
        m_errorMessage = QStringLiteral("The basis pore-geometry for the creation of a random foam must be periodic.");
        return false;
    }
    // An empty list leaves the minimal radius at 0 and is turned down by the resolution test
    // below, so it needs no test of its own.
    const std::vector<BaseTAD*> objects = core.getTADObjects();
    double minimalRadius = 0.0;
    double maximalRadius = 0.0;
    bool first = true;
    for (const BaseTAD* object : objects) {
        const QString type = object->typeName();
        double smallest = 0.0;
        if (type == QLatin1String("Sphere")) {
            smallest = object->radius();
        } else if (type == QLatin1String("Ellipsoid")) {
            smallest = smallestSemiAxis(*object);
        } else {
            m_errorMessage = QStringLiteral("The type of the tad-objects must be 'Sphere' or 'Ellipsoid'.");
            return false;
        }
        // The first object sets the minimum directly; compared with the starting value of 0, no
        // radius could ever become the smallest.
        minimalRadius = first ? smallest : std::min(minimalRadius, smallest);
        maximalRadius = std::max(maximalRadius, object->radius());
        first = false;
    }
    const double vl = current->voxelLength();
    const Vec3<double> lengths = current->lengths();
    const double minimalLength = std::min({lengths.x, lengths.y, lengths.z});
    logDebug("The minimal radius is %le and the voxelLength    = %le\n", minimalRadius, vl);
    logDebug("The maximal radius is %le and the minimal length = %le\n", maximalRadius, minimalLength);
    // The diameter is rounded to whole voxels before the comparison: 19.5 voxels count as 20 and
    // pass, 19.4 count as 19 and fail. The negated test on the voxel length guards the division
    // and catches a value that is not a number.
    if (!(vl > 0.0) || roundHalfAway(2.0 * minimalRadius / vl) < 20) {
        m_errorMessage = QStringLiteral("The minimal tad-object diameter must be at least 20 voxel lengths.");
        return false;
    }
    // Six radii are three diameters. With a largest radius of 20 um the shortest side needs 120
    // um, and a side of just that length is accepted.
    if (6.0 * maximalRadius > minimalLength) {
        m_errorMessage =
            QStringLiteral("The minimal domain length must be larger than three times the largest tad-object diameter.");
        return false;
    }
    const std::vector<const BaseTAD*> view(objects.begin(), objects.end());
    return writeBasisFile(basisFile, *current, view, core.getTADMaterialIDs());
}

// Both ways to a basis end here. The periodic flags are set on a copy, so the caller's domain is
// unchanged, and an object without an entry in ids gets ID 1.
bool RuziriDevoCmd::writeBasisFile(const QString& basisFile, const Domain& basisDomain,
                                   const std::vector<const BaseTAD*>& objects, const std::vector<int>& ids)
{
    TadFile file(basisFile);
    const QString failure = QStringLiteral("Could not open .tad file ") + basisFile + QStringLiteral(" for writing.");
    if (!file.open(0, getRelease())) {
        m_errorMessage = failure;
        return false;
    }
    Domain periodicDomain = basisDomain;
    periodicDomain.periodic = {true, true, true};
    bool ok = file.setDomain(periodicDomain);
    for (std::size_t i = 0; ok && i < objects.size(); ++i)
        ok = file.writeObject(*objects[i], static_cast<unsigned char>(i < ids.size() ? ids[i] : 1), true);
    // The close stands first in the expression so that it runs even after a failed write; its own
    // failure counts as well, since buffered data may be lost there.
    ok = file.close() && ok;
    if (!ok) {
        // The file is not complete; the generator must not read it.
        m_errorMessage = failure + QLatin1Char('\n') + file.getErrorMessage();
        return false;
    }
    return true;
}

// Reads the whole foam into local objects first and installs it at the end. Each return before the
// installation drops the grid and the objects through their owners.
bool RuziriDevoCmd::loadAndInstallFoam(const QString& rn)
{
    const QString tadName = rn + QStringLiteral(".tad");
    TadFile file(tadName);
    if (!file.open(1, getRelease())) {
        m_errorMessage = QStringLiteral("Could not open .tad file ") + tadName + QStringLiteral(" for reading.");
        return false;
    }
    std::unique_ptr<Domain> fileDomain = file.domain();
    if (!fileDomain || fileDomain->getNX() < 1 || fileDomain->getNY() < 1 || fileDomain->getNZ() < 1
        || !(fileDomain->voxelLength() > 0.0)) {
        m_errorMessage = QStringLiteral("The .tad file ") + tadName + QStringLiteral(" gives no voxels.");
        file.close();
        return false;
    }
    const std::int32_t nx = fileDomain->getNX();
    const std::int32_t ny = fileDomain->getNY();
    const std::int32_t nz = fileDomain->getNZ();
    auto grid = std::make_unique<VG>();
    std::vector<std::unique_ptr<BaseTAD>> objects;
    std::vector<int> ids;
    auto stats = std::make_unique<VoxelStacks>(nx, ny, nz);
    // Resizing and voxelizing can throw, for instance when memory runs out. The exception becomes
    // an error message, and the file is closed on this path too.
    try {
        grid->resize(nx, ny, nz);
        Voxelizer voxelizer(grid.get(), nullptr, fileDomain.get(), foamThreads());
        voxelizer.setOverlapMode(1);
        const int count = file.numberOfObjects();
        for (int i = 0; i < count; ++i) {
            const int id = file.loadObjectBlock(i);
            std::unique_ptr<BaseTAD> object = id < 0 ? nullptr : file.readObject(i);
            if (!object) {
                m_errorMessage = QStringLiteral("Could not read object %1 of the .tad file %2.").arg(i + 1).arg(tadName);
                if (!file.getErrorMessage().isEmpty())
                    m_errorMessage += QLatin1Char('\n') + file.getErrorMessage();
                file.close();
                return false;
            }
            voxelizer.addToVG(object.get(), static_cast<unsigned char>(id), i + 1);
            // Objects and IDs grow together, one entry each per turn, because they are handed over
            // below as two lists matched by index.
            objects.push_back(std::move(object));
            ids.push_back(id);
        }
        VoxelStacks columns = voxelizer.getStacks();
        stats->assign(columns);
    } catch (const std::exception& e) {
        m_errorMessage = QString::fromUtf8(e.what());
        file.close();
        return false;
    }
    file.close();

    SettingsMap resultMap;
    QString text;
    if (randomFoam()) {
        // Read before anything is installed: a foam without its statistics
        // leaves the structure in memory as it was.
        SettingsMap network;
        // Found through the current directory, which is the result folder as long as the guard in
        // run() is alive.
        const QString results = QDir::current().absoluteFilePath(QStringLiteral("results.txt"));
        if (!QFile::exists(results) || !network.readFile(results, false)
            || !network.contains(QStringLiteral("NumberOfNodes"))
            || !network.contains(QStringLiteral("ConnectionsPerNode"))) {
            m_errorMessage = QStringLiteral("Could not read the foam statistics from ") + results;
            return false;
        }
        // The result file takes over everything the generator reported, while the text shows two
        // of the values. For a regular foam both the map and the text stay empty.
        resultMap = network;
        text = resultLine(QStringLiteral("Number of Nodes:"), network.getString(QStringLiteral("NumberOfNodes")))
               + resultLine(QStringLiteral("Number of Connections per Node: "),
                            network.getString(QStringLiteral("ConnectionsPerNode")));
    }

    TS& core = TS::instance();
    // The voxel length is read here because fileDomain is moved away further down and is null from
    // then on. The grid's statistics are gathered before its move for the same reason.
    const double h = fileDomain->voxelLength();
    grid->gatherStatistics();
    core.setVG(std::move(grid), h);
    core.setStructureFile(QStringLiteral("Spumavo"), rn);
    core.setTADStats(std::move(stats));
    core.setCurrentTad(std::move(objects), ids, std::move(fileDomain), 0);

    // The generator's own file is kept as the result's structure.
    saveResultStructure();
    const QString stored = getResultFolder() + QLatin1Char('/') + structureFileName();
    if (QFile::exists(tadName)) {
        // QFile::rename does not overwrite an existing file, so the stored structure has to go
        // first. If the move fails, the run still counts as successful and the log tells of it.
        QFile::remove(stored);
        if (!QFile::rename(tadName, stored))
            logDebug("Could not move %s to %s.\n", qPrintable(tadName), qPrintable(stored));
    }

    materials.writeToSettings();
    return writeResultFile(resultMap, text);
}

bool RuziriDevoCmd::run()
{
    const QString rn = getResultName();
    GeneratorFolderGuard folder(getResultFolder());
    // The basis has to be written before the old structure is dropped below, because TADFromMemory
    // takes its objects from there. When it fails, that structure has not been deleted yet.
    if (randomFoam()) {
        const QString basis = rn + QStringLiteral("_basis.tad");
        const bool ok = poreGeometry == QLatin1String("CreateGeometry") ? createBasisByPiling(basis)
                                                                        : basisFromMemory(basis);
        if (!ok)
            return false;
    }
    // The foam replaces the structure (the executor keeps the undo back-up);
    // the generator runs without the old one in memory.
    TS::instance().deleteVG();
    if (!writeDeck(rn))
        return false;
    logDebug("Calling RuziriDevo.\n");
    ScriptManager script(
        QStringList{QStringLiteral("local"), QStringLiteral("ruziridevo"), rn + QStringLiteral(".pde"), QStringLiteral("1")});
    // The script gets the deck's name without a folder and so depends on the guard above. When it
    // fails, its own message is passed on and no .tad file is read.
    if (!script.run()) {
        m_errorMessage = script.getErrorMessage();
        return false;
    }
    return loadAndInstallFoam(rn);
}

} // namespace tessaro
