/*
 * Splits the pore space into connected components, counts a pore as open when it touches a chosen
 * inflow plane and as closed otherwise, and turns the two voxel sums into volume percentages.
 * run() builds the graph first and then fills two parallel lists, the pores and their open flags,
 * which the optional outputs walk by the same index. Those outputs are a grid of pore numbers and
 * a relabelled copy of the structure. On the normal path the result file comes last, so that it
 * can also record the two IDs used in the copy.
 */
#include "modules/poreanalysis/commands/OpenAndClosedPorosityCmd.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/results/Release.h"
#include "core/text/TextFormat.h"
#include "modules/statistics/components/ComponentGraph.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG32.h"

#include <QDir>

#include <memory>
#include <vector>

namespace tessaro {

// Index f here is index f of m_inflow, and run() hands m_inflow[0] to m_inflow[5] to
// touchesBoundary() in that order, minus before plus for X, Y and Z. Reordering the list alone
// would tie a setting to another plane. The array is static, so the returned reference stays valid
// after the call.
const std::array<const char*, 6>& OpenAndClosedPorosityCmd::inflowKeys()
{
    static const std::array<const char*, 6> keys = {
        "IntrusionDirectionXMinus", "IntrusionDirectionXPlus", "IntrusionDirectionYMinus",
        "IntrusionDirectionYPlus",  "IntrusionDirectionZMinus", "IntrusionDirectionZPlus",
    };
    return keys;
}

bool OpenAndClosedPorosityCmd::checkPreconditions()
{
    if (!TS::instance().getVG()) {
        m_errorMessage = QStringLiteral("You need a structure in memory to do this.");
        return false;
    }
    return true;
}

bool OpenAndClosedPorosityCmd::readParameters(SettingsMap& map)
{
    const int release = getRelease();
    m_periodic[0] = map.getBool(QStringLiteral("PeriodicX"), false);
    m_periodic[1] = map.getBool(QStringLiteral("PeriodicY"), false);
    m_periodic[2] = map.getBool(QStringLiteral("PeriodicZ"), false);
    m_neighborhoodMode = map.getInt(QStringLiteral("NeighborhoodMode"), 0);
    // Key names for releases before Release2015, in the same order as inflowKeys(). For f = 3 an
    // old map is asked for "IntrusionDirectionY+" and a newer one for "IntrusionDirectionYPlus";
    // both end up in m_inflow[3].
    static const char* const oldKeys[6] = {"IntrusionDirectionX-", "IntrusionDirectionX+", "IntrusionDirectionY-",
                                           "IntrusionDirectionY+", "IntrusionDirectionZ-", "IntrusionDirectionZ+"};
    for (std::size_t f = 0; f < 6; ++f)
        m_inflow[f] = map.getBool(QLatin1String(release >= Release2015 ? inflowKeys()[f] : oldKeys[f]), false);
    // A map without this key switches the file off, although a newly constructed command has it
    // on.
    m_writeFile = map.getBool(QStringLiteral("WriteFile"), false);
    // For Release2012R1 the key is not looked up at all, so the label grid stays off whatever the
    // map holds.
    m_writeVG32 = release == Release2012R1 ? false : map.getBool(QStringLiteral("WriteVG32"), false);
    setResultFileName(map.getString(release < Release2015 ? QStringLiteral("FileName") : QStringLiteral("ResultFileName"),
                                    QString()));
    return true;
}

// Writes the current key names whatever release the parameters were read from, so settings read
// under the old inflow and file name keys leave under the new ones.
bool OpenAndClosedPorosityCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("PeriodicX"), m_periodic[0]);
    map.put(QStringLiteral("PeriodicY"), m_periodic[1]);
    map.put(QStringLiteral("PeriodicZ"), m_periodic[2]);
    map.put(QStringLiteral("NeighborhoodMode"), m_neighborhoodMode);
    for (std::size_t f = 0; f < 6; ++f)
        map.put(QLatin1String(inflowKeys()[f]), m_inflow[f]);
    map.put(QStringLiteral("WriteFile"), m_writeFile);
    map.put(QStringLiteral("WriteVG32"), m_writeVG32);
    map.put(QStringLiteral("ResultFileName"), getResultFileName());
    return true;
}

