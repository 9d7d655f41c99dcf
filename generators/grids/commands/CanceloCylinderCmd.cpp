/*
 * Fills a voxel volume with parallel cylinders standing along z, arranged in rows that may be
 * shifted against each other. readParameters loads the members, and checkParameters and
 * checkPreconditions reject unusable values with a text in m_errorMessage. run relies on both
 * checks: it sizes the grid, lets generateCylinders draw into it through m_voxelizer, and then
 * hands the grid, objects and domain to the StructureHost. m_objects and m_ids are filled side by
 * side, one entry per cylinder drawn.
 */
#include "generators/grids/commands/CanceloCylinderCmd.h"

#include "app/core/TadFileWriting.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "generators/grids/SphereLattice.h"
#include "structure/fibres/AngularFiberProfile.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/RectangularFiberProfile.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"
#include "structure/voxelizer/StructureHost.h"
#include "structure/voxelizer/Voxelizer.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessaro {

namespace {

const char* const kLengthKeys[3] = {"LengthX", "LengthY", "LengthZ"};

}  // namespace

// One table serves both reading and writing the materials, so the two cannot drift apart.
const GridMaterialKeys& cylinderGridMaterialKeys()
{
    static const GridMaterialKeys keys{{QStringLiteral("CylinderMaterial")},
                                       {QStringLiteral("CylinderMaterialID")},
                                       {QStringLiteral("CylinderColor")},
                                       false};
    return keys;
}

CanceloCylinderCmd::CanceloCylinderCmd() = default;
CanceloCylinderCmd::~CanceloCylinderCmd() = default;

// Never fails: a missing key takes its default. The zero defaults of diameter, distances, lengths
// and voxel length are refused later by the two check methods, whereas a ShiftX of 0 is valid and
// leaves the rows aligned.
bool CanceloCylinderCmd::readParameters(SettingsMap& map)
{
    m_materials.read(map, getRelease(), cylinderGridMaterialKeys());
    m_fileName = map.getString(QStringLiteral("FileName"), QString());
    m_saveAsTad = map.getBool(QStringLiteral("SaveAsTAD"), false);
    m_voxelLength = map.getDouble(QStringLiteral("VoxelLength"), 0.0);
    m_diameter = map.getDouble(QStringLiteral("Diameter"), 0.0);
    m_orientation = map.getDouble(QStringLiteral("Orientation"), 0.0);
    m_edges = map.getInt(QStringLiteral("NumberOfEdges"), 0);
    for (int a = 0; a < 3; ++a)
        m_lengths[a] = map.getDouble(QLatin1String(kLengthKeys[a]), 0.0);
    m_deltaX = map.getDouble(QStringLiteral("DeltaX"), 0.0);
    m_deltaY = map.getDouble(QStringLiteral("DeltaY"), 0.0);
    m_shiftX = map.getDouble(QStringLiteral("ShiftX"), 0.0);
    m_profileMode = map.getInt(QStringLiteral("ProfileMode"), 0);
    return true;
}

// Writes every key that readParameters reads, so a new parameter has to be added to both.
bool CanceloCylinderCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("FileName"), m_fileName);
    map.put(QStringLiteral("SaveAsTAD"), m_saveAsTad);
    map.put(QStringLiteral("Diameter"), m_diameter);
    map.put(QStringLiteral("Orientation"), m_orientation);
    map.put(QStringLiteral("NumberOfEdges"), m_edges);
    map.put(QStringLiteral("VoxelLength"), m_voxelLength);
    for (int a = 0; a < 3; ++a)
        map.put(QLatin1String(kLengthKeys[a]), m_lengths[a]);
    map.put(QStringLiteral("DeltaX"), m_deltaX);
    map.put(QStringLiteral("DeltaY"), m_deltaY);
    map.put(QStringLiteral("ShiftX"), m_shiftX);
    map.put(QStringLiteral("ProfileMode"), m_profileMode);
    m_materials.write(map, cylinderGridMaterialKeys());
    return true;
}

