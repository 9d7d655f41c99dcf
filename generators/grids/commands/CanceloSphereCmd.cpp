/*
 * Turns the settings of a sphere lattice into a voxel grid and a matching list of sphere objects.
 * The geometry is settled as early as readParameters, which leaves voxel counts and voxel length
 * in m_lattice for checkParameters, writeParameters and run. run has generateSpheres fill
 * m_objects and m_ids side by side, voxelizes the spheres in that order and hands the result to
 * the StructureHost. Material positions are shared by the whole command: 0 is the matrix, 1 to 4
 * are the spheres and 5 is the overlap.
 */
#include "generators/grids/commands/CanceloSphereCmd.h"

#include "app/core/TadFileWriting.h"
#include "core/TSUtilityLib/Logger.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"
#include "structure/voxelizer/StructureHost.h"
#include "structure/voxelizer/Voxelizer.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

QString positiveMessage(const char* key)
{
    return QStringLiteral("The '%1' must be positive.").arg(QLatin1String(key));
}

}  // namespace

const GridMaterialKeys& sphereGridMaterialKeys()
{
    // Four keys per list plus the overlap flag make GridMaterials hold six records, which is why
    // run can ask for the overlap at position 5. The order of the keys matters, because
    // generateSpheres uses the kind of a site as its position in this list.
    static const GridMaterialKeys keys{
        {QStringLiteral("SphereMaterial1"), QStringLiteral("SphereMaterial2"), QStringLiteral("SphereMaterial3"),
         QStringLiteral("SphereMaterial4")},
        {QStringLiteral("SphereMaterialID1"), QStringLiteral("SphereMaterialID2"), QStringLiteral("SphereMaterialID3"),
         QStringLiteral("SphereMaterialID4")},
        {QStringLiteral("SphereColor1"), QStringLiteral("SphereColor2"), QStringLiteral("SphereColor3"),
         QStringLiteral("SphereColor4")},
        true};
    return keys;
}

bool CanceloSphereCmd::readParameters(SettingsMap& map)
{
    m_diameter = map.getDouble(QStringLiteral("Diameter"), 0.0);
    m_fileName = map.getString(QStringLiteral("FileName"), QString());
    m_saveAsTad = map.getBool(QStringLiteral("SaveAsTAD"), false);
    const int packing = map.getInt(QStringLiteral("PackingMode"), 0);
    m_gridSpacing = map.getDouble(QStringLiteral("GridSpacing"), 0.0);
    m_lengths = Vec3<double>(map.getDouble(QStringLiteral("LengthX"), 0.0), map.getDouble(QStringLiteral("LengthY"), 0.0),
                             map.getDouble(QStringLiteral("LengthZ"), 0.0));
    const double voxelLength = map.getDouble(QStringLiteral("VoxelLength"), 0.0);
    m_cells[0] = map.getInt(QStringLiteral("NumberSymCellsX"), 0);
    m_cells[1] = map.getInt(QStringLiteral("NumberSymCellsY"), 0);
    m_cells[2] = map.getInt(QStringLiteral("NumberSymCellsZ"), 0);
    m_voxelsPerCell = map.getInt(QStringLiteral("VoxelPerUnitCellsValue"), 0);
    m_inlet = map.getDouble(QStringLiteral("Inlet"), 0.0);
    m_outlet = map.getDouble(QStringLiteral("Outlet"), 0.0);

    // A fresh lattice keeps spacings and counts of an earlier read from surviving into this one.
    m_lattice = SphereLattice();
    // Blocks before Release2012R2 store the mode itself, later ones the mode less one: PackingMode
    // 1 is mode 1 in an old block and mode 2 in a later one. Spacings and shifts per axis are read
    // for old blocks only.
    const bool oldest = getRelease() < Release2012R2;
    if (oldest) {
        m_lattice.mode = packing;
        m_lattice.deltaX = map.getDouble(QStringLiteral("DeltaX"), 0.0);
        m_lattice.deltaY = map.getDouble(QStringLiteral("DeltaY"), 0.0);
        m_lattice.deltaZ = map.getDouble(QStringLiteral("DeltaZ"), 0.0);
        m_lattice.shiftX = map.getDouble(QStringLiteral("ShiftX"), 0.0);
        m_lattice.shiftY = map.getDouble(QStringLiteral("ShiftY"), 0.0);
        m_lattice.shiftZ = map.getDouble(QStringLiteral("ShiftZ"), 0.0);
    } else {
        m_lattice.mode = packing + 1;
    }

    if (oldest) {
        // The first release named the IDs by their place in the lattice.
        std::vector<ConstituentMaterial> records(6);
        records[0].setPore();
        for (std::size_t i = 1; i < records.size(); ++i)
            records[i].setManualSolid();
        const int centre = map.getInt(QStringLiteral("centerSphereColor"), 0);
        const int corner = map.getInt(QStringLiteral("cornerSphereColor"), 0);
        const int xs = map.getInt(QStringLiteral("xSphereColor"), 0);
        const int ys = map.getInt(QStringLiteral("ySphereColor"), 0);
        const int zs = map.getInt(QStringLiteral("zSphereColor"), 0);
        std::vector<std::int32_t> ids(6, 0);
        // The IDs are sorted into the positions that the mode's sites refer to, and z comes before
        // y. Mode 3 with x = 2, y = 3, z = 4 and corner = 1 gives {0, 2, 4, 3, 1, 0}; install then
        // replaces the last 0 by an ID the spheres do not use.
        switch (m_lattice.mode) {
        case 0:
        case 1:
            ids[1] = corner;
            break;
        case 2:
            ids[1] = centre;
            ids[2] = corner;
            break;
        case 3:
            ids = {0, xs, zs, ys, corner, 0};
            break;
        default:
            ids = {0, ys, zs, centre, corner, 0};
            break;
        }
        // This has to be set before install, which goes by the mode when it chooses the overlap ID
        // and fills the model.
        m_materials.materialMode = QStringLiteral("MaterialID");
        m_materials.install(std::move(records), std::move(ids), true);
    } else {
        m_materials.read(map, getRelease(), sphereGridMaterialKeys());
    }

    // The free lattice takes its counts from the box lengths: 10 at a voxel length of 0.4 gives
    // 25. If the voxel length is not positive the division is skipped, and checkParameters reports
    // it.
    if (m_lattice.mode == 0) {
        m_lattice.voxelLength = voxelLength;
        if (voxelLength > 0.0) {
            m_lattice.nx = roundedCount(m_lengths.x / voxelLength);
            m_lattice.ny = roundedCount(m_lengths.y / voxelLength);
            m_lattice.nz = roundedCount(m_lengths.z / voxelLength);
        }
    } else if (m_gridSpacing > 0.0 && m_voxelsPerCell > 0) {
        // The call replaces the whole lattice, voxel length included, so the VoxelLength setting
        // has no effect in these modes. Without a positive spacing and resolution only the mode is
        // set, and checkParameters names the bad key.
        m_lattice = sphereLatticeGeometry(m_lattice.mode, m_gridSpacing, m_voxelsPerCell, m_cells[0], m_cells[1],
                                          m_cells[2], m_inlet, m_outlet);
    }
    return true;
}