bool OpenAndClosedPorosityCmd::run()
{
    VG* vg = TS::instance().getVG();
    // Repeats the test of checkPreconditions() because the pointer is dereferenced from here on.
    if (!vg) {
        m_errorMessage = QStringLiteral("You need a structure in memory to do this.");
        return false;
    }
    ProgressData& progress = ProgressData::instance();
    std::vector<ComponentGraph::Component> pores;
    std::vector<bool> open;
    int openPores = 0, closedPores = 0;
    std::uint64_t openVolume = 0, closedVolume = 0;
    const QString folder = getResultFolder();
    QDir::setCurrent(folder);
    saveResultStructure();
    const std::vector<int> poreIDs = structurePoreIDs();
    ComponentGraph graph(*vg, poreIDs, true, m_periodic[0], m_periodic[1], m_periodic[2], m_neighborhoodMode);
    {
        const ProgressScope scope(QStringLiteral("Analyze Porosity"), 3);
        progress.setValue(0);
        graph.build(false);
        const std::vector<ComponentGraph::Component> components = graph.getComponents();
        progress.setValue(1);
        progress.setValue(2);
        for (std::size_t i = 0; i < components.size(); ++i) {
            progress.setValue(std::int64_t(i));
            // Cancelling leaves before any porosity is computed or result file written;
            // saveResultStructure() has already run by then.
            if (progress.isCancelled())
                return false;
            const ComponentGraph::Component& c = components[i];
            // Components of another colour are not pores here and enter neither the sums nor the
            // lists. With colours 0, 1, 0 and volumes 30, 900, 70, the first open and the last
            // closed, openVolume is 30 and closedVolume 70; in a grid of 1000 voxels that gives 3
            // %, 7 % and 10 % overall.
            if (c.colour != 0)
                continue;
            const bool isOpen = graph.touchesBoundary(c, m_inflow[0], m_inflow[1], m_inflow[2], m_inflow[3],
                                                      m_inflow[4], m_inflow[5]);
            (isOpen ? openPores : closedPores) += 1;
            (isOpen ? openVolume : closedVolume) += c.volume;
            pores.push_back(c);
            open.push_back(isOpen);
        }
    }
    // Each factor is converted before multiplying, since 2000 x 2000 x 2000 = 8e9 voxels would not
    // fit a 32-bit integer product.
    const double voxels = double(vg->nx()) * double(vg->ny()) * double(vg->nz());
    const double openPorosity = 100.0 * double(openVolume) / voxels;
    const double closedPorosity = 100.0 * double(closedVolume) / voxels;
    const double porosity = openPorosity + closedPorosity;

    SettingsMap resultMap;
    resultMap.put(QStringLiteral("Porosity"), porosity, QStringLiteral("%"));
    resultMap.put(QStringLiteral("OpenPorosity"), openPorosity, QStringLiteral("%"));
    resultMap.put(QStringLiteral("ClosedPorosity"), closedPorosity, QStringLiteral("%"));
    resultMap.put(QStringLiteral("Pores"), openPores + closedPores);
    resultMap.put(QStringLiteral("OpenPores"), openPores);
    resultMap.put(QStringLiteral("ClosedPores"), closedPores);

    const auto g6 = [](double v) { return QString::number(v, 'g', 6); };
    QString report = QStringLiteral("<h3> Open and Closed Porosities </h3>\n");
    report += makeHtmlTable(6, 2,
                            {QStringLiteral("Overall porosity [%]"), g6(porosity), QStringLiteral("Open porosity [%]"),
                             g6(openPorosity), QStringLiteral("Closed porosity [%]"), g6(closedPorosity),
                             QStringLiteral("Number of pores"), QString::number(openPores + closedPores),
                             QStringLiteral("Number of open pores"), QString::number(openPores),
                             QStringLiteral("Number of closed pores"), QString::number(closedPores)},
                            false, 1, 5);
    report += QStringLiteral("Remark: Porosities are in volume percent of the total volume of the sample<br>\n");

    const double voxelLength = TS::instance().getVoxelLength();
    if (m_writeVG32) {
        // Pore k of the list carries label k + 1.
        VG32 labels(vg->nx(), vg->ny(), vg->nz());
        // Numbers follow the pore list, not the component list: if only components 0 and 2 are
        // pores, they get labels 1 and 2. Open and closed pores share this one sequence, and 0 is
        // given to no pore.
        for (std::size_t k = 0; k < pores.size(); ++k)
            for (const auto& p : graph.collectVoxels(pores[k]))
                labels.set(p[0], p[1], p[2], static_cast<unsigned int>(k + 1));
        const QString path = folder + QStringLiteral("/pores.t32");
        // The exception skips writeResultFile() below, so a failed grid file ends the command
        // without its result file.
        if (!labels.writeT32File(path, voxelLength))
            throw CmdError(QStringLiteral("Could not open file '") + path + QStringLiteral("' for writing."));
    }

    if (m_writeFile) {
        std::vector<int> freeIDs;
        // Takes the two lowest IDs from 0 to 15 that either have material type 0 or occur in no
        // voxel. If ID 0 has type 0, ID 1 is a solid in use and ID 2 is unused, the list becomes 0
        // and 2: open pores get 0, closed pores 2.
        for (int id = 0; id < 16 && freeIDs.size() < 2; ++id)
            if (structureMaterial(id).materialType == 0 || vg->voxelCount(id) == 0)
                freeIDs.push_back(id);
        if (freeIDs.size() < 2) {
            // The sum is exactly zero when both volumes are zero, so the comparison separates "no
            // pores" from "pores but no IDs for them". In the latter case the porosities are still
            // saved before the command reports failure.
            if (porosity != 0.0) {
                m_errorMessage = QStringLiteral("No free material ID in the geometry to write the pores to the pores "
                                                "tst-file.");
                writeResultFile(resultMap, report);
                return false;
            }
            // No pore to mark: the pores structure would equal the structure.
            report += QStringLiteral("No pores structure written: the structure has no pores and fewer than two "
                                     "free material IDs.<br>\n");
        } else {
            logDebug("The pore labels are: %d, %d\n", freeIDs[0], freeIDs[1]);
            // The relabelling works on a copy because this command declares that it does not
            // modify the structure in memory.
            VG copy;
            copy.copyFrom(*vg);
            // Voxel by voxel: a pore of several pore IDs takes the new ID
            // throughout, also where it equals the pore class.
            for (std::size_t k = 0; k < pores.size(); ++k) {
                const auto id = static_cast<unsigned char>(open[k] ? freeIDs[0] : freeIDs[1]);
                for (const auto& p : graph.collectVoxels(pores[k]))
                    copy.set(p[0], p[1], p[2], id);
            }
            std::vector<ConstituentMaterial> materials = structureMaterials();
            VolumeFileTST::MaterialList list;
            // Bounded by both sizes; entries beyond the shorter one keep their default material.
            for (std::size_t i = 0; i < list.size() && i < materials.size(); ++i)
                list[i] = materials[i];
            list[std::size_t(freeIDs[0])].setPore();
            list[std::size_t(freeIDs[0])].information = QStringLiteral("Open Pores");
            list[std::size_t(freeIDs[1])].setPore();
            list[std::size_t(freeIDs[1])].information = QStringLiteral("Closed Pores");
            const QString path = folder + QStringLiteral("/pores.tst");
            VolumeFileTST file(path);
            file.setConstituentMaterials(list);
            if (!file.writeStructure(copy, voxelLength))
                throw CmdError(QStringLiteral("Could not open file '") + path + QStringLiteral("' for writing."));
            // Recorded only after pores.tst was written, so a result without these two keys has no
            // such file from this run.
            resultMap.put(QStringLiteral("OpenPoresID"), freeIDs[0]);
            resultMap.put(QStringLiteral("ClosedPoresID"), freeIDs[1]);
        }
    }
    return writeResultFile(resultMap, report);
}

}  // namespace tessaro
