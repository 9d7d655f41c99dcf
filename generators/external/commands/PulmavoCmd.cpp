/*
 * Turns a console generator's output into the current voxel structure. run() enters the result
 * folder, writes the deck, starts the script on it and passes the resulting .tad name to
 * importObjects(). The file names are relative, so these steps work only while the folder guard in
 * run() is alive. importObjects() fills a local grid and gives it away after the last object was
 * read, so a failure part way leaves the installed structure alone. Each failing step returns
 * false and leaves its reason in m_errorMessage.
 */
#include "generators/external/commands/PulmavoCmd.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/NumberOfThreads.h"
#include "generators/external/commands/GeneratorFolderGuard.h"
#include "solverrun/process/ScriptManager.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/materials/ConstituentMaterials.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"
#include "structure/tadfile/TadFile.h"
#include "structure/voxelizer/Voxelizer.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// Adds half a voxel before the cast, which truncates toward zero. A length of 1e-4 m at 1e-6 m may
// divide to 99.9999999; the bare cast would give 99, the rounded one gives 100.
std::int32_t roundedCount(double length, double h)
{
    const double n = length / h;
    return static_cast<std::int32_t>(n >= 0.0 ? n + 0.5 : n - 0.5);
}

} // namespace

// Values are taken over without a range check and the result is true in every case. A voxel length
// of zero is first noticed in importObjects(), after the generator has run.
bool PulmavoCmd::readParameters(SettingsMap& map)
{
    setResultFileName(map.getString(QStringLiteral("FileName")));
    thresholdValue = map.getDouble(QStringLiteral("ThresholdValue"));
    accuracy = map.getInt(QStringLiteral("Accuracy"));
    minimum = map.getDouble(QStringLiteral("Minimum"));
    exclusion = map.getDouble(QStringLiteral("Exclusion"));
    diameterExponent = map.getDouble(QStringLiteral("DiameterExponent"));
    childLength = map.getDouble(QStringLiteral("ChildLength"));
    rightLength = map.getDouble(QStringLiteral("RightLength"));
    leftLength = map.getDouble(QStringLiteral("LeftLength"));
    voxelLength = map.getDouble(QStringLiteral("VoxelLength"));
    return true;
}

// OutputFileName is derived from the result name and is not read back by readParameters(), so
// changing it in a stored map has no effect on a later run.
bool PulmavoCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("FileName"), getResultFileName());
    map.put(QStringLiteral("OutputFileName"), getResultName() + QStringLiteral(".tad"));
    map.put(QStringLiteral("ThresholdValue"), thresholdValue);
    map.put(QStringLiteral("Accuracy"), accuracy);
    map.put(QStringLiteral("Minimum"), minimum);
    map.put(QStringLiteral("Exclusion"), exclusion);
    map.put(QStringLiteral("DiameterExponent"), diameterExponent);
    map.put(QStringLiteral("ChildLength"), childLength);
    map.put(QStringLiteral("RightLength"), rightLength);
    map.put(QStringLiteral("LeftLength"), leftLength);
    map.put(QStringLiteral("VoxelLength"), voxelLength);
    return true;
}

// Repeats the parameter keys of writeParameters() without FileName, so a new growth parameter has
// to be added here as well as in the read and write methods. The caller may pass no error pointer
// and rely on the return value alone.
bool PulmavoCmd::writeDeck(const QString& name, QString* error)
{
    SettingsMap deck;
    deck.quoteValues = false;
    deck.put(QStringLiteral("OutputFileName"), name + QStringLiteral(".tad"));
    deck.put(QStringLiteral("ThresholdValue"), thresholdValue);
    deck.put(QStringLiteral("Accuracy"), accuracy);
    deck.put(QStringLiteral("Minimum"), minimum);
    deck.put(QStringLiteral("Exclusion"), exclusion);
    deck.put(QStringLiteral("DiameterExponent"), diameterExponent);
    deck.put(QStringLiteral("ChildLength"), childLength);
    deck.put(QStringLiteral("RightLength"), rightLength);
    deck.put(QStringLiteral("LeftLength"), leftLength);
    deck.put(QStringLiteral("VoxelLength"), voxelLength);
    const bool ok = deck.writeFile(name + QStringLiteral(".pde"), false, false);
    if (!ok && error)
        *error = deck.errorText();
    return ok;
}