bool CanceloCylinderCmd::checkParameters()
{
    if (!m_materials.checkMode(m_errorMessage))
        return false;
    const struct
    {
        const char* key;
        double value;
    } positive[] = {{"Diameter", m_diameter}, {"DeltaX", m_deltaX}, {"DeltaY", m_deltaY}};
    for (const auto& p : positive) {
        // Negated so that NaN is refused too. DeltaX and DeltaY are divisors in generateCylinders.
        if (!(p.value > 0.0)) {
            m_errorMessage = QStringLiteral("The '%1' must be positive.").arg(QLatin1String(p.key));
            return false;
        }
    }
    // Every mode but round (0) and square (1) builds the angular profile.
    if (m_profileMode != 0 && m_profileMode != 1 && (m_edges < 3 || m_edges > 10)) {
        m_errorMessage = QStringLiteral("The 'NumberOfEdges' must lie in 3 to 10.");
        return false;
    }
    return true;
}

bool CanceloCylinderCmd::checkPreconditions()
{
    // Has to come first, as the checks below compare with the voxel length and divide by it.
    if (!(m_voxelLength > 0.0)) {
        m_errorMessage = QStringLiteral("The voxel-length must be positive.");
        return false;
    }
    static const char* const axes[3] = {"x", "y", "z"};
    for (int a = 0; a < 3; ++a) {
        // A length of at least one voxel guarantees that the rounded count in run is 1 or more.
        if (!(m_lengths[a] >= m_voxelLength)) {
            m_errorMessage = QStringLiteral("The length in %1-direction must be at least the voxel-length.")
                                 .arg(QLatin1String(axes[a]));
            return false;
        }
    }
    for (int a = 0; a < 3; ++a) {
        // Compared before the conversion: a ratio past the range of an int has no count.
        if (std::round(m_lengths[a] / m_voxelLength) > kLargestCount) {
            m_errorMessage = QStringLiteral("The '%1' gives more than 32767 voxels.").arg(QLatin1String(kLengthKeys[a]));
            return false;
        }
    }
    // baseName is the part before the first dot, so a name such as ".tad" counts as empty. The
    // name matters only when a file is wanted.
    if (m_saveAsTad && QFileInfo(m_fileName).baseName().isEmpty()) {
        m_errorMessage = QStringLiteral("No tad file name specified.");
        return false;
    }
    return true;
}

