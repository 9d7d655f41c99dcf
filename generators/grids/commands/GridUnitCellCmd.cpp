/*
 * Repeats a unit cell of analytic objects over a lattice and turns the result into a voxel grid
 * with its object list and statistics. Reading builds the prototypes in m_unitCell and a material
 * list whose positions the later steps rely on: matrix, one entry per object, overlap, and last a
 * cavity entry if needed. The two checks refuse modes and sizes that run() could not work with, so
 * they belong between reading and running. run() fixes the box and the index range, lets
 * placeUnitCell() stamp one translated copy of the cell per lattice point, carves the cavities and
 * hands everything to the StructureHost.
 */
#include "generators/grids/commands/GridUnitCellCmd.h"

#include "app/core/TadFileWriting.h"
#include "core/TSUtilityLib/Logger.h"
#include "generators/grids/SphereLattice.h"
#include "structure/grid/VG.h"
#include "structure/objectfactory/ObjectFactory.h"
#include "structure/objects/Domain.h"
#include "structure/objects/VectorOps.h"
#include "structure/voxelizer/StructureHost.h"
#include "structure/voxelizer/VoxelStacks.h"
#include "structure/voxelizer/Voxelizer.h"

#include <Eigen/Dense>

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

using namespace vecops;

// Reading and writing share these tables, so a key changed here changes in both directions. The
// index is the basis vector number or the axis, counted from 0, while the key texts count vectors
// from 1.
const QString basisKeys[3] = {QStringLiteral("BasisVector1"), QStringLiteral("BasisVector2"),
                              QStringLiteral("BasisVector3")};
const QString lengthKeys[3] = {QStringLiteral("LengthX"), QStringLiteral("LengthY"), QStringLiteral("LengthZ")};
const QString cellKeys[3] = {QStringLiteral("NumberSymCellsX"), QStringLiteral("NumberSymCellsY"),
                             QStringLiteral("NumberSymCellsZ")};

// Object blocks are numbered from 1, so block n belongs to m_unitCell[n - 1] and to position n of
// the material list.
QString objectBlock(std::size_t n)
{
    return QStringLiteral("Object") + QString::number(n);
}

}  // namespace

GridUnitCellCmd::GridUnitCellCmd() = default;
GridUnitCellCmd::~GridUnitCellCmd() = default;

