/*
 * Imports one volume file: the parameters come from a settings map, are checked, and run reads the
 * voxels and moves them into the core. Neither the core nor the current settings change before the
 * reader has delivered a grid, so a failed read leaves the old structure in place. Grey values are
 * cut by the thresholds, t32 labels are mapped by ranges, and other ID files are read without
 * either. Materials follow last, from the file or the user's answer for tst, otherwise from the
 * parameters.
 */
#include "modules/import/commands/IngrevoCmd.h"

#include "app/core/TS.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "modules/import/commands/ImportParameters.h"
#include "modules/import/commands/VolumeReaderSetup.h"
#include "modules/materialdb/ConstituentMaterialsDataBase.h"
#include "modules/materialdb/DataBaseQueries.h"
#include "modules/materialdb/PhysicsSelection.h"
#include "structure/files/VolumeFile.h"
#include "structure/files/VolumeFileT32.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <QFileInfo>

namespace tessaro {

namespace {

const char* const kAxes[3] = {"X", "Y", "Z"};

// axisKey("CutStart", 1) gives "CutStartY".
QString axisKey(const char* what, int axis)
{
    return QLatin1String(what) + QLatin1String(kAxes[axis]);
}

}  // namespace

// Returns false so that a caller can store the text and leave in one statement.
bool IngrevoCmd::fail(const QString& message)
{
    m_errorMessage = message;
    return false;
}

bool IngrevoCmd::readParameters(SettingsMap& map)
{
    // Clearing matters for the thresholds above all: with "NONE" nothing is assigned below, and
    // the values of an earlier read would stay.
    materials.clear();
    materialIDs.clear();
    thresholds.clear();
    fileName = map.getString(QStringLiteral("FileName"));
    for (int a = 0; a < 3; ++a) {
        dimension[a] = map.getUInt(axisKey("Dimension", a));
        cutStart[a] = map.getUInt(axisKey("CutStart", a));
        cutLength[a] = map.getUInt(axisKey("CutLength", a));
    }
    headerSize = map.getUInt(QStringLiteral("HeaderSize"));
    if (map.getString(QStringLiteral("ThresholdValue")) != QLatin1String("NONE"))
        thresholds = map.getUIntVector(QStringLiteral("ThresholdValue"));
    // Must follow the thresholds, whose count tells how many material blocks are read.
    importparams::readMaterials(map, getRelease(), thresholds.size(), materials, materialIDs);
    importparams::readVoxelLength(map, voxelLengthGiven, voxelLength);
    isRawFile = map.getBool(QStringLiteral("IsRawFile"));
    return true;
}

bool IngrevoCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("FileName"), fileName);
    for (int a = 0; a < 3; ++a) {
        map.put(axisKey("Dimension", a), dimension[a]);
        map.put(axisKey("CutStart", a), cutStart[a]);
        map.put(axisKey("CutLength", a), cutLength[a]);
    }
    map.put(QStringLiteral("HeaderSize"), headerSize);
    map.put(QStringLiteral("ThresholdValue"), thresholds);
    importparams::writeMaterials(map, thresholds.size(), materials);
    importparams::writeVoxelLength(map, voxelLengthGiven, voxelLength);
    map.put(QStringLiteral("IsRawFile"), int(isRawFile));
    return true;
}

bool IngrevoCmd::checkPreconditions()
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return fail(QStringLiteral("File does not exist."));
    if (!info.isReadable())
        return fail(QStringLiteral("No permission to read the file '") + fileName + QStringLiteral("'."));
    // This reader only answers whether the type is known and whether it holds IDs; run makes its
    // own.
    const auto reader = VolumeFile::create(fileName);
    if (!reader)
        return fail(QStringLiteral("Unsupported file type."));
    // Without a bound, grey values cannot be turned into IDs, so only ID files may come without
    // thresholds.
    if (thresholds.empty() && !reader->hasMaterialIDs())
        return fail(QStringLiteral("This file type needs a threshold given"));
    return true;
}

bool IngrevoCmd::checkParameters()
{
    if (!importparams::thresholdsAscending(thresholds, m_errorMessage))
        return false;
    // IDs above 15 do not fit the 4-bit structure grid.
    if (thresholds.size() > 15)
        return fail(QStringLiteral("At most 15 thresholds are allowed, but %1 are given.").arg(thresholds.size()));
    // Three thresholds need four IDs, one for each interval. Without thresholds the sizes are not
    // compared.
    if (!thresholds.empty() && materialIDs.size() != thresholds.size() + 1)
        return fail(QStringLiteral("Number of thresholds and materials mismatch."));
    // The cut is held against the dimensions given in the parameters; the file itself is not
    // opened here.
    for (int a = 0; a < 3; ++a) {
        if (!importparams::cutInside(cutStart[a], cutLength[a], dimension[a],
                                     QStringLiteral("Cutting length out of range."), m_errorMessage))
            return false;
        // An empty cut would read nothing and install an empty grid.
        if (cutLength[a] == 0)
            return fail(QStringLiteral("Cutting length out of range."));
    }
    // Written as a negation so that NaN fails as well. With "FILE" the value is provisional and is
    // not tested.
    if (voxelLengthGiven && !(voxelLength > 0.0))
        return fail(QStringLiteral("The voxel length must be larger than zero."));
    return true;
}

