/*
 * Grows a sediment layer on grains and installs the result as the structure in memory. The grains
 * come from a TAD file or from memory and go into two grids, one of material IDs and one of grain
 * labels. A distance map of the labels decides which pore voxels are coated, and both grids are
 * updated together so that the interface search sees the coated grains. The interface rule and the
 * choice of a free ID are shared with the sinter command. The core receives the structure only
 * after a requested label file is written.
 */
#include "generators/objectediting/commands/TadSedimentationGrowthCmd.h"

#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/startup/NumberOfThreads.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/settings/SettingsMap.h"
#include "generators/objectediting/commands/TadSinterCmd.h"
#include "modules/import/TadImport.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG32.h"
#include "structure/grid/distancemap/NewDistanceMap.h"
#include "structure/materials/ConstituentMaterials.h"
#include "structure/objects/BaseTAD.h"
#include "structure/voxelizer/Voxelizer.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace tessaro {

TadSedimentationGrowthCmd::TadSedimentationGrowthCmd(const QString& module)
    : m_name(module + QStringLiteral(":SedimentationGrowth"))
{
}

// The interface ID is fixed here, not in run(): from Release2015 on it is the first ID unused by
// the structure in memory at this moment, before a TAD file is imported. Maps of earlier releases
// name the ID themselves under 'Material'.
bool TadSedimentationGrowthCmd::readParameters(SettingsMap& map)
{
    m_tadFileName = map.getString(QStringLiteral("TADFileName"), QString());
    m_growthMode = map.getInt(QStringLiteral("GrowthMode"), 0);
    m_vg32FileName = map.getString(QStringLiteral("VG32OutputFileName"), QString());
    m_exceedSVF = map.getDouble(QStringLiteral("ExceedSVF"), 0.0);
    m_coatingThickness = map.getDouble(QStringLiteral("CoatingThickness"), 0.0);
    m_writeVG32 = map.getBool(QStringLiteral("WriteVG32"), false);
    m_markInterface = map.getBool(QStringLiteral("MarkInterfaceVoxels"), false);
    m_tadMode = map.getInt(QStringLiteral("TadMode"), 0);
    if (getRelease() >= Release2015) {
        m_interfaceMaterial.read(map, getRelease(), QStringLiteral("Material"));
        m_interfaceID = TadSinterCmd::firstFreeMaterialID();
    } else {
        m_interfaceMaterial.setManualSolid();
        m_interfaceID = map.getInt(QStringLiteral("Material"), 0);
    }
    if (m_tadMode == 0)
        m_domain.read(map, getRelease(), QStringLiteral("automatic"));
    return true;
}

bool TadSedimentationGrowthCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("TADFileName"), m_tadFileName);
    map.put(QStringLiteral("GrowthMode"), m_growthMode);
    map.put(QStringLiteral("VG32OutputFileName"), m_vg32FileName);
    map.put(QStringLiteral("ExceedSVF"), m_exceedSVF);
    map.put(QStringLiteral("CoatingThickness"), m_coatingThickness);
    map.put(QStringLiteral("WriteVG32"), int(m_writeVG32));
    map.put(QStringLiteral("MarkInterfaceVoxels"), int(m_markInterface));
    map.put(QStringLiteral("TadMode"), m_tadMode);
    m_interfaceMaterial.write(map, QStringLiteral("Material"));
    if (m_tadMode == 0)
        m_domain.write(map, PresentRelease, QStringLiteral("automatic"));
    return true;
}