bool GridUnitCellCmd::readParameters(SettingsMap& map)
{
    // A missing basis vector becomes zero, which makes the triple product in checkPreconditions()
    // zero, so the command is refused there and not here.
    for (int i = 0; i < 3; ++i) {
        m_basis[std::size_t(i)] = map.contains(basisKeys[i]) ? map.getVec3(basisKeys[i]) : Vec3<double>(0, 0, 0);
        const Vec3<double>& b = m_basis[std::size_t(i)];
        logDebug("Base vector %d = (%lf, %lf, %lf).\n", i + 1, b.x, b.y, b.z);
    }
    m_voxelLength = map.getDouble(QStringLiteral("VoxelLength"), 0.0);
    for (int a = 0; a < 3; ++a)
        m_lengths[a] = map.getDouble(lengthKeys[a], 0.0);
    m_cubic = map.getBool(QStringLiteral("CubicGrid"), false);
    for (int a = 0; a < 3; ++a)
        m_cells[a] = map.getInt(cellKeys[a], 0);
    m_inlet = map.getDouble(QStringLiteral("Inlet"), 0.0);
    m_outlet = map.getDouble(QStringLiteral("Outlet"), 0.0);
    m_saveAsTad = map.getBool(QStringLiteral("SaveAsTAD"), false);
    m_fileName = map.getString(QStringLiteral("FileName"), QString());
    const int release = getRelease();
    // Blocks before release 2015 carry IDs only. Filling in both modes here lets them pass
    // checkParameters(), and writeParameters() then writes them in the current form.
    if (release < Release2015) {
        m_materialMode = QStringLiteral("MaterialID");
        m_materialIdMode = QStringLiteral("MaterialIDPerMaterial");
    } else {
        m_materialMode = map.getString(QStringLiteral("MaterialMode"), QString());
        m_materialIdMode = map.getString(QStringLiteral("MaterialIDMode"), QString());
    }
    const bool byMaterial = release >= Release2015 && m_materialMode == QLatin1String("Material");
    const std::uint32_t count = map.contains(QStringLiteral("NumberOfObjects")) ? map.getUInt(QStringLiteral("NumberOfObjects")) : 0;

    // The two lists run in parallel and must grow together. Position 0 is the matrix, which gets
    // ID 0 and is a pore unless a material block describes it.
    std::vector<ConstituentMaterial> records(1);
    std::vector<std::int32_t> ids(1, 0);
    if (byMaterial)
        records[0].read(map, release, QStringLiteral("MatrixMaterial"));
    else
        records[0].setPore();

    // Cleared first so that reading a second time replaces the unit cell instead of extending it.
    m_unitCell.clear();
    m_hasHollowObjects = false;
    for (std::uint32_t n = 1; n <= count; ++n) {
        map.push(objectBlock(n));
        ConstituentMaterial record;
        record.setManualSolid();
        std::int32_t id = 0;
        // The ID moved between keys: "Color" before 2014, "Material" in 2014 and "MaterialID"
        // since then. From 2015 on, "Material" names a whole material block, so the release has to
        // be tested before the key is read.
        if (release < Release2014)
            id = map.getInt(QStringLiteral("Color"), 0);
        else if (release == Release2014)
            id = map.getInt(QStringLiteral("Material"), 0);
        else if (byMaterial)
            record.read(map, release, QStringLiteral("Material"));
        else
            id = map.getInt(QStringLiteral("MaterialID"), 0);
        QString reason;
        std::unique_ptr<BaseTAD> object = createTAD(map, reason);
        // The prefix is popped before the result is tested, so a failed object also leaves the map
        // at the level it had on entry.
        map.pop(1);
        if (!object) {
            m_errorMessage = reason;
            return false;
        }
        m_hasHollowObjects = m_hasHollowObjects || object->isHollow();
        m_unitCell.push_back(std::move(object));
        records.push_back(record);
        ids.push_back(id);
    }
    // The overlap entry follows the last object. In ID mode its number is picked from the IDs
    // collected so far, so this has to come after the loop over the objects.
    ConstituentMaterial overlap;
    if (byMaterial) {
        overlap.read(map, release, QStringLiteral("OverlapMaterial"));
        records.push_back(overlap);
        ids.push_back(0);
    } else {
        overlap.setManualSolid();
        const std::int32_t overlapId = firstUnusedMaterialID(ids);
        records.push_back(overlap);
        ids.push_back(overlapId);
    }
    // With a matrix of type 0 the cavities need no entry of their own, and clearing the flag also
    // skips the cavity pass in run(). Otherwise the entry must be appended last, because run()
    // finds the cavity ID at the end of the list and the overlap ID just before it.
    if (records[0].materialType == 0)
        m_hasHollowObjects = false;
    if (m_hasHollowObjects) {
        ConstituentMaterial hollow;
        hollow.setPore();
        records.push_back(hollow);
        ids.push_back(0);
    }
    // The matrix fluid is passed on to the entries of type 0 and 2. This runs once the list is
    // complete, so the overlap and cavity entries are covered too.
    if (records[0].hasFluid) {
        for (ConstituentMaterial& r : records) {
            if (r.materialType == 0 || r.materialType == 2) {
                r.hasFluid = 1;
                r.fluidName = records[0].fluidName;
            }
        }
    }
    m_model.setMaterialIDMode(m_materialIdMode);
    // In material mode the collected ids are only placeholders and are dropped: the model assigns
    // its own, which run() reads back by position.
    if (byMaterial)
        m_model.assignMaterialIDs(std::move(records));
    else
        m_model.setMaterials(std::move(records), std::move(ids));
    return true;
}

