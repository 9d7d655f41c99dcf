/*
 * Writes the fibres as beam elements into an Abaqus text file through one C stream. run() prints
 * the heading, prepares a copy of the objects, lets each object print its own beams with
 * writeBeam(), and finishes with a density block per material name. Objects that cannot be written
 * do not stop the export: their type names gather in ignoredTypes and are shown in one warning
 * after the file is closed.
 */
#include "modules/export/commands/ExportAbaqusBeamsCmd.h"

#include "app/core/TS.h"
#include "core/results/BuildInfo.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "generators/objectediting/EditableGeometry.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/fibres/FibreSurface.h"
#include "structure/objects/Domain.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <memory>

namespace tessaro {

namespace {

// The core's analytic-object states: objects voxelized into the structure,
// objects that do not match it, none.
constexpr int kBeamObjectsMismatch = 1;
constexpr int kBeamNoObjects = 2;

// Reads the density from the global settings rather than from the command. The map has a current
// prefix shared with its other users, so it is remembered, reset to reach the absolute path, and
// put back afterwards. ID 3 looks under "Material03".
double solidDensity(int id)
{
    SettingsMap& map = SettingsStore::instance().current;
    const QString previous = map.currentPrefix();
    map.resetPrefix();
    map.push(QStringLiteral("ConstituentMaterials:Material%1:SolidProperties").arg(id, 2, 10, QLatin1Char('0')));
    const double density = map.getDouble(QStringLiteral("Density"));
    map.resetPrefix();
    // An empty prefix needs no restoring, since the reset has already led back to the root.
    if (!previous.isEmpty())
        map.setPrefix(previous);
    return density;
}

}  // namespace

bool ExportAbaqusBeamsCmd::readParameters(SettingsMap& map)
{
    fileName = map.getString(QStringLiteral("FileName"));
    cutToDomain = map.getBool(QStringLiteral("CutToDomain"));
    return true;
}

bool ExportAbaqusBeamsCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("FileName"), fileName);
    map.put(QStringLiteral("CutToDomain"), cutToDomain);
    return true;
}

bool ExportAbaqusBeamsCmd::checkParameters()
{
    if (fileName.isEmpty()) {
        m_errorMessage = QStringLiteral("No file name given.");
        return false;
    }
    return true;
}

bool ExportAbaqusBeamsCmd::checkPreconditions()
{
    if (!TS::instance().getVG()) {
        m_errorMessage = QStringLiteral("No geometry to export.");
        return false;
    }
    const int state = TS::instance().getTADState();
    if (state == kBeamNoObjects) {
        m_errorMessage =
            QStringLiteral("No analytic data available.\nAnalytic data is necessary to export Abaqus beam elements");
        return false;
    }
    // Unlike missing objects, a mismatch only warns: the export uses the objects and not the
    // voxels, so it can go ahead.
    if (state == kBeamObjectsMismatch)
        messageBoxWarning(nullptr, QStringLiteral("Analytic Data Warning"),
                          QStringLiteral("Analytic data is available but does not match the geometry.\n"
                                         "Exporting analytic data."),
                          MsgOk, MsgOk);
    return true;
}

bool ExportAbaqusBeamsCmd::run()
{
    // Built up front because a failed opening and a failed closing report the same text.
    const QString written =
        QStringLiteral("Could not write file '") + QFileInfo(fileName).absoluteFilePath() + QStringLiteral("'.");
    // The deleter closes the stream if the function is left early; the regular path releases it
    // and closes by hand to see the result.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(QFile::encodeName(fileName).constData(), "w"),
                                                         &std::fclose);
    if (!file) {
        m_errorMessage = written;
        return false;
    }
    std::FILE* f = file.get();
    std::fprintf(f, "*HEADING\n");
    std::fprintf(f, "**written by Tessaro %s\n", BuildInfo::releaseText());
    std::fprintf(f, "*PART, NAME=fiber\n*END PART\n*ASSEMBLY, NAME=fiberstructure\n");
    std::fprintf(f, "*INSTANCE, NAME=Nemavo , PART=fiber\n");

    TS& core = TS::instance();
    const std::vector<ConstituentMaterial> materials = core.getConstituentMaterials();
    std::vector<const BaseTAD*> objects;
    for (const BaseTAD* o : getTadObjects())
        objects.push_back(o);
    const Domain domain = core.getDomain() ? *core.getDomain() : Domain();
    TadGeometry copy(domain, getTadMaterialIds(), objects);
    // Cutting comes before the division into segments, so the segments are made from the fibres as
    // they remain inside the domain.
    if (cutToDomain)
        copy.cutFibersToDomain();
    copy.segmentStraightFibers();

    ignoredTypes.clear();
    // Declared outside the loop so that all fibres share one node counter, handed to each
    // writeBeam() call.
    std::uint32_t node = 1;
    unsigned k = 1;
    const std::vector<int>& ids = copy.getMaterialIds();
    // k advances for skipped objects too and thus equals the object's index plus one: if the
    // second object has no beams, the third still gets 3.
    for (std::size_t i = 0; i < copy.getObjects().size(); ++i, ++k) {
        const BaseTAD& object = *copy.getObjects()[i];
        if (!object.canWriteBeam()) {
            if (!ignoredTypes.contains(object.typeName()))
                ignoredTypes << object.typeName();
            continue;
        }
        // An object without an entry in the ID list counts as material 0, and an ID outside the
        // material list gives an empty name.
        const int id = i < ids.size() ? ids[i] : 0;
        const QString material =
            id >= 0 && std::size_t(id) < materials.size() ? materials[std::size_t(id)].name() : QString();
        // A fibre the writer refuses (its material name would break the
        // keyword line) is left out like the objects without beams.
        if (!object.writeBeam(k, node, f, material) && !ignoredTypes.contains(object.typeName()))
            ignoredTypes << object.typeName();
    }
    std::fprintf(f, "*END INSTANCE\n*END ASSEMBLY\n***************** Material Info *****************\n");
    QStringList names;
    // Looks at the first 16 materials at most. Materials sharing a name get a single block, with
    // the density of the lowest ID among those that qualify.
    for (std::size_t id = 0; id < materials.size() && id < 16; ++id) {
        const ConstituentMaterial& m = materials[id];
        // No beam names a material the beam lines could not hold.
        if (m.materialType != 1 || names.contains(m.name()) || !beamMaterialNameFits(m.name()))
            continue;
        std::fprintf(f, "*MATERIAL, NAME=%s\n*Density\n", m.name().toLocal8Bit().constData());
        // Exponent form with six decimals, so 2.5 appears as 2.500000e+00.
        std::fprintf(f, "%le\n", solidDensity(static_cast<int>(id)));
        names << m.name();
    }
    // The error flag has to be read before closing, as the stream is gone afterwards.
    const bool ok = std::ferror(f) == 0;
    // release() keeps the deleter from closing a second time. fclose() stands first in the
    // condition so that it runs even after an earlier error, and its own result matters because it
    // writes out the remaining buffer.
    if (std::fclose(file.release()) != 0 || !ok) {
        m_errorMessage = written;
        return false;
    }
    // Left-out objects do not make the run fail; the user is told and the result is still true.
    if (!ignoredTypes.isEmpty())
        messageBoxWarning(nullptr, QStringLiteral("Analytic Data Warning"),
                          QStringLiteral("The following TAD object types do not support exporting to Abaqus beam "
                                         "elements and where ignored:\n") +
                              ignoredTypes.join(QLatin1Char('\n')),
                          MsgOk, MsgOk);
    return true;
}

}  // namespace tessaro