// Lays out the grid and draws each cylinder that can reach the volume. One FiniteFiberTAD is moved
// from place to place, and a clone of it is stored for every position.
void CanceloCylinderCmd::generateCylinders(int nz, int materialId)
{
    // Rows start at y = 0, and the added 1 gives a row at or beyond the far side: a length of 10
    // with DeltaY 4 gives ceil(3.5) = 4 rows, at 0, 4, 8 and 12.
    const int rows = static_cast<int>(std::ceil(m_lengths[1] / m_deltaY + 1.0));
    // Columns are centred around k = cols / 2, so the length counts twice, and a positive ShiftX
    // pushes later rows to the right, which needs more columns on the left. With length 10, DeltaX
    // 4, ShiftX 1 and 4 rows this gives 28 / 4 + 2 = 9 columns, with offsets from -4 to 4.
    const int cols = static_cast<int>(std::ceil((2.0 * rows * m_shiftX + 2.0 * m_lengths[0]) / m_deltaX + 2.0));
    logDebug("numGridCols = %d, numGridRows = %d\n", cols, rows);
    ProgressScope progress(QStringLiteral("Generating Grid Geometry"), rows);
    const double r = m_diameter / 2.0;
    const double angle = m_orientation * std::numbers::pi / 180.0;
    // Orientation is given in degrees and turns the square and polygon profiles about the z axis;
    // the round profile ignores it.
    Vec3<double> o(std::cos(angle), std::sin(angle), 0.0);
    std::unique_ptr<FiberProfile> profile;
    if (m_profileMode == 0)
        profile = std::make_unique<CircularFiberProfile>(r);
    else if (m_profileMode == 1)
        profile = std::make_unique<RectangularFiberProfile>(m_diameter, m_diameter, o);
    else
        profile = std::make_unique<AngularFiberProfile>(r, static_cast<std::uint32_t>(m_edges), o);
    // Taken from the voxel count, not from LengthZ, so the cylinder ends match the rounded volume:
    // a length of 10.4 voxels gives a height of 10.
    const double height = nz * m_voxelLength;
    FiniteFiberTAD cylinder(Vec3<double>(0, 0, height / 2.0), Vec3<double>(0, 0, 1), height, 0, 0, std::move(profile));
    int n = 0;
    for (int i = 0; i < rows; ++i) {
        ProgressData::instance().setValue(i + 1);
        const double y = i * m_deltaY;
        for (int k = 0; k < cols; ++k) {
            const double x = (k - cols / 2) * m_deltaX + i * m_shiftX;
            // Drops cylinders whose axis lies a radius or more outside the volume in x or y. They
            // use up no number, so n stays consecutive.
            if (!(-r < x && -r < y && x < r + m_lengths[0] && y < r + m_lengths[1]))
                continue;
            ++n;
            // translate moves by a difference, so the position left by the previous cylinder has
            // to be subtracted.
            const Vec3<double> p = cylinder.position();
            cylinder.translate(Vec3<double>(x - p.x, y - p.y, height / 2.0 - p.z));
            // Numbers start at 1, because n is raised before use. The voxelizer gets only the low
            // 8 bits of the material ID, while m_ids keeps the full value.
            m_voxelizer->addToVG(&cylinder, static_cast<unsigned char>(materialId & 0xff), n);
            m_ids.push_back(materialId);
            m_objects.push_back(cylinder.clone());
        }
    }
    ProgressData::instance().finish();
}

// The new structure is installed in the host before the optional file is written, so a false
// return from the writing does not undo it.
bool CanceloCylinderCmd::run()
{
    StructureHost& core = StructureHost::current();
    const int nx = roundedCount(m_lengths[0] / m_voxelLength);
    const int ny = roundedCount(m_lengths[1] / m_voxelLength);
    const int nz = roundedCount(m_lengths[2] / m_voxelLength);
    auto domain = std::make_unique<Domain>();
    domain->setByVoxelNumber(Vec3<double>(0, 0, 0), nx, ny, nz, m_voxelLength, {false, false, false});
    domain->setMatrixMaterial(m_materials.record(0));
    auto grid = std::make_unique<VG>();
    grid->resize(nx, ny, nz);
    // The voxelizer receives plain pointers to grid and domain, so both must stay alive while it
    // draws; ownership passes to the host only after generateCylinders has returned.
    m_voxelizer = std::make_unique<Voxelizer>(grid.get(), nullptr, domain.get(),
                                              std::clamp(core.numberOfThreads(), 1, Voxelizer::maxThreads));
    m_voxelizer->setOverlapCheck(0);
    // A second run of the same command would otherwise append to the cylinders of the first.
    m_objects.clear();
    m_ids.clear();
    generateCylinders(nz, m_materials.id(1));
    // Has to happen here, as grid is null once it has been moved into the host.
    grid->gatherStatistics();
    core.setVG(std::move(grid), m_voxelLength);
    core.setCurrentTad(std::move(m_objects), m_ids, std::move(domain), 0);
    // A vector that was moved from has no specified content; clearing it makes it empty for
    // certain.
    m_objects.clear();
    m_materials.model.writeToSettings();
    // A file that was asked for and could not be written fails the run.
    if (m_saveAsTad)
        return writeTadFile(m_fileName, getRelease(), m_errorMessage);
    return true;
}

}  // namespace tessaro