// Writes the current keys whatever release was read, so an ID that came from "Color" leaves as
// "MaterialID". After a cubic run the lengths written are those run() computed from the cells, not
// the ones read.
bool GridUnitCellCmd::writeParameters(SettingsMap& map)
{
    for (int i = 0; i < 3; ++i)
        map.put(basisKeys[i], m_basis[std::size_t(i)]);
    map.put(QStringLiteral("VoxelLength"), m_voxelLength);
    for (int a = 0; a < 3; ++a)
        map.put(lengthKeys[a], m_lengths[a]);
    map.put(QStringLiteral("CubicGrid"), m_cubic);
    for (int a = 0; a < 3; ++a)
        map.put(cellKeys[a], m_cells[a]);
    map.put(QStringLiteral("Inlet"), m_inlet);
    map.put(QStringLiteral("Outlet"), m_outlet);
    map.put(QStringLiteral("SaveAsTAD"), m_saveAsTad);
    map.put(QStringLiteral("FileName"), m_fileName);
    map.put(QStringLiteral("MaterialMode"), m_materialMode);
    map.put(QStringLiteral("MaterialIDMode"), m_materialIdMode);
    std::vector<ConstituentMaterial> records = m_model.getMaterials();
    const std::vector<std::int32_t> ids = m_model.getMaterialIDs();
    const bool byMaterial = m_materialMode == QLatin1String("Material");
    if (byMaterial && !records.empty())
        records[0].write(map, QStringLiteral("MatrixMaterial"));
    map.put(QStringLiteral("NumberOfObjects"), static_cast<unsigned>(m_unitCell.size()));
    for (std::size_t n = 1; n <= m_unitCell.size(); ++n) {
        map.push(objectBlock(n));
        if (byMaterial && n < records.size())
            records[n].write(map, QStringLiteral("Material"));
        else if (n < ids.size())
            map.put(QStringLiteral("MaterialID"), ids[n]);
        m_unitCell[n - 1]->writeToMap(map);
        map.pop(1);
    }
    // With two objects the overlap is at position 3, after the matrix and both objects. A cavity
    // entry behind it is not written, since readParameters() derives it again.
    if (byMaterial && records.size() > m_unitCell.size() + 1)
        records[m_unitCell.size() + 1].write(map, QStringLiteral("OverlapMaterial"));
    return true;
}

// The comparisons are exact and case-sensitive, and the empty text that stands for a missing key
// is refused.
bool GridUnitCellCmd::checkParameters()
{
    if (m_materialMode != QLatin1String("MaterialID") && m_materialMode != QLatin1String("Material")) {
        m_errorMessage = QStringLiteral("The 'MaterialMode' must be 'Material' or 'MaterialID'.");
        return false;
    }
    if (m_materialIdMode != QLatin1String("MaterialIDPerObjectType") &&
        m_materialIdMode != QLatin1String("MaterialIDPerMaterial")) {
        m_errorMessage =
            QStringLiteral("The 'MaterialIDMode' must be 'MaterialIDPerObjectType' or 'MaterialIDPerMaterial'.");
        return false;
    }
    return true;
}

bool GridUnitCellCmd::checkPreconditions()
{
    // The triple product is the signed cell volume. It must be positive, so besides flat cells a
    // left-handed order is refused: swapping the first two vectors flips the sign.
    if (dot(cross(m_basis[0], m_basis[1]), m_basis[2]) < 1e-30) {
        m_errorMessage = QStringLiteral("The three basis vectors do not span a volume.");
        return false;
    }
    if (m_inlet < 0.0) {
        m_errorMessage = QStringLiteral("The inlet is not allowed to be negative.");
        return false;
    }
    if (m_outlet < 0.0) {
        m_errorMessage = QStringLiteral("The outlet is not allowed to be negative.");
        return false;
    }
    // baseName() ends at the first dot, so a name such as ".tad" counts as empty.
    if (m_saveAsTad && QFileInfo(m_fileName).baseName().isEmpty()) {
        m_errorMessage = QStringLiteral("No tad file name specified.");
        return false;
    }
    // Sizes that would give no voxels, no lattice or a grid beyond the
    // voxel index range.
    if (!(m_voxelLength > 0.0)) {
        m_errorMessage = QStringLiteral("The 'VoxelLength' must be positive.");
        return false;
    }
    // The cubic length has to match what run() computes later. For example, 10 cells of 2e-5 at a
    // voxel length of 1e-6 give 200 voxels, and an inlet of 1e-5 makes that 210 along z.
    for (int a = 0; a < 3; ++a) {
        const double length = m_cubic ? m_cells[a] * std::abs(m_basis[std::size_t(a)][a]) +
                                            (a == 2 ? m_inlet + m_outlet : 0.0)
                                      : m_lengths[a];
        const double n = std::round(length / m_voxelLength);
        // The count is compared as a double, before any conversion to int, so huge lengths are
        // caught, and the negated range refuses NaN as well. The cells need their own test because
        // an inlet alone could give z a valid count with no cells at all.
        if ((m_cubic && m_cells[a] <= 0) || !(n >= 1.0 && n <= 32767.0)) {
            m_errorMessage = QStringLiteral("Each voxel count of the grid must lie in 1 to 32767.");
            return false;
        }
    }
    return m_model.checkMaterialIDLimit(m_errorMessage);
}