bool CanceloSphereCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("Diameter"), m_diameter);
    map.put(QStringLiteral("FileName"), m_fileName);
    map.put(QStringLiteral("SaveAsTAD"), m_saveAsTad);
    map.put(QStringLiteral("GridSpacing"), m_gridSpacing);
    // In the cell modes this is the derived voxel length, not the one that was read.
    map.put(QStringLiteral("VoxelLength"), m_lattice.voxelLength);
    map.put(QStringLiteral("LengthX"), m_lengths.x);
    map.put(QStringLiteral("LengthY"), m_lengths.y);
    map.put(QStringLiteral("LengthZ"), m_lengths.z);
    map.put(QStringLiteral("NumberSymCellsX"), m_cells[0]);
    map.put(QStringLiteral("NumberSymCellsY"), m_cells[1]);
    map.put(QStringLiteral("NumberSymCellsZ"), m_cells[2]);
    map.put(QStringLiteral("VoxelPerUnitCellsValue"), m_voxelsPerCell);
    map.put(QStringLiteral("Inlet"), m_inlet);
    map.put(QStringLiteral("Outlet"), m_outlet);
    // The mode goes out in the later numbering, mode 1 as 0, whichever release the block came
    // from.
    map.put(QStringLiteral("PackingMode"), m_lattice.mode - 1);
    m_materials.write(map, sphereGridMaterialKeys());
    return true;
}