bool PulmavoCmd::run()
{
    SettingsMap resultMap;
    const QString rn = getResultName();
    // Must come before the first file access below, since the deck and the .tad file are named
    // without a folder.
    GeneratorFolderGuard folder(getResultFolder());
    const QString info = QStringLiteral("File information:\n - the *.tad file contains the analytic geometry data");

    logDebug("Creating pde file\n");
    // A deck left from an earlier run in this folder would otherwise be run
    // and its airways reported as this run's.
    if (!writeDeck(rn, &m_errorMessage))
        return false;

    logDebug("Calling PulmavoCmd\n");
    ScriptManager script(QStringList{QStringLiteral("local"), QStringLiteral("bronvia"), rn + QStringLiteral(".pde"),
                                     QStringLiteral("1")});
    if (!script.run()) {
        m_errorMessage = script.getErrorMessage();
        return false;
    }
    // importObjects() has already filled m_errorMessage when it returns false. The materials below
    // are set after it, so a failed import does not touch them.
    if (!importObjects(rn + QStringLiteral(".tad")))
        return false;

    resultMap.put(QStringLiteral("VoxelLength"), voxelLength);
    // ID 0 is the tissue around the airways; objects without a material key
    // carry ID 1, the air.
    ConstituentMaterial solid;
    solid.makeSolid(QStringLiteral("Manual"));
    ConstituentMaterial air;
    air.makeFluid(QStringLiteral("Air"));
    setConstituentMaterial(0, solid);
    setConstituentMaterial(1, air);
    return writeResultFile(resultMap, info);
}

bool PulmavoCmd::importObjects(const QString& tadName)
{
    TadFile file(tadName);
    if (!file.open(1, getRelease())) {
        m_errorMessage = QStringLiteral("Could not open .tad file ") + tadName;
        return false;
    }
    const int count = file.numberOfObjects();
    ProgressData& progress = ProgressData::instance();
    progress.push(QStringLiteral("Import .tad file"), count);

    std::unique_ptr<Domain> domain = file.domain();
    if (!domain)
        domain = std::make_unique<Domain>();
    // Mode 1 means the file gives lengths, and the counts follow from its own voxel length. These
    // three counts serve the log line; the grid below uses the counts the domain reports after
    // setVoxelLength(). A side of 1e-3 m at 1e-5 m, for instance, is 100 voxels.
    const bool byLength = domain->DomainMode == 1;
    const double fileH = domain->voxelLength();
    const Vec3<double> lengths = domain->lengths();
    const std::int32_t nx = byLength ? roundedCount(lengths.x, fileH) : domain->getNX();
    const std::int32_t ny = byLength ? roundedCount(lengths.y, fileH) : domain->getNY();
    const std::int32_t nz = byLength ? roundedCount(lengths.z, fileH) : domain->getNZ();
    logDebug("World: n=(%d,%d,%d), vl=%lf\n", nx, ny, nz, voxelLength);
    // A domain given by its lengths gets the counts of the command's voxel
    // length; one given by its counts keeps them.
    domain->setVoxelLength(voxelLength);
    // Zero growth parameters or voxel lengths leave a world without voxels.
    if (!(voxelLength > 0.0) || domain->getNX() < 1 || domain->getNY() < 1 || domain->getNZ() < 1) {
        // The negated comparison in the condition also catches a voxel length that is not a
        // number. This early return has to close the file and end the progress step itself.
        m_errorMessage = QStringLiteral("The .tad file %1 gives no voxels: n=(%2,%3,%4) at the voxel length %5 m.")
                             .arg(tadName)
                             .arg(domain->getNX())
                             .arg(domain->getNY())
                             .arg(domain->getNZ())
                             .arg(voxelLength, 0, 'g', 6);
        file.close();
        progress.finish();
        progress.pop();
        return false;
    }

    bool ok = true;
    auto grid = std::make_unique<VG>();
    // Allocating a large grid can throw. Catching it here lets the clean-up after the loop run for
    // errors, cancelling and success alike.
    try {
        grid->resize(domain->getNX(), domain->getNY(), domain->getNZ());
        Voxelizer voxelizer(grid.get(), nullptr, domain.get(),
                            std::clamp(getNumberOfThreads(), 1, Voxelizer::maxThreads));
        for (int i = 0; i < count && ok; ++i) {
            progress.setValue(i);
            // A negative ID marks a block that could not be loaded. It is turned into a null
            // object, so both read failures share one error path, and the ID is known to be
            // non-negative before the cast to unsigned char.
            const int id = file.loadObjectBlock(i);
            std::unique_ptr<BaseTAD> object = id < 0 ? nullptr : file.readObject(i);
            if (!object) {
                m_errorMessage = QStringLiteral("Could not read .tad file:\n") + file.getErrorMessage();
                ok = false;
                break;
            }
            const int materialID = id;
            voxelizer.addToVG(object.get(), static_cast<unsigned char>(materialID), i);
            if (progress.isCancelled()) {
                m_errorMessage = QStringLiteral("Cancelled.");
                ok = false;
            }
        }
    } catch (const std::exception& e) {
        m_errorMessage = QString::fromUtf8(e.what());
        ok = false;
    }
    file.close();
    progress.finish();
    progress.pop();
    if (!ok)
        return false;
    // The statistics are gathered before the move, because the local pointer is null afterwards.
    grid->gatherStatistics();
    TS::instance().setVG(std::move(grid), voxelLength);
    return true;
}

} // namespace tessaro