// Lattice coordinates depend linearly on position, so their extremes over a box lie at its corners
// and eight solves are enough. The basis must span a volume, which checkPreconditions() ensures.
// For perpendicular vectors of length 10 along the axes and a box of 100, the corners at -20 and
// 120 give indices -2 to 12, apart from rounding.
void GridUnitCellCmd::latticeIndexRange(const std::array<Vec3<double>, 3>& basis, const Vec3<double>& lengths,
                                        std::array<int, 3>& min, std::array<int, 3>& max)
{
    // The basis vectors form the columns, so solving B * lambda = c gives the coordinates of c in
    // the lattice. One factorization serves all corners.
    Eigen::Matrix3d B;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            B(r, c) = basis[std::size_t(c)][r];
    const Eigen::HouseholderQR<Eigen::Matrix3d> qr(B);
    bool first = true;
    for (int corner = 0; corner < 8; ++corner) {
        Eigen::Vector3d c;
        for (int a = 0; a < 3; ++a) {
            const double L = length(basis[std::size_t(a)]);
            // Bit a of the corner number selects the upper or lower end along axis a. The margin
            // brings in cells whose origin lies outside the box but whose objects may reach into
            // it.
            c[a] = (corner >> a) & 1 ? lengths[a] + 2.0 * L : -2.0 * L;
        }
        const Eigen::Vector3d lambda = qr.solve(c);
        for (int j = 0; j < 3; ++j) {
            const int lo = static_cast<int>(std::floor(lambda[j]));
            const int hi = static_cast<int>(std::ceil(lambda[j]));
            // The first corner sets both bounds, so the values the caller passes in do not matter.
            if (first) {
                min[std::size_t(j)] = lo;
                max[std::size_t(j)] = hi;
            } else {
                min[std::size_t(j)] = std::min(min[std::size_t(j)], lo);
                max[std::size_t(j)] = std::max(max[std::size_t(j)], hi);
            }
        }
        first = false;
    }
}

// Stamps one copy of the unit cell at p. The prototypes stay untouched because each object is
// cloned before it is moved.
void GridUnitCellCmd::placeUnitCell(const Vec3<double>& p, Voxelizer& voxelizer)
{
    const std::vector<std::int32_t> ids = m_model.getMaterialIDs();
    for (std::size_t u = 0; u < m_unitCell.size(); ++u) {
        std::unique_ptr<BaseTAD> copy = m_unitCell[u]->clone();
        copy->translate(p);
        const std::int64_t before = voxelizer.solidVoxelCount();
        // Shifted by one because position 0 of the list is the matrix.
        const int id = u + 1 < ids.size() ? ids[u + 1] : 0;
        logDebug("   - material-id is: %d.\n", id);
        voxelizer.addToVG(copy.get(), static_cast<unsigned char>(id & 0xff), static_cast<std::int32_t>(u));
        // A changed solid count shows that the copy left a mark in the grid. Copies that change
        // nothing, as many in the margin of an oblique lattice do, are dropped. m_ids and
        // m_objects grow together so that they stay parallel.
        if (voxelizer.solidVoxelCount() != before) {
            m_ids.push_back(id);
            m_objects.push_back(copy->clone());
        }
    }
}

