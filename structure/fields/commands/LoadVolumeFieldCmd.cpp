/*
 * Loads the fields of one file, or the difference of two, into the slots of the host.
 * readParameters fills the inherited load parameters with the keys that belong to the file's
 * ending, and writeParameters puts the same keys back. run empties the slots, probes the file and
 * picks a reader by its ending. Flow files and differences are collected in a list that store
 * hands to the host, while the other readers are given the host itself. Readers report through the
 * shared errorText, which finish turns into the command's message.
 */
#include "structure/fields/commands/LoadVolumeFieldCmd.h"

#include "structure/fields/LegacyFieldLoader.h"
#include "structure/fields/VolumeField.h"

#include "app/commands/CmdError.h"
#include "app/core/ProjectPath.h"
#include "core/results/Release.h"
#include "structure/files/open/OpenFile.h"

#include <QFileInfo>

#include <cstdio>

namespace tessaro {

namespace {

// Case counts: "v.VAP" matches none of the lists in this file and, without a second file, ends at
// the generic container loader in run.
bool endsWithAny(const QString& name, std::initializer_list<const char*> endings)
{
    for (const char* e : endings) {
        if (name.endsWith(QLatin1String(e), Qt::CaseSensitive))
            return true;
    }
    return false;
}

VolumeFieldHost& hostOrThrow(VolumeFieldHost* host)
{
    // The registered host is looked up at the time of use, so a command may be built before the
    // core registers itself.
    if (VolumeFieldHost* h = host ? host : currentVolumeFieldHost())
        return *h;
    throw CmdError(QStringLiteral("No application core holds the volume fields."));
}

}  // namespace

LoadVolumeFieldCmd::LoadVolumeFieldCmd(VolumeFieldHost* host) : m_host(host)
{
}

VolumeFieldHost& LoadVolumeFieldCmd::host()
{
    return hostOrThrow(m_host);
}

bool LoadVolumeFieldCmd::checkPreconditions()
{
    // Only the first file is checked here; a second one is not opened until run reads it.
    if (QFileInfo::exists(fileName))
        return true;
    m_errorMessage = QStringLiteral("File '") + fileName + QStringLiteral("' does not exist.");
    return false;
}

bool LoadVolumeFieldCmd::adjustParameters()
{
    toProjectRelativePath(fileName);
    return true;
}

// A moment file, or a ".bin" file that is not in volume-fraction mode.
static bool isMomentName(const QString& name, int volumeFractionMode)
{
    return endsWithAny(name, {".end", ".ppc", ".mom", ".mts"}) || (name.endsWith(".bin") && volumeFractionMode == 0);
}

// Moment files and ".vap" files are not listed because they take a second file in any release.
static bool takesSecondFileFromRelease2013(const QString& name)
{
    return endsWithAny(name, {".hht", ".zur", ".dat", ".tvf", ".tof"});
}

bool LoadVolumeFieldCmd::readParameters(SettingsMap& map)
{
    // Must be read first: its ending decides which of the keys below are looked at.
    fileName = map.getString(QStringLiteral("FileName"));
    if (endsWithAny(fileName, {".raw", ".vol"})) {
        headerSize = map.getInt(QStringLiteral("HeaderSize"));
        nx = static_cast<std::uint16_t>(map.getInt(QStringLiteral("NX")));
        ny = static_cast<std::uint16_t>(map.getInt(QStringLiteral("NY")));
        nz = static_cast<std::uint16_t>(map.getInt(QStringLiteral("NZ")));
        voxelLength = map.getDouble(QStringLiteral("VoxelLength"));
    }
    if (fileName.endsWith(".raw"))
        bytesPerValue = map.getInt(QStringLiteral("Bytes"));
    if (fileName.endsWith(".vol"))
        rawFlag = map.getBool(QStringLiteral("IsRawFile"));
    // FieldName0 tells the two kinds of ".bin" file apart. The mode has to be set before
    // isMomentName is asked, since that depends on it.
    if (fileName.endsWith(".bin"))
        volumeFractionMode = map.getString(QStringLiteral("FieldName0")) == "VolumeFraction" ? 1 : 0;
    // Reset because a command can be read more than once: a leftover second file would turn a
    // plain load into a difference, and leftover factors would stay in force for a file that has
    // none.
    fileName2.clear();
    pressureScale = 1.0f;
    velocityScale = 1.0f;
    if (isMomentName(fileName, volumeFractionMode)) {
        fileName2 = map.getString(QStringLiteral("FileName2"));
        for (int i = 0; i < 5; ++i) {
            fieldNames[i] = map.getString(QStringLiteral("FieldName%1").arg(i));
            units[i] = map.getString(QStringLiteral("Unit%1").arg(i));
            componentKinds[i] = map.getInt(QStringLiteral("Type%1").arg(i));
        }
        // A hand-written macro may leave the factors out; 0 would wipe every value loaded.
        pressureScale = static_cast<float>(map.getDouble(QStringLiteral("ScalePres"), 1.0));
        velocityScale = static_cast<float>(map.getDouble(QStringLiteral("ScaleVel"), 1.0));
    }
    if (fileName.endsWith(".vap"))
        fileName2 = map.getString(QStringLiteral("FileName2"));
    // For an older release the key is ignored even if present, and the load stays a plain one.
    if (getRelease() >= Release2013 && takesSecondFileFromRelease2013(fileName))
        fileName2 = map.getString(QStringLiteral("FileName2"));
    if (fileName.endsWith(".hht"))
        fieldNames[0] = map.getString(QStringLiteral("FieldName0"));
    if (getRelease() < Release2014)
        componentsToLoad = QStringList{QStringLiteral("ALL")};
    else
        componentsToLoad = map.getStringList(QStringLiteral("ComponentsToLoad"));
    return true;
}

// Follows the branches of readParameters, so a key added to one has to be added to the other. An
// exception is "ComponentsToLoad", which is written for any release but read from Release2014 on.
bool LoadVolumeFieldCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("FileName"), fileName);
    if (endsWithAny(fileName, {".raw", ".vol"})) {
        map.put(QStringLiteral("HeaderSize"), headerSize);
        map.put(QStringLiteral("NX"), int(nx));
        map.put(QStringLiteral("NY"), int(ny));
        map.put(QStringLiteral("NZ"), int(nz));
        map.put(QStringLiteral("VoxelLength"), voxelLength);
    }
    if (fileName.endsWith(".raw"))
        map.put(QStringLiteral("Bytes"), bytesPerValue);
    if (fileName.endsWith(".vol"))
        map.put(QStringLiteral("IsRawFile"), rawFlag ? 1 : 0);
    if (isMomentName(fileName, volumeFractionMode)) {
        map.put(QStringLiteral("FileName2"), fileName2);
        for (int i = 0; i < 5; ++i) {
            map.put(QStringLiteral("FieldName%1").arg(i), fieldNames[i]);
            map.put(QStringLiteral("Unit%1").arg(i), units[i]);
            map.put(QStringLiteral("Type%1").arg(i), componentKinds[i]);
        }
        map.put(QStringLiteral("ScalePres"), static_cast<double>(pressureScale));
        map.put(QStringLiteral("ScaleVel"), static_cast<double>(velocityScale));
    }
    if (fileName.endsWith(".vap"))
        map.put(QStringLiteral("FileName2"), fileName2);
    if (getRelease() >= Release2013 && takesSecondFileFromRelease2013(fileName))
        map.put(QStringLiteral("FileName2"), fileName2);
    // Without this key the file would be read back as a moment file. In the other mode the branch
    // above has written FieldName0 already.
    if (fileName.endsWith(".bin") && volumeFractionMode == 1)
        map.put(QStringLiteral("FieldName0"), QStringLiteral("VolumeFraction"));
    if (fileName.endsWith(".hht"))
        map.put(QStringLiteral("FieldName0"), fieldNames[0]);
    map.put(QStringLiteral("ComponentsToLoad"), componentsToLoad);
    return true;
}

