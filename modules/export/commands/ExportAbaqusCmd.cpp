/*
 * Carries solver settings, 16 materials and their mechanical laws from a settings map into an
 * Abaqus input file. The arrays materials and mechanical run in parallel, both indexed by material
 * ID. Reading depends on the release of the stored command, checkPreconditions() admits only
 * defined isotropic laws for materials present in the grid, and adjustParameters() passes the
 * material choice on to the global settings and the core. run() then only configures a
 * VolumeFileAbaqus and has it write the grid.
 */
#include "modules/export/commands/ExportAbaqusCmd.h"

#include "app/core/TS.h"
#include "core/startup/SettingsStore.h"
#include "modules/elasticity/solvers/CurrentLaw.h"
#include "modules/materialdb/ConstituentMaterialsDataBase.h"
#include "structure/files/VolumeFileAbaqus.h"
#include "structure/grid/VG.h"

#include <QFileInfo>

namespace tessaro {

namespace {

// The order fixes the meaning of loadCases[i]: the names complete the settings keys, and run()
// passes the same index to the file writer. Reordering them would silently swap load cases.
const char* const kAbaqusLoadCases[6] = {"XX", "YY", "ZZ", "YZ", "XZ", "XY"};

// Pads to two digits, so ID 7 gives "Material07".
QString abaqusMaterialKey(int id)
{
    return QStringLiteral("Material%1").arg(id, 2, 10, QLatin1Char('0'));
}

}  // namespace

bool ExportAbaqusCmd::readParameters(SettingsMap& map)
{
    const int release = getRelease();
    fileName = map.getString(QStringLiteral("FileName"));
    map.push(QStringLiteral("SolverData"));
    solverType = map.getInt(QStringLiteral("SolverType"));
    accuracy = map.getDouble(QStringLiteral("Accuracy"));
    // Commands older than Release2014 are not asked for this key and get 0.
    abaqusVersion = release >= Release2014 ? map.getInt(QStringLiteral("AbaqusVersion")) : 0;
    displacement = map.getDouble(QStringLiteral("Displacement"));
    periodic = map.getBool(QStringLiteral("IsPeriodic"));
    for (std::size_t i = 0; i < 6; ++i)
        loadCases[i] = map.getBool(QStringLiteral("LoadCaseEnabled") + QLatin1String(kAbaqusLoadCases[i]));
    // Each push needs its pop, otherwise the sections read next would be looked up inside
    // "SolverData".
    map.pop(1);

    // Three layouts exist. Before Release2013 the constants are numbered keys such as
    // "YoungModulus03", from then until Release2015 each material has its own block under
    // "Parameters", and from Release2015 on everything sits under "ConstituentMaterials".
    if (release < Release2015) {
        map.push(QStringLiteral("Parameters"));
        for (int i = 0; i < 16; ++i) {
            const QString number = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
            if (release < Release2013) {
                // A reference, so the setters below change the law stored in mechanical[i]. The
                // triples are fetched first because only their first component is read here; the
                // other two go back as they were.
                MaterialLaw& law = currentLaw(mechanical[i]);
                MaterialLaw::Triple e = law.youngsModuli();
                MaterialLaw::Triple nu = law.poissonRatios();
                e[0] = map.getDouble(QStringLiteral("YoungModulus") + number);
                nu[0] = map.getDouble(QStringLiteral("PoissonRatio") + number);
                law.setYoungsModuli(e);
                law.setPoissonRatios(nu);
            } else {
                mechanical[i].read(map, release, abaqusMaterialKey(i));
            }
        }
        map.pop(1);
        // The older layouts supply mechanical laws only, so materials keeps what it held before.
        return true;
    }
    map.push(QStringLiteral("ConstituentMaterials"));
    for (int i = 0; i < 16; ++i) {
        ConstituentMaterial& material = materials[std::size_t(i)];
        material.read(map, release, abaqusMaterialKey(i));
        // For this material type writeParameters() stores no mechanical block, so there is nothing
        // to read. A single freshly reset law takes the place of whatever was there, so that
        // currentLaw() has an entry to select.
        if (release > Release2015 && material.materialType == 3) {
            MaterialLaw law;
            law.reset();
            mechanical[i].clear();
            mechanical[i].add(law);
            mechanical[i].setCurrentIndex(0);
        } else {
            mechanical[i].read(map, release, abaqusMaterialKey(i) + QStringLiteral(":MechanicalProperties"));
        }
    }
    map.pop(1);
    return true;
}

bool ExportAbaqusCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("FileName"), fileName);
    map.push(QStringLiteral("SolverData"));
    map.put(QStringLiteral("SolverType"), solverType);
    map.put(QStringLiteral("Accuracy"), accuracy);
    // The same release limit as in readParameters(), so the key is written only where it is also
    // read.
    if (getRelease() >= Release2014)
        map.put(QStringLiteral("AbaqusVersion"), abaqusVersion);
    map.put(QStringLiteral("Displacement"), displacement);
    map.put(QStringLiteral("IsPeriodic"), periodic);
    for (std::size_t i = 0; i < 6; ++i)
        map.put(QStringLiteral("LoadCaseEnabled") + QLatin1String(kAbaqusLoadCases[i]), loadCases[i]);
    map.pop(1);
    map.push(QStringLiteral("ConstituentMaterials"));
    for (int i = 0; i < 16; ++i) {
        ConstituentMaterial& material = materials[std::size_t(i)];
        material.write(map, abaqusMaterialKey(i));
        // Counterpart of the special case in readParameters(): materials of this type get no
        // "MechanicalProperties" block.
        if (material.materialType != 3)
            mechanical[i].write(map, abaqusMaterialKey(i) + QStringLiteral(":MechanicalProperties"));
    }
    map.pop(1);
    return true;
}

