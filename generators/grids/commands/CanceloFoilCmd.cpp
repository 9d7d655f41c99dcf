/*
 * Builds a perforated plate as one combined object, a box minus a stack of hole slices one voxel
 * high, and voxelizes it into a new grid. readParameters fills the members, and the two check
 * methods turn down values that buildFoil divides by or converts to voxel counts, so they have to
 * pass before run. buildFoil lays out the hole centres, subtracts the slices and then hands grid,
 * object and domain to the StructureHost. Positions in m_materials are fixed here: 0 is the matrix
 * and 1 the foil.
 */
#include "generators/grids/commands/CanceloFoilCmd.h"

#include "app/core/TadFileWriting.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "generators/grids/SphereLattice.h"
#include "structure/fibres/EllipticalFiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/grid/VG.h"
#include "structure/objects/BoxTAD.h"
#include "structure/objects/CombinedObjectTAD.h"
#include "structure/objects/Domain.h"
#include "structure/objects/TadGeometry.h"
#include "structure/voxelizer/StructureHost.h"
#include "structure/voxelizer/Voxelizer.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessaro {

namespace {

// The half size of slice t in 0..1 from the bottom (b) to the top (a) half
// size; curved walls change slowly at the narrow end.
double sliceHalfSize(double b, double a, double t, bool curved)
{
    if (!curved)
        return b + (a - b) * t;
    // Both arcs run from 0 to pi/2 while t goes from 0 to 1, and the factor 2/pi scales them to
    // 0..1; a t outside that range would give NaN. asin rises slowest near t = 0 and acos(1 - t)
    // near t = 1, so the choice puts the slow part at the smaller end. With b = 1, a = 3 and t =
    // 0.5 the result is 1 + 2/3 = 1.67, where a straight wall gives 2.
    const double shape = a > b ? std::asin(t) : std::acos(1.0 - t);
    return b + (a - b) * (2.0 / std::numbers::pi) * shape;
}

}  // namespace

const GridMaterialKeys& foilGridMaterialKeys()
{
    // One key per list makes GridMaterials hold two records, matrix and foil; the false leaves out
    // an overlap record.
    static const GridMaterialKeys keys{{QStringLiteral("FoilMaterial")},
                                       {QStringLiteral("FoilMaterialID")},
                                       {QStringLiteral("FoilColor")},
                                       false};
    return keys;
}

// Defined here, where Voxelizer is a complete type: the header only declares that class, and the
// unique_ptr member needs the full definition to destroy it.
CanceloFoilCmd::CanceloFoilCmd() = default;
CanceloFoilCmd::~CanceloFoilCmd() = default;

// A missing key takes the default given here and the method still returns true; the check methods
// later turn down the values that cannot be built.
bool CanceloFoilCmd::readParameters(SettingsMap& map)
{
    m_materials.read(map, getRelease(), foilGridMaterialKeys());
    m_fileName = map.getString(QStringLiteral("FileName"), QString());
    m_saveAsTad = map.getBool(QStringLiteral("SaveAsTAD"), false);
    // A number, so that "1.0" reads as periodic too.
    m_periodic = map.getDouble(QStringLiteral("IsPeriodic"), 0.0) != 0.0;
    m_cells[0] = map.getInt(QStringLiteral("NumberSymCellsX"), 0);
    m_cells[1] = map.getInt(QStringLiteral("NumberSymCellsY"), 0);
    m_rotationAngle = map.getDouble(QStringLiteral("RotationAngle"), 0.0);
    m_shiftX = map.getDouble(QStringLiteral("ShiftX"), 0.0);
    m_lengthX = map.getDouble(QStringLiteral("LengthX"), 0.0);
    m_lengthY = map.getDouble(QStringLiteral("LengthY"), 0.0);
    m_layerHeight = map.getDouble(QStringLiteral("LayerHeight"), 0.0);
    m_inlet = map.getDouble(QStringLiteral("Inlet"), 0.0);
    m_outlet = map.getDouble(QStringLiteral("Outlet"), 0.0);
    m_deltaX = map.getDouble(QStringLiteral("DeltaX"), 0.0);
    m_deltaY = map.getDouble(QStringLiteral("DeltaY"), 0.0);
    m_top[0] = map.getDouble(QStringLiteral("TopDiameterX"), 0.0);
    m_top[1] = map.getDouble(QStringLiteral("TopDiameterY"), 0.0);
    m_bottom[0] = map.getDouble(QStringLiteral("BottomDiameterX"), 0.0);
    m_bottom[1] = map.getDouble(QStringLiteral("BottomDiameterY"), 0.0);
    m_square = map.getBool(QStringLiteral("HoleIsSquare"), false);
    m_curved = map.getBool(QStringLiteral("SlopeIsCurved"), false);
    m_voxelLength = map.getDouble(QStringLiteral("VoxelLength"), 0.0);
    return true;
}