bool IngrevoCmd::run()
{
    // Lower case lets "T32" and "TST" match the comparisons below.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    const auto reader = importparams::makeReader(fileName, isRawFile);
    if (!reader)
        return fail(QStringLiteral("Unsupported file type."));
    importparams::setExtentsAndCut(*reader, dimension, cutStart, cutLength, true);
    // Set where the thresholds and IDs go into the reading. Only then are the command's own
    // materials recorded after the import.
    bool classified = false;
    if (!reader->hasMaterialIDs()) {
        importparams::setHeaderSize(*reader, headerSize);
        // The catch-all bound gives the values above the last threshold the
        // last ID under the readers' first-threshold-not-below rule; the
        // command's own list stays as read.
        std::vector<std::uint32_t> bounds = thresholds;
        // Thresholds 100 and 200 with the IDs 0, 1 and 2 become the bounds 100, 200 and
        // 4294967295, so a grey value of 250 gets ID 2 and there are as many bounds as IDs.
        bounds.push_back(importparams::kCatchAllThreshold);
        importparams::setThresholds(*reader, bounds, materialIDs);
        classified = true;
    } else if (!isRawFile && suffix == QLatin1String("t32")) {
        // The label ranges take the thresholds as read, without the catch-all bound.
        if (auto* t32 = dynamic_cast<VolumeFileT32*>(reader.get()))
            t32->setLabelRanges(thresholds, materialIDs);
        classified = true;
    }

    std::unique_ptr<VG> grid = reader->readVG();
    if (!grid)
        return fail(QStringLiteral("Unable to read file."));
    const bool tst = !isRawFile && suffix == QLatin1String("tst");
    // Only a tst file supplies its own length here. For the other types "FILE" keeps the core's
    // length that readParameters fetched.
    if (tst && !voxelLengthGiven)
        voxelLength = reader->voxelLength();

    // The old structure is replaced from here on, and no later step makes run return false.
    TS& core = TS::instance();
    core.setStructureFile(QStringLiteral("Ingrevo"), fileName);
    core.setVG(std::move(grid), voxelLength);
    importparams::recordVoxelLength(voxelLength);

    // Tested first, so a tst import does not record the materials from the parameters.
    if (tst)
        installTstMaterials(*reader);
    else if (classified)
        importparams::recordMaterials(materials, materialIDs);
    return true;
}

void IngrevoCmd::installTstMaterials(VolumeFile& reader)
{
    MaterialTable table{};
    auto* tstReader = dynamic_cast<VolumeFileTST*>(&reader);
    if (tstReader && tstReader->hasConstituentMaterials()) {
        const VolumeFileTST::MaterialList list = tstReader->getConstituentMaterials();
        // Runs over the size of the table, so the reader's list must hold at least as many
        // entries.
        for (std::size_t i = 0; i < table.size(); ++i)
            table[i] = list[i];
    } else {
        // The grid is already installed when this question appears. Answering No only leaves the
        // materials in the settings and in the core as they were.
        const unsigned answer = messageBoxQuestion(
            nullptr, QStringLiteral("Import *.tst file"),
            QStringLiteral("The tst-file does not contain 'Material' information!\nDo you want to set ID 00 to "
                           "'Pore' and the other IDs to manual 'Solid'?\n\n(No: Keep the current Tessaro "
                           "'Constituent Materials')"),
            MsgYes | MsgNo, MsgYes);
        if (answer != MsgYes)
            return;
        table[0].setPore();
        for (std::size_t i = 1; i < table.size(); ++i)
            table[i].setManualSolid();
    }
    SettingsMap& map = SettingsStore::instance().current;
    {
        // The block limits the section to the three map calls, so the scope object is gone before
        // the core gets the table.
        MaterialsSectionScope section(map);
        // The returned set is handed to the write below, so this update has to come first.
        const MaterialIdSet written = updateMaterialsInMap(map, table);
        QString chosenFluid;
        QString warning;
        updateConstituentMaterialsFromDataBase(map, table, chosenFluid, warning, PhysicsSelection::none(), false);
        writeConstituentMaterials(map, table, written, PhysicsSelection::all());
    }
    // Comes last, after the table has been through the database update.
    TS::instance().setConstituentMaterials(table);
}

}  // namespace tessaro