bool LoadVolumeFieldCmd::run()
{
    // Comes first, so that a missing host throws before anything has been changed.
    VolumeFieldHost& core = host();
    errorText.clear();
    // The old fields go before the file is even opened, so a load that fails at the next step
    // still leaves the slots empty.
    core.clearVolumeFields();
    // Opened just to see whether it can be; the readers get the name and not this handle.
    if (std::FILE* probe = openFile(fileName, QStringLiteral("rb"))) {
        std::fclose(probe);
    } else {
        m_errorMessage = QStringLiteral("LoadVolumeFieldCmd: Could not open file!");
        return false;
    }
    try {
        if (endsWithAny(fileName, {".end", ".ppc", ".mom", ".vap", ".mts"}))
            return finish(loadFlowFiles());
        if (fileName.endsWith(".bin")) {
            if (volumeFractionMode == 1) {
                // This reader and the others followed by finish(true) give no result back. What
                // they report through errorText becomes the message while run still returns true.
                loadVolumeFractionBinFile(*this, core, fileName);
                return finish(true);
            }
            return finish(loadFlowFiles());
        }
        if (fileName.endsWith(".tsc")) {
            loadScalarFieldFile(*this, core, fileName);
            return finish(true);
        }
        if (fileName.endsWith(".res")) {
            loadElementResultFile(*this, core, fileName);
            return finish(true);
        }
        if (fileName.endsWith(".raw")) {
            // A ".raw" file is always read with the flag set, a ".vol" file with the one from its
            // parameters.
            loadRawFile(*this, core, fileName, true);
            return finish(true);
        }
        if (fileName.endsWith(".vol")) {
            loadRawFile(*this, core, fileName, rawFlag);
            return finish(true);
        }
        // Has to precede the ".hht" and ".tvf" branches, as those kinds can have a second file
        // too. The kinds handled above never get here: flow files subtract in loadFlowFiles, the
        // rest ignore a second file.
        if (!fileName2.isEmpty())
            return finish(loadTufDifference());
        if (fileName.endsWith(".hht")) {
            loadHhtFile(*this, core, fileName);
            return finish(true);
        }
        if (fileName.endsWith(".tvf")) {
            loadVolumeFractionTufFile(*this, core, fileName);
            return finish(true);
        }
        // Takes whatever is left, such as ".zur", ".dat" and ".tof" without a second file, and
        // endings in upper case.
        return finish(loadGenericTufFieldFile(*this, core, fileName));
    } catch (const VolumeFieldLoadError& e) {
        throw CmdError(QString::fromUtf8(e.what()));
    }
}