bool CanceloFoilCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("FileName"), m_fileName);
    map.put(QStringLiteral("SaveAsTAD"), m_saveAsTad);
    map.put(QStringLiteral("IsPeriodic"), m_periodic ? 1 : 0);
    map.put(QStringLiteral("NumberSymCellsX"), m_cells[0]);
    map.put(QStringLiteral("NumberSymCellsY"), m_cells[1]);
    map.put(QStringLiteral("RotationAngle"), m_rotationAngle);
    map.put(QStringLiteral("LengthX"), m_lengthX);
    map.put(QStringLiteral("LengthY"), m_lengthY);
    map.put(QStringLiteral("LayerHeight"), m_layerHeight);
    map.put(QStringLiteral("Inlet"), m_inlet);
    map.put(QStringLiteral("Outlet"), m_outlet);
    map.put(QStringLiteral("DeltaX"), m_deltaX);
    map.put(QStringLiteral("DeltaY"), m_deltaY);
    map.put(QStringLiteral("ShiftX"), m_shiftX);
    map.put(QStringLiteral("TopDiameterX"), m_top[0]);
    map.put(QStringLiteral("TopDiameterY"), m_top[1]);
    map.put(QStringLiteral("BottomDiameterX"), m_bottom[0]);
    map.put(QStringLiteral("BottomDiameterY"), m_bottom[1]);
    map.put(QStringLiteral("HoleIsSquare"), m_square);
    map.put(QStringLiteral("SlopeIsCurved"), m_curved);
    map.put(QStringLiteral("VoxelLength"), m_voxelLength);
    m_materials.write(map, foilGridMaterialKeys());
    return true;
}

bool CanceloFoilCmd::checkParameters()
{
    if (!m_materials.checkMode(m_errorMessage))
        return false;
    // The negated comparison also turns down NaN, which a test for "<= 0.0" would let through.
    if (!(m_voxelLength > 0.0)) {
        m_errorMessage = QStringLiteral("The 'VoxelLength' must be positive.");
        return false;
    }
    if (!(m_layerHeight > 0.0)) {
        m_errorMessage = QStringLiteral("The 'LayerHeight' must be positive.");
        return false;
    }
    const struct
    {
        const char* key;
        double value;
    } diameters[] = {{"TopDiameterX", m_top[0]},
                     {"TopDiameterY", m_top[1]},
                     {"BottomDiameterX", m_bottom[0]},
                     {"BottomDiameterY", m_bottom[1]}};
    for (const auto& d : diameters) {
        if (!(d.value > 0.0)) {
            m_errorMessage = QStringLiteral("The '%1' must be positive.").arg(QLatin1String(d.key));
            return false;
        }
    }
    // Cell counts matter only for periodic foils; a free foil takes its extent from LengthX and
    // LengthY, which checkPreconditions tests through the voxel counts.
    if (m_periodic && (m_cells[0] <= 0 || m_cells[1] <= 0)) {
        m_errorMessage = QStringLiteral("The numbers of unit cells must be positive.");
        return false;
    }
    return true;
}