bool CanceloSphereCmd::checkParameters()
{
    if (!m_materials.checkMode(m_errorMessage))
        return false;
    if (!(m_diameter > 0.0)) {
        m_errorMessage = positiveMessage("Diameter");
        return false;
    }
    // Only the inputs the mode uses are tested, and before the voxel counts, so a bad spacing is
    // reported under its own key and not as a structure of impossible size.
    if (m_lattice.mode == 0) {
        if (!(m_lattice.voxelLength > 0.0)) {
            m_errorMessage = positiveMessage("VoxelLength");
            return false;
        }
    } else {
        if (!(m_gridSpacing > 0.0)) {
            m_errorMessage = positiveMessage("GridSpacing");
            return false;
        }
        if (m_voxelsPerCell <= 0) {
            m_errorMessage = positiveMessage("VoxelPerUnitCellsValue");
            return false;
        }
        static const char* const cellKeys[3] = {"NumberSymCellsX", "NumberSymCellsY", "NumberSymCellsZ"};
        for (int a = 0; a < 3; ++a) {
            if (m_cells[a] <= 0) {
                m_errorMessage = positiveMessage(cellKeys[a]);
                return false;
            }
        }
    }
    // Positive inputs can still give a bad count: in mode 0 a length of 0.4 at a voxel length of 1
    // rounds to 0.
    for (int n : {m_lattice.nx, m_lattice.ny, m_lattice.nz}) {
        if (n <= 0 || n > kLargestCount) {
            m_errorMessage =
                QStringLiteral("The structure would have %1 x %2 x %3 voxels; each count must lie in 1 to 32767.")
                    .arg(m_lattice.nx)
                    .arg(m_lattice.ny)
                    .arg(m_lattice.nz);
            return false;
        }
    }
    return true;
}

bool CanceloSphereCmd::checkPreconditions()
{
    // A name with nothing before its first dot, such as ".tad", counts as empty too.
    if (m_saveAsTad && QFileInfo(m_fileName).baseName().isEmpty()) {
        m_errorMessage = QStringLiteral("No tad file name specified.");
        return false;
    }
    return true;
}

void CanceloSphereCmd::generateSpheres()
{
    // Both lists start empty, so a repeated run does not add to the spheres of the last one.
    m_objects.clear();
    m_ids.clear();
    for (const LatticeSite& site : sphereLatticeSites(m_lattice, m_cells[0], m_cells[1], m_cells[2], m_inlet,
                                                      m_outlet, m_lengths, m_diameter, m_gridSpacing))
        addSphere(site.centre, m_materials.id(static_cast<std::size_t>(site.kind)));
}

// Each call appends one ID and one object, which keeps equal indices in the two lists together;
// run depends on that when it pairs them.
void CanceloSphereCmd::addSphere(const Vec3<double>& position, int materialId)
{
    m_ids.push_back(materialId);
    m_objects.push_back(latticeSphere(position, m_diameter, m_gridSpacing, m_lattice.voxelLength, m_lattice.mode));
}

bool CanceloSphereCmd::run()
{
    StructureHost& core = StructureHost::current();
    const SphereLattice& l = m_lattice;
    // Cell lattices are periodic in x and y; the free lattice is cut by arbitrary lengths and is
    // not.
    const bool periodic = l.mode != 0;
    auto domain = std::make_unique<Domain>();
    domain->setByVoxelNumber(Vec3<double>(0, 0, 0), l.nx, l.ny, l.nz, l.voxelLength, {periodic, periodic, false});
    const std::int32_t overlapId = m_materials.id(5);
    // Overlap mode and material are set on the domain here and on the voxelizer below. Change them
    // together, or domain and grid would describe different structures.
    domain->OverlapMode = m_materials.byMaterial() ? 3 : 0;
    domain->OverlapMaterialID = overlapId;
    domain->setMatrixMaterial(m_materials.record(0));

    generateSpheres();
    // From here the spheres belong to this call until the core takes them. A moved-from vector has
    // no guaranteed content, so the clear calls make sure that the members are empty.
    std::vector<std::unique_ptr<BaseTAD>> objects = std::move(m_objects);
    std::vector<int> ids = std::move(m_ids);
    m_objects.clear();
    m_ids.clear();

    auto grid = std::make_unique<VG>();
    grid->resize(l.nx, l.ny, l.nz);
    {
        // The block ends the voxelizer's life before the grid and domain it points to are moved to
        // the core.
        Voxelizer voxelizer(grid.get(), nullptr, domain.get(),
                            std::clamp(core.numberOfThreads(), 1, Voxelizer::maxThreads));
        voxelizer.setOverlapCheck(0);
        voxelizer.setGivenMaterial(static_cast<unsigned>(overlapId));
        voxelizer.setOverlapMode(m_materials.byMaterial() ? 3 : 0);
        for (std::size_t i = 0; i < objects.size(); ++i)
            voxelizer.addToVG(objects[i].get(), static_cast<unsigned char>(ids[i] & 0xff),
                              static_cast<std::int32_t>(i));
    }
    // The statistics need the finished grid, so this comes after the last sphere and before the
    // grid is given away.
    grid->gatherStatistics();
    core.setVG(std::move(grid), l.voxelLength);
    logDebug("Hold the tad-objects in memory.\n");
    core.setCurrentTad(std::move(objects), ids, std::move(domain), 0);
    m_materials.model.writeToSettings();
    // A file that was asked for and could not be written fails the run.
    if (m_saveAsTad)
        return writeTadFile(m_fileName, getRelease(), m_errorMessage);
    return true;
}

}  // namespace tessaro