bool LoadVolumeFieldCmd::finish(bool result)
{
    // Text is passed on after a success as well; with no text, an earlier message stays.
    if (!errorText.isEmpty())
        m_errorMessage = errorText;
    return result;
}

bool LoadVolumeFieldCmd::loadFlowFile(const QString& file, VolumeFieldList& fields)
{
    // Decided for each file by its own name, so a ".mom" file can be compared with a ".vap" file.
    if (file.endsWith(".vap"))
        return loadTufFields(*this, host(), file, fields);
    return loadMomentFile(*this, host(), file, fields);
}

bool LoadVolumeFieldCmd::loadFlowFiles()
{
    VolumeFieldList fields;
    // The reader sets nx, ny and nz to what it found. The structure is made of them before the
    // second file is read, because that load overwrites them.
    const bool loaded = loadFlowFile(fileName, fields);
    // A failed load has no counts to make a structure of.
    if (loaded && !host().structure())
        host().createEmptyStructure(nx, ny, nz, 1e-6);
    // The fields a failed reader left in the list are stored as well, but the result is false.
    if (fileName2.isEmpty()) {
        store(fields);
        return loaded;
    }
    VolumeFieldList second;
    // The second file is read only if the first one loaded. On failure nothing is stored, and the
    // slots stay as empty as run made them.
    if (!loaded || !loadFlowFile(fileName2, second) || !subtractFieldLists(fields, second, errorText))
        return false;
    // The subtraction writes straight into the values, so the stored range still belongs to the
    // first file until it is recomputed.
    for (auto& f : fields)
        f->updateRange();
    store(fields);
    return true;
}

// Unlike loadFlowFiles, this makes no structure itself when there is none.
bool LoadVolumeFieldCmd::loadTufDifference()
{
    VolumeFieldList first;
    VolumeFieldList second;
    if (!loadTufFields(*this, host(), fileName, first) || !loadTufFields(*this, host(), fileName2, second)
        || !subtractFieldLists(first, second, errorText))
        return false;
    for (auto& f : first)
        f->updateRange();
    store(first);
    return true;
}

void LoadVolumeFieldCmd::store(VolumeFieldList& fields)
{
    // The position in the list becomes the slot, which must stay within 0..255. Ownership moves to
    // the host, and the null pointers left behind are cleared below.
    for (std::size_t i = 0; i < fields.size(); ++i)
        host().setVolumeField(std::move(fields[i]), static_cast<int>(i));
    fields.clear();
}

// Works in place and stops at the first mismatch: if field 1 differs in size, field 0 has already
// been changed. After false the first list must be dropped, as both callers do.
bool subtractFieldLists(VolumeFieldList& first, const VolumeFieldList& second, QString& errorText)
{
    if (first.size() != second.size()) {
        errorText = QStringLiteral("Field sizes in two files do not match!");
        return false;
    }
    for (std::size_t i = 0; i < first.size(); ++i) {
        VolumeField& a = *first[i];
        // Skipped before the sizes are compared, so the partner of a geometry field may have
        // another size or name.
        if (a.getName() == "Geometry")
            continue;
        const VolumeField& b = *second[i];
        if (a.count != b.count) {
            errorText = QStringLiteral("Sizes in field ") + QString::number(i) + QStringLiteral(" do not match!");
            return false;
        }
        for (std::int64_t k = 0; k < a.count; ++k)
            a.values[k] -= b.values[k];
    }
    return true;
}

}  // namespace tessaro