bool CanceloFoilCmd::checkPreconditions()
{
    // baseName() is the part of the file name before its first dot, so "out/.tad" is turned down
    // as well as an empty name.
    if (m_saveAsTad && QFileInfo(m_fileName).baseName().isEmpty()) {
        m_errorMessage = QStringLiteral("No tad file name specified.");
        return false;
    }
    // Free foils need the spacings too, because buildFoil divides by them to find how many holes
    // to try.
    if (!(m_deltaX > 0.0)) {
        m_errorMessage = QStringLiteral("The 'Hole Spacing in X' must be positive.");
        return false;
    }
    if (!(m_deltaY > 0.0)) {
        m_errorMessage = QStringLiteral("The 'Hole Spacing in Y' must be positive.");
        return false;
    }
    const double h = m_voxelLength;
    const double extent[3] = {m_periodic ? m_cells[0] * m_deltaX : m_lengthX,
                              m_periodic ? m_cells[1] * m_deltaY : m_lengthY, m_inlet + m_layerHeight + m_outlet};
    for (double e : extent) {
        // The count is judged as a double, before buildFoil turns it into an int, so a huge,
        // infinite or NaN quotient fails here. An extent of 10 at a voxel length of 0.4 gives 25
        // voxels; one of 0.1 rounds to 0 and fails.
        const double n = std::round(e / h);
        if (!(n >= 1.0 && n <= kLargestCount)) {
            m_errorMessage = QStringLiteral("Each voxel count of the foil must lie in 1 to 32767.");
            return false;
        }
    }
    return true;
}

bool CanceloFoilCmd::run()
{
    return buildFoil();
}

