/*
 * Turns the voxel counts of the structure in memory into one set of result keys and one HTML page
 * with the same figures. Parameters pass through StatisticsMaterials, which reads, stores and
 * checks the material block. run() hands its materials and densities to StructureStatistics, whose
 * constructor does the arithmetic. checkPreconditions() has to succeed before run(), because run()
 * dereferences the structure without testing it. Quantities that need a physical size appear on
 * the page only for a positive voxel length.
 */
#include "modules/statistics/commands/StructureInformationCmd.h"

#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/text/TextFormat.h"
#include "modules/statistics/commands/StructureStatistics.h"
#include "structure/grid/VG.h"


namespace tessaro {

namespace {

// Rounds to six significant digits for the page only, so 0.12345678 is shown as 0.123457. The
// result keys receive the unrounded doubles.
QString html(double value)
{
    return QString::number(value, 'g', 6);
}

}  // namespace

bool StructureInformationCmd::readParameters(SettingsMap& map)
{
    setResultFileName(map.getString(QStringLiteral("ResultFileName")));
    m_materials.read(map, getRelease());
    return true;
}

bool StructureInformationCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("ResultFileName"), getResultFileName(), QString());
    m_materials.write(map);
    return true;
}

bool StructureInformationCmd::adjustParameters()
{
    m_materials.adjust();
    return true;
}

bool StructureInformationCmd::checkPreconditions()
{
    const VG* vg = TS::instance().getVG();
    // The material check needs a structure to know which IDs are present, so a missing one has to
    // end the check here.
    if (!vg) {
        m_errorMessage = QStringLiteral("No geometry created yet.");
        return false;
    }
    return m_materials.check(*vg, m_errorMessage);
}

bool StructureInformationCmd::run()
{
    // Creates the folder; the command writes no file of its own into it.
    getResultFolder();
    SettingsMap result;
    const VG& vg = *TS::instance().getVG();
    const double h = TS::instance().getVoxelLength();
    const StructureStatistics stats(vg, h, m_materials.materials, m_materials.densities);
    const auto objects = static_cast<int>(getTadObjects().size());
    const int nx = vg.nx(), ny = vg.ny(), nz = vg.nz();

    // Pore space is summed by material type, not by name, and the solid fraction is its
    // complement. With fractions 0.7 for a pore ID, 0.2 and 0.1 for two solid IDs, the porosity is
    // 0.7 and the solid volume fraction 0.3.
    double porosity = 0.0;
    const std::vector<double> byId = stats.volumeFractionsByID();
    for (std::size_t id = 0; id < 16; ++id)
        if (m_materials.materials[id].materialType == 0)
            porosity += byId[id];
    const std::array<double, 3> grammage = stats.grammage();
    const QStringList names = stats.materialNames();
    const std::vector<double> byName = stats.volumeFractionsByName();
    const std::vector<std::vector<int>> idsByName = stats.materialIDsByName();
    const QString one = QStringLiteral("1");

    result.put(QStringLiteral("Porosity"), porosity, one);
    result.put(QStringLiteral("SolidVolumeFraction"), 1.0 - porosity, one);
    result.put(QStringLiteral("NumberOfTadObjects"), objects, one);
    result.put(QStringLiteral("Mass"), stats.mass, QStringLiteral("kg"));
    result.put(QStringLiteral("Density"), stats.mass / stats.volume, QStringLiteral("kg/m^3"));
    result.put(QStringLiteral("GrammageXDirection"), grammage[0], QStringLiteral("kg/m^2"));
    result.put(QStringLiteral("GrammageYDirection"), grammage[1], QStringLiteral("kg/m^2"));
    result.put(QStringLiteral("GrammageZDirection"), grammage[2], QStringLiteral("kg/m^2"));
    result.put(QStringLiteral("VoxelLength"), h, QStringLiteral("m"));
    result.put(QStringLiteral("NX"), nx, one);
    result.put(QStringLiteral("NY"), ny, one);
    result.put(QStringLiteral("NZ"), nz, one);
    result.put(QStringLiteral("ConstituentMaterials"), names, QString());
    // names, idsByName and byName are parallel lists filled together by StructureStatistics, so
    // one index n addresses the same material in all three. IDs that share a name are reported as
    // one entry with their summed fraction.
    for (qsizetype n = 0; n < names.size(); ++n) {
        result.put(names[n] + QStringLiteral(":MaterialIDs"), idsByName[std::size_t(n)], QString());
        result.put(names[n] + QStringLiteral(":VolumeFraction"), byName[std::size_t(n)], one);
    }
    // The keys cover all 16 IDs, absent ones with fraction 0, so a reader of the result file finds
    // a fixed set of keys. The page further down lists only the IDs that occur.
    for (int id = 0; id < 16; ++id)
        result.put(QStringLiteral("VolumeFractionMaterialID%1").arg(id), byId[std::size_t(id)], one);

    QString page;
    page += QStringLiteral("Voxel Length: ") + html(h) + QStringLiteral(" m <br>");
    page += QStringLiteral("Size: %1, %2, %3<br>").arg(nx).arg(ny).arg(nz);
    page += QStringLiteral(" <br>");
    page += QStringLiteral("Porosity: ") + html(porosity) + QStringLiteral("<br>");
    page += QStringLiteral("Solid Volume Fraction: ") + html(1.0 - porosity) + QStringLiteral("<br>");
    page += QStringLiteral("Number of tad-Objects: %1<br>").arg(objects);
    // A zero voxel length leaves the volume 0, so the density quotient would have no meaning. The
    // page then prints a sentence instead of the mass, density and grammage block.
    if (h > 0.0) {
        page += QStringLiteral("Solid Density: ") + html(stats.mass / stats.volume) +
                unitMarkupToHtml(QStringLiteral(" kg/m%pow3<br>"));
        page += QStringLiteral("Solid Mass: ") + html(stats.mass) + QStringLiteral(" kg<br>");
        page += QStringLiteral(" <br>");
        page += QStringLiteral("<b>Solid Grammage:</b><br>");
        const char* axes[3] = {"X-Direction: ", "Y-Direction: ", "Z-Direction: "};
        for (int a = 0; a < 3; ++a)
            page += QString::fromLatin1(axes[a]) + html(grammage[std::size_t(a)]) +
                    unitMarkupToHtml(QStringLiteral(" kg/m%pow2<br>"));
    } else {
        page += QStringLiteral("Mass and Grammage cannot be calculated, because the voxel-length is zero.<br>");
    }
    page += QStringLiteral(" <br>");
    page += QStringLiteral("<b>Constituent Materials:</b><br>");
    page += names.join(QStringLiteral(", "));
    page += QStringLiteral(" <br><br>");
    page += QStringLiteral("<b>Volume Fraction:</b><br>");
    for (qsizetype n = 0; n < names.size(); ++n)
        page += QStringLiteral("Material ") + names[n] + QStringLiteral(": ") + html(byName[std::size_t(n)]) +
                QStringLiteral("<br>");
    for (int id = 0; id < 16; ++id)
        if (byId[std::size_t(id)] != 0.0)
            page += QStringLiteral("MaterialID %1: ").arg(id) + html(byId[std::size_t(id)]) + QStringLiteral("<br>");

    clearResultFolder();
    return writeResultFile(result, page);
}

}  // namespace tessaro