bool TadSedimentationGrowthCmd::checkPreconditions()
{
    if (m_tadMode == 1 && getTadObjects().empty()) {
        m_errorMessage = QStringLiteral("No TAD data in memory.");
        return false;
    }
    if (m_tadMode == 0) {
        QString message;
        if (!m_domain.check(message)) {
            m_errorMessage = message;
            return false;
        }
        if (m_domain.getMatrixMaterial().materialType != 0) {
            m_errorMessage = QStringLiteral("The matrix material must be 'Pore'.");
            return false;
        }
    }
    // Negated so that a NaN thickness is refused along with zero and negative ones.
    if (m_growthMode == 1 && !(m_coatingThickness > 0.0)) {
        m_errorMessage = QStringLiteral("The coating thickness must be larger than 0.");
        return false;
    }
    // firstFreeMaterialID() returns 16 when IDs 1 to 15 are taken. An ID has to fit the four bits
    // kept by '& 15' in run(), where 16 would turn into 0.
    if (m_interfaceID >= 16) {
        m_errorMessage = QStringLiteral("No free 'MaterialID' for the interface 'Material'.");
        return false;
    }
    return true;
}

bool TadSedimentationGrowthCmd::run()
{
    ProgressScope outer(QStringLiteral("Simulate sedimentation growth ..."), 4);
    ProgressData& progress = ProgressData::instance();
    TS& core = TS::instance();
    if (m_tadMode == 0 && !importTadFile(TadImportParameters::all(), m_tadFileName, getRelease(), m_domain, m_errorMessage))
        return false;
    const Domain* current = core.getDomain();
    if (!current || current->getMatrixMaterial().materialType != 0) {
        m_errorMessage = QStringLiteral("The matrix material must be 'Pore'.");
        return false;
    }
    std::vector<std::unique_ptr<BaseTAD>> objects;
    std::vector<int> ids = getTadMaterialIds();
    for (const BaseTAD* o : getTadObjects())
        objects.push_back(o->clone());
    ids.resize(objects.size(), 1);
    // Without grains no voxel has a nearest one.
    if (objects.empty()) {
        m_errorMessage = QStringLiteral("No TAD data in memory.");
        return false;
    }
    // The core's domain replaces what was read from the settings; grid sizes, voxel length and
    // periodicity below come from it.
    m_domain.assignFrom(*current);
    const int n = int(objects.size());
    const int nx = m_domain.getNX(), ny = m_domain.getNY(), nz = m_domain.getNZ();
    const double total = double(m_domain.voxelCount());
    auto structure = std::make_unique<VG>();
    structure->resize(nx, ny, nz);
    VG32 labels(nx, ny, nz);
    {
        Voxelizer voxelizer(structure.get(), &labels, &m_domain, getNumberOfThreads());
        voxelizer.setOverlapCheck(0);
        ProgressScope level(QStringLiteral("Voxelizing tad objects ..."), 100);
        // Label i + 1 stands for objects[i], so 0 remains for the pores and the grains use 1 to n.
        for (int i = 0; i < n; ++i) {
            progress.setValue(100 * i / n);
            voxelizer.addToVG(objects[std::size_t(i)].get(), static_cast<unsigned char>(ids[std::size_t(i)] & 15),
                              std::int32_t(i + 1));
        }
    }
    progress.setValue(1);
    NewDistanceMap<unsigned int> distances(getNumberOfThreads());
    // Needs the labels as they are before any coating. For each voxel the map then gives the
    // squared distance to the nearest grain and the label of that grain.
    if (!distances.computeWithNearestValue(&labels, m_domain.periodic)) {
        m_errorMessage = QStringLiteral("Canceled!");
        return false;
    }
    progress.setValue(2);
    {
        ProgressScope level(QStringLiteral("Perform growth ..."), 100);
        unsigned threshold = 0;
        if (m_growthMode == 1) {
            // The thickness is converted to voxels, because the map holds squared voxel distances,
            // and rounded up after squaring. A coat of 1.5 voxels gives 2.25 and so a threshold of
            // 3, which still coats the cube-diagonal neighbour at distance 1.73.
            const double t = m_coatingThickness / m_domain.voxelLength();
            const double squared = std::ceil(t * t);
            // Saturates: a converted value past the unsigned range would wrap to a thin coat.
            const double largest = double(std::numeric_limits<unsigned>::max());
            threshold = squared >= largest ? std::numeric_limits<unsigned>::max() : unsigned(squared);
        } else if (m_growthMode == 0 && m_exceedSVF >= 100.0) {
            // Fills the pores completely. The histogram sum below cannot exceed the voxel count,
            // so a target above 100 % would never be reached there.
            threshold = std::numeric_limits<unsigned>::max();
        } else {
            // Finds the smallest squared distance at which the grains and the shells around them
            // reach the target. With 1000 voxels, 200 in grains, 150 at squared distance 1 and 100
            // at 2, a target of 40 % asks for 400: the sums 200, 350 and 450 give threshold 2.
            // Shells are taken whole, so the result can exceed the target, here with 45 %.
            unsigned largest = 0;
            for (std::int64_t i = 0; i < distances.size(); ++i)
                largest = std::max(largest, distances.at(std::uint64_t(i)));
            std::vector<std::int64_t> counts(std::size_t(largest) + 1, 0);
            for (std::int64_t i = 0; i < distances.size(); ++i)
                ++counts[distances.at(std::uint64_t(i))];
            const double target = m_exceedSVF / 100.0 * total;
            std::int64_t sum = 0;
            for (unsigned d = 0; d <= largest; ++d) {
                sum += counts[d];
                if (double(sum) >= target) {
                    threshold = d;
                    break;
                }
            }
        }
        // The histogram gives threshold 0 when the grains alone meet the target, as for 20 % with
        // 200 of 1000 voxels in grains.
        if (threshold == 0) {
            m_errorMessage = QStringLiteral("Initial volume fraction larger than aimed value.");
            return false;
        }
        for (int z = 0; z < nz; ++z) {
            progress.setValue(100 * z / std::max(1, nz));
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x) {
                    const unsigned d = distances.get(x, y, z);
                    // Distance 0 marks the grains themselves. The map is not recomputed in this
                    // loop, so a voxel coated here does not act as a grain for the next ones.
                    if (d == 0 || d > threshold)
                        continue;
                    const unsigned g = distances.nearestValue(x, y, z);
                    if (g < 1 || g > unsigned(n))
                        continue;
                    labels.set(x, y, z, g);
                    structure->set(x, y, z, static_cast<unsigned char>(ids[g - 1] & 15));
                }
        }
    }
    progress.setValue(3);
    {
        ProgressScope level(QStringLiteral("Determine interface voxels ..."), 100);
        for (int z = 0; z < nz; ++z) {
            progress.setValue(100 * z / std::max(1, nz));
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    if (TadSinterCmd::isInterfaceVoxel(labels, m_domain, x, y, z))
                        structure->set(x, y, z, static_cast<unsigned char>(m_interfaceID & 15));
        }
    }
    if (m_writeVG32) {
        // The structure has its interface voxels either way; this flag concerns only the label
        // file, where they take n + 1, the first number above the grain labels.
        if (m_markInterface) {
            logDebug("Mark interface voxels in VG32.\n");
            for (int z = 0; z < nz; ++z)
                for (int y = 0; y < ny; ++y)
                    for (int x = 0; x < nx; ++x)
                        if (structure->get(x, y, z) == (m_interfaceID & 15))
                            labels.set(x, y, z, std::uint32_t(n + 1));
        }
        const QString suffix = m_vg32FileName.mid(m_vg32FileName.lastIndexOf(QLatin1Char('.')) + 1);
        bool written = false;
        if (m_vg32FileName.contains(QLatin1Char('.')) && suffix == QLatin1String("t32")) {
            logDebug("VG32 from binary-file.\n");
            written = labels.writeT32File(m_vg32FileName, m_domain.voxelLength());
        } else {
            logDebug("VG32 from ASCII-file.\n");
            written = labels.writeLesFile(m_vg32FileName);
        }
        // Nothing is installed when the requested file is missing.
        if (!written) {
            m_errorMessage = QStringLiteral("The file '") + m_vg32FileName + QStringLiteral("' could not be written.");
            return false;
        }
    }
    structure->gatherStatistics();
    core.setVG(std::move(structure), m_domain.voxelLength());
    setConstituentMaterial(m_interfaceID, m_interfaceMaterial);
    return true;
}

}  // namespace tessaro