bool GridUnitCellCmd::run()
{
    StructureHost& core = StructureHost::current();
    // Works on a copy, so writeParameters() still returns the vectors as read. In cubic mode (10,
    // 2, 0) becomes (10, 0, 0) for the first vector.
    std::array<Vec3<double>, 3> b = m_basis;
    if (m_cubic)
        for (int i = 0; i < 3; ++i)
            for (int a = 0; a < 3; ++a)
                if (a != i)
                    b[std::size_t(i)][a] = 0.0;
    for (int i = 0; i < 3; ++i) {
        logDebug("Grid vector %d = (%lf, %lf, %lf).\n", i + 1, b[std::size_t(i)].x, b[std::size_t(i)].y,
                 b[std::size_t(i)].z);
        logDebug("Grid length %d = %lf.\n", i + 1, length(b[std::size_t(i)]));
    }
    Vec3<double> origin(0, 0, 0);
    std::array<bool, 3> periodic{false, false, false};
    if (m_cubic) {
        for (int a = 0; a < 3; ++a) {
            m_lengths[a] = m_cells[a] * length(b[std::size_t(a)]);
            periodic[std::size_t(a)] = true;
        }
        // An inlet or outlet lengthens the box and ends the periodicity along z. Moving the origin
        // down by the inlet keeps the first cell at z = 0: an inlet of 10, three cells of 20 and
        // an outlet of 5 give a box of 75 from -10 to 65.
        if (m_inlet != 0.0 || m_outlet != 0.0) {
            m_lengths.z = m_inlet + m_outlet + m_lengths.z;
            periodic[2] = false;
            origin.z = -m_inlet;
        }
    }
    const int nx = roundedCount(m_lengths.x / m_voxelLength);
    const int ny = roundedCount(m_lengths.y / m_voxelLength);
    const int nz = roundedCount(m_lengths.z / m_voxelLength);
    logDebug("Domain length = (%le, %le, %le)\n", m_lengths.x, m_lengths.y, m_lengths.z);
    logDebug("Domian size   = (%u, %u, %u)\n", unsigned(nx), unsigned(ny), unsigned(nz));
    const std::vector<std::int32_t> ids = m_model.getMaterialIDs();
    // For two objects with cavities the list has five entries: overlap at position 3, cavity at 4.
    // Without cavities the overlap is last.
    const std::int32_t overlapId = m_hasHollowObjects ? ids[ids.size() - 2] : ids.back();
    const std::int32_t hollowId = m_hasHollowObjects ? ids.back() : 0;
    const bool byMaterial = m_materialMode == QLatin1String("Material");

    auto domain = std::make_unique<Domain>();
    domain->setByVoxelNumber(origin, nx, ny, nz, m_voxelLength, periodic);
    domain->OverlapMode = byMaterial ? 3 : 0;
    domain->OverlapMaterialID = overlapId;
    domain->HollowMaterialID = hollowId;
    domain->setMatrixMaterial(m_model.getMaterials().front());
    auto grid = std::make_unique<VG>();
    grid->resize(nx, ny, nz);
    const int threads = std::clamp(core.numberOfThreads(), 1, Voxelizer::maxThreads);
    // The voxelizer works on the grid and domain through plain pointers, so both are handed to the
    // host only after the last object has been written.
    auto voxelizer = std::make_unique<Voxelizer>(grid.get(), nullptr, domain.get(), threads);
    voxelizer->setOverlapCheck(0);
    voxelizer->setGivenMaterial(static_cast<unsigned>(overlapId));
    voxelizer->setOverlapMode(byMaterial ? 3 : 0);

    std::array<int, 3> min{0, 0, 0};
    std::array<int, 3> max{m_cells[0], m_cells[1], m_cells[2]};
    if (!m_cubic)
        latticeIndexRange(m_basis, m_lengths, min, max);
    logDebug("min = (%d, %d, %d)\n", min[0], min[1], min[2]);
    logDebug("max = (%d, %d, %d)\n", max[0], max[1], max[2]);
    m_objects.clear();
    m_ids.clear();
    // The upper bounds are exclusive: cubic mode visits cells 0 to m_cells - 1 on each axis. The
    // loop order also fixes the order of the resulting objects.
    for (int i = min[0]; i < max[0]; ++i)
        for (int j = min[1]; j < max[1]; ++j)
            for (int k = min[2]; k < max[2]; ++k)
                placeUnitCell(b[0] * double(i) + b[1] * double(j) + b[2] * double(k), *voxelizer);

    // The cavities are carved in a pass of their own after all cells are placed. It needs
    // m_objects, so it must come before the list is moved to the host. An object that yields no
    // filled form is skipped.
    if (m_hasHollowObjects) {
        Voxelizer cavities(grid.get(), nullptr, domain.get(), threads);
        cavities.setOverlapMode(2);
        for (const auto& o : m_objects) {
            if (!o->isHollow())
                continue;
            if (std::unique_ptr<BaseTAD> filled = o->makeFilledObject())
                cavities.addToVG(filled.get(), static_cast<unsigned char>(hollowId & 0xff), 0);
        }
    }
    // Taken after the cavity pass, which still changes voxels.
    grid->gatherStatistics();
    core.setVG(std::move(grid), m_voxelLength);
    core.setCurrentTad(std::move(m_objects), m_ids, std::move(domain), 0);
    // A moved-from vector has an unspecified content, so it is emptied explicitly.
    m_objects.clear();
    auto stats = std::make_unique<VoxelStacks>(nx, ny, nz);
    VoxelStacks columns = voxelizer->getStacks();
    stats->assign(columns);
    core.setTADStats(std::move(stats));
    m_model.writeToSettings();
    // The structure and settings are already installed here, so a failed file write returns false
    // but leaves the new grid in place.
    if (m_saveAsTad)
        return writeTadFile(m_fileName, getRelease(), m_errorMessage);
    return true;
}

}  // namespace tessaro