// The voxelizer works through raw pointers to grid and domain, so the foil has to be voxelized and
// the statistics gathered before the two are moved to the core.
bool CanceloFoilCmd::buildFoil()
{
    StructureHost& core = StructureHost::current();
    const double h = m_voxelLength;
    const int nz = roundedCount((m_inlet + m_layerHeight + m_outlet) / h);
    int nx = 0;
    int ny = 0;
    // Angle and shift stay zero for periodic foils, whatever the settings hold, since a turned or
    // shifted hole grid would not in general repeat at the domain edges.
    double a = 0.0;
    double s = 0.0;
    if (m_periodic) {
        nx = roundedCount(m_cells[0] * m_deltaX / h);
        ny = roundedCount(m_cells[1] * m_deltaY / h);
    } else {
        nx = roundedCount(m_lengthX / h);
        ny = roundedCount(m_lengthY / h);
        a = m_rotationAngle * std::numbers::pi / 180.0;
        s = m_shiftX;
    }
    logDebug("NX = %d, NY = %d and NZ = %d\n", nx, ny, nz);
    // Inlet and outlet are cut to whole voxels, and kEnd is the last slice itself. Inlet 2, layer
    // 3 and outlet 2 at h = 1 give nz = 7 and slices 2 to 4; with inlet and outlet 2.5, nz is 8
    // and the slices 2 to 5 overlap the plate by half a voxel on both sides.
    const int kStart = static_cast<int>(m_inlet / h);
    const int kEnd = nz - static_cast<int>(m_outlet / h) - 1;
    const double tx = m_top[0] / 2, ty = m_top[1] / 2, bx = m_bottom[0] / 2, by = m_bottom[1] / 2;
    // This is the farthest a hole can reach from its centre: a square of half size r has its
    // corners at sqrt(2) * r. Centres up to this far outside the domain are kept, as their holes
    // can still cut its edge.
    const double g = std::sqrt(2.0) * std::max({tx, ty, bx, by});

    auto domain = std::make_unique<Domain>();
    domain->setByVoxelNumber(Vec3<double>(0, 0, 0), nx, ny, nz, h, {m_periodic, m_periodic, false});
    domain->setMatrixMaterial(m_materials.record(0));
    auto grid = std::make_unique<VG>();
    grid->resize(nx, ny, nz);
    m_voxelizer = std::make_unique<Voxelizer>(grid.get(), nullptr, domain.get(),
                                              std::clamp(core.numberOfThreads(), 1, Voxelizer::maxThreads));
    m_voxelizer->setOverlapCheck(0);

    using V = Vec3<double>;
    auto foil = std::make_unique<CombinedObjectTAD>();
    // The plate takes its x and y size from the rounded voxel counts, not from the lengths, so it
    // ends where the grid ends. The flag true adds it as material; the hole slices go in with
    // false and are taken away.
    foil->addObject(std::make_unique<BoxTAD>(V(nx * h / 2, ny * h / 2, m_layerHeight / 2 + m_inlet), V(1, 0, 0),
                                             V(0, 1, 0), nx * h, ny * h, m_layerHeight, 0.0, 0),
                    true);
    V a1, a2, a3;
    eulerAnglesToAxes(-a, 0, 0, a1, a2, a3);
    {
        ProgressScope progress(QStringLiteral("Generating the grid structure"), 100);
        ProgressData::instance().setValue(0);
        // The indices run far beyond the holes that fit across the domain, because a turned or
        // shifted grid needs them to reach its corners. A width of 10 with a spacing of 2 gives v
        // = 14, and the loops then run from -14 to 27 if v is the larger count.
        const int v = static_cast<int>(nx * h / m_deltaX) * 2 + 4;
        const int w = static_cast<int>(ny * h / m_deltaY) * 2 + 4;
        const int n = std::max(v, w);
        const int M = kEnd - kStart;
        for (int i = -n; i < 2 * n; ++i) {
            for (int j = -n; j < 2 * n; ++j) {
                // Row j is moved by j * s along x before the grid is turned about the origin: with
                // a spacing of 2 and s = 1, row 1 starts at 1 and row 2 at 2. Hole (0, 0) sits on
                // the domain's corner, so a periodic foil has parts of holes at its edges that
                // complete each other.
                const double x0 = i * m_deltaX + j * s;
                const double y0 = j * m_deltaY;
                const double x = std::cos(a) * x0 - std::sin(a) * y0;
                const double y = std::sin(a) * x0 + std::cos(a) * y0;
                // kStart exceeds kEnd when the foil is too thin to leave a voxel layer: inlet 1,
                // layer 0.4 and outlet 1 at h = 1 give nz = 2, kStart = 1 and kEnd = 0. No slice
                // is made then.
                if (!(-g < x && -g < y && x < nx * h + g && y < ny * h + g) || kStart > kEnd)
                    continue;
                for (int k = 0; k <= M; ++k) {
                    // A foil of one layer would divide 0 by 0, so its single slice takes the
                    // bottom size. Three layers give t = 0, 0.5 and 1.
                    const double t = M == 0 ? 0.0 : double(k) / M;
                    const double hx = sliceHalfSize(bx, tx, t, m_curved);
                    const double hy = sliceHalfSize(by, ty, t, m_curved);
                    std::unique_ptr<BaseTAD> slice;
                    if (m_square) {
                        // The box is given by its centre and full sizes, the fibre below by its
                        // two end points; both span the same voxel layer.
                        slice = std::make_unique<BoxTAD>(V(x, y, (kStart + k + 0.5) * h), V(1, 0, 0), V(0, 1, 0),
                                                         2 * hx, 2 * hy, h, 0.0, 0);
                    } else {
                        // The first semi-axis lies along the profile's
                        // perpendicular (0, 1, 0): hy, then hx across it.
                        slice = std::make_unique<FiniteFiberTAD>(
                            V(x, y, (kStart + k) * h), V(x, y, (kStart + k + 1) * h), 0, 0,
                            std::make_unique<EllipticalFiberProfile>(hy, hx, V(0, 1, 0)));
                    }
                    slice->rotate(a1, a2, a3, true, V(0, 0, 0));
                    foil->addObject(std::move(slice), false);
                }
            }
            // i + n runs from 0 to 3 * n - 1, so the bar stays below 100 until the loops are done.
            ProgressData::instance().setValue(std::min<std::int64_t>(99, (i + n) * 100 / (3 * n)));
        }
        ProgressData::instance().setValue(100);
    }
    const int foilId = m_materials.id(1);
    m_voxelizer->addToVG(foil.get(), static_cast<unsigned char>(foilId & 0xff), 1);
    grid->gatherStatistics();
    core.setVG(std::move(grid), h);
    logDebug("Hold the tad-objects in memory.\n");
    std::vector<std::unique_ptr<BaseTAD>> objects;
    objects.push_back(std::move(foil));
    core.setCurrentTad(std::move(objects), {foilId}, std::move(domain), 0);
    m_materials.model.writeToSettings();
    // A file that was asked for and could not be written fails the run.
    if (m_saveAsTad)
        return writeTadFile(m_fileName, getRelease(), m_errorMessage);
    return true;
}

}  // namespace tessaro