bool ExportAbaqusCmd::checkParameters()
{
    if (fileName.isEmpty()) {
        m_errorMessage = QStringLiteral("No file name given.");
        return false;
    }
    return true;
}

bool ExportAbaqusCmd::checkPreconditions()
{
    const VG* grid = TS::instance().getVG();
    if (!grid) {
        m_errorMessage = QStringLiteral("No geometry to export.");
        return false;
    }
    for (int i = 0; i < 16; ++i) {
        // IDs without voxels are skipped, so an unused material may stay undefined or anisotropic
        // without blocking the export.
        if (grid->voxelCount(i) == 0)
            continue;
        const MaterialLaw law = currentLaw(mechanical[i]);
        // The kind of law is checked before its state, so an anisotropic law is reported as such
        // even if it is also undefined.
        if (law.type() != MaterialLawType::Isotropic) {
            m_errorMessage = QStringLiteral("At the moment Abaqus started from Tessaro works only for isotropic materials.");
            return false;
        }
        if (law.state() == PropertyState::NotDefined) {
            m_errorMessage = QStringLiteral("The mechanical properties of material '") +
                             materials[std::size_t(i)].solidName + QStringLiteral("' are not defined.");
            return false;
        }
    }
    // The last step is the material database update, limited to the mechanical properties. Its
    // result decides the whole check, and it receives m_errorMessage for the reason of a failure.
    PhysicsSelection physics;
    physics.mechanics = true;
    SettingsMap& global = SettingsStore::instance().current;
    // Has to stay alive until the update has returned, as it governs the section of the global
    // settings during that call.
    const MaterialsSectionScope scope(global);
    QString chosen;
    return updateConstituentMaterialsFromDataBase(global, materials, chosen, m_errorMessage, physics, false);
}

// Hands the chosen materials to the rest of the program: first to the global settings, then to the
// core.
bool ExportAbaqusCmd::adjustParameters()
{
    {
        SettingsMap& global = SettingsStore::instance().current;
        const MaterialsSectionScope scope(global);
        PhysicsSelection physics = PhysicsSelection::all();
        // Mechanics is left out of what goes to the global settings; the laws used by this export
        // stay in the command's own mechanical array.
        physics.mechanics = false;
        writeConstituentMaterials(global, materials, MaterialIdSet().set(), physics);
    }
    // Placed after the inner block, so the section scope on the global settings has already ended
    // when the core receives the materials.
    TS::instance().setConstituentMaterials(materials);
    return true;
}

bool ExportAbaqusCmd::run()
{
    TS& core = TS::instance();
    // All settings are made on this object before writeStructure() is called.
    VolumeFileAbaqus deck(fileName);
    deck.setPeriodic(periodic);
    deck.setAbaqusVersion(abaqusVersion);
    deck.setAccuracy(accuracy);
    deck.setDisplacement(displacement);
    deck.setSolverType(solverType);
    for (int c = 0; c < 6; ++c)
        deck.setLoadCaseEnabled(c, loadCases[std::size_t(c)]);
    // Taken from the core at the time of the run, not stored with the command's parameters.
    deck.setMeshVoxelLength(core.getVoxelLength());
    // Laws and names are passed as two separate arrays, which fit together only through the shared
    // material ID.
    deck.setMaterialLaws(mechanical);
    deck.setMaterialNames(materials);
    // A failed write is reported rather than ended as success.
    if (!deck.writeStructure(*core.getVG(), 1.0)) {
        m_errorMessage =
            QStringLiteral("Could not write file '") + QFileInfo(fileName).absoluteFilePath() + QStringLiteral("'.");
        return false;
    }
    return true;
}

}  // namespace tessaro
