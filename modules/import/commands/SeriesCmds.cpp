/*
 * Reads a stack of images for two commands: one cuts the grey values into a structure by
 * thresholds, the other keeps them as the image for image processing. Each command builds an
 * ImageStackReader twice from the same fields, once to check the stack in checkPreconditions and
 * once to read it in run, so readParameters has to fill the fields first. Results are taken from
 * the reader only after a successful read. The file-local helpers hold the keys and the voxel
 * length test that both commands share.
 */
#include "modules/import/commands/GrayValuesSeriesCmd.h"
#include "modules/import/commands/ImportSeriesCmd.h"

#include "app/core/TS.h"
#include "core/results/Release.h"
#include "modules/imageprocessing/GrayValueImage.h"
#include "modules/import/ImageStackReader.h"
#include "modules/import/commands/ImportParameters.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG16.h"
#include "structure/grid/VG8.h"

#include <cmath>

namespace tessaro {

namespace {

// The keys both stack commands share, in their order.
struct StackKeys {
    // References to the command's own fields, so read fills the command directly. The call sites
    // bind them by position in braces; a changed member order would silently swap values, as the
    // four cut fields have the same type. The object is a temporary there and must not outlive its
    // command.
    QString& fileName;
    std::int32_t& cutStartX;
    std::int32_t& cutStartY;
    std::int32_t& cutLengthX;
    std::int32_t& cutLengthY;

    void read(SettingsMap& map)
    {
        fileName = map.getString(QStringLiteral("FileName"));
        cutStartX = map.getInt(QStringLiteral("CutStartX"));
        cutStartY = map.getInt(QStringLiteral("CutStartY"));
        cutLengthX = map.getInt(QStringLiteral("CutLengthX"));
        cutLengthY = map.getInt(QStringLiteral("CutLengthY"));
    }
    void write(SettingsMap& map) const
    {
        map.put(QStringLiteral("FileName"), fileName);
        map.put(QStringLiteral("CutStartX"), cutStartX);
        map.put(QStringLiteral("CutStartY"), cutStartY);
        map.put(QStringLiteral("CutLengthX"), cutLengthX);
        map.put(QStringLiteral("CutLengthY"), cutLengthY);
    }
};

void readStackRange(SettingsMap& map, int release, std::int32_t& first, std::int32_t& last, bool& all)
{
    first = map.getInt(QStringLiteral("FirstImage"));
    last = map.getInt(QStringLiteral("LastImage"));
    // The release is tested first, so older blocks are not asked for the key and get false.
    all = release >= Release2012R2 && map.getBool(QStringLiteral("AllFilesInDirectory"));
}

bool positiveVoxelLength(double voxelLength, QString& error)
{
    // NaN and minus infinity are not above zero either.
    if (!(voxelLength > 0.0)) {
        error = QStringLiteral("The voxel length must be larger than zero.");
        return false;
    }
    // Plus infinity passes the test above, but the structure would keep it.
    if (std::isinf(voxelLength)) {
        error = QStringLiteral("The voxel length (VoxelLength) must be a finite number, not %1.").arg(voxelLength);
        return false;
    }
    return true;
}

}  // namespace

bool ImportSeriesCmd::readParameters(SettingsMap& map)
{
    StackKeys{fileName, cutStartX, cutStartY, cutLengthX, cutLengthY}.read(map);
    // "NONE" leaves the list empty, which checkParameters refuses later.
    thresholds.clear();
    if (map.getString(QStringLiteral("ThresholdValue")) != QLatin1String("NONE"))
        thresholds = map.getUIntVector(QStringLiteral("ThresholdValue"));
    // Needs the threshold count from the lines above.
    importparams::readMaterials(map, getRelease(), thresholds.size(), materials, materialIDs);
    voxelLength = map.getDouble(QStringLiteral("VoxelLength"));
    readStackRange(map, getRelease(), firstImage, lastImage, allFilesInDirectory);
    return true;
}

bool ImportSeriesCmd::writeParameters(SettingsMap& map)
{
    StackKeys{fileName, cutStartX, cutStartY, cutLengthX, cutLengthY}.write(map);
    map.put(QStringLiteral("ThresholdValue"), thresholds);
    importparams::writeMaterials(map, thresholds.size(), materials);
    map.put(QStringLiteral("VoxelLength"), voxelLength);
    map.put(QStringLiteral("FirstImage"), firstImage);
    map.put(QStringLiteral("LastImage"), lastImage);
    // Follows the same release limit as readStackRange, which skips the key for older releases.
    if (getRelease() >= Release2012R2)
        map.put(QStringLiteral("AllFilesInDirectory"),
                allFilesInDirectory ? QStringLiteral("true") : QStringLiteral("false"));
    return true;
}

bool ImportSeriesCmd::checkPreconditions()
{
    // This reader serves the check only and is dropped on return; run builds a fresh one from the
    // same fields.
    ImageStackReader reader(ImageStackReader::StructureMode, allFilesInDirectory, fileName, firstImage, lastImage,
                            cutStartX, cutStartY, cutLengthX, cutLengthY, thresholds, materialIDs);
    return checkImageStack(reader, cutStartX, cutStartY, cutLengthX, cutLengthY, m_errorMessage);
}

bool ImportSeriesCmd::checkParameters()
{
    if (!importparams::thresholdsAscending(thresholds, m_errorMessage))
        return false;
    // An empty list counts as ascending, so it needs a test of its own.
    if (thresholds.empty()) {
        m_errorMessage = QStringLiteral("This file type needs a threshold given");
        return false;
    }
    // IDs above 15 do not fit the 4-bit structure grid.
    if (thresholds.size() > 15) {
        m_errorMessage = QStringLiteral("At most 15 thresholds are allowed, but %1 are given.").arg(thresholds.size());
        return false;
    }
    // Thresholds 80 and 160 make three intervals and need three IDs. Older blocks can fail here,
    // because their IDs come from a separate list.
    if (materialIDs.size() != thresholds.size() + 1) {
        m_errorMessage = QStringLiteral("Number of thresholds and materials mismatch");
        return false;
    }
    return positiveVoxelLength(voxelLength, m_errorMessage);
}

bool ImportSeriesCmd::run()
{
    // The thresholds go to the reader as they stand; unlike the volume import, this command
    // appends no catch-all bound.
    ImageStackReader reader(ImageStackReader::StructureMode, allFilesInDirectory, fileName, firstImage, lastImage,
                            cutStartX, cutStartY, cutLengthX, cutLengthY, thresholds, materialIDs);
    // The reader puts its reason into m_errorMessage, and the core has not been touched yet.
    if (!reader.read(m_errorMessage))
        return false;
    std::unique_ptr<VG> grid = reader.takeStructure();
    // Has to happen while the grid is still owned here, as setVG below takes it over and leaves
    // the pointer empty.
    grid->gatherStatistics();
    TS& core = TS::instance();
    core.setStructureFile(QStringLiteral("ImportSeries"), QString());
    core.setVG(std::move(grid), voxelLength);
    // Written after the grid is installed, so a failed read leaves the recorded length and
    // materials alone.
    importparams::recordVoxelLength(voxelLength);
    importparams::recordMaterials(materials, materialIDs);
    return true;
}

bool GrayValuesSeriesCmd::readParameters(SettingsMap& map)
{
    StackKeys{fileName, cutStartX, cutStartY, cutLengthX, cutLengthY}.read(map);
    voxelLength = map.getDouble(QStringLiteral("VoxelLength"));
    readStackRange(map, getRelease(), firstImage, lastImage, allFilesInDirectory);
    return true;
}

bool GrayValuesSeriesCmd::writeParameters(SettingsMap& map)
{
    StackKeys{fileName, cutStartX, cutStartY, cutLengthX, cutLengthY}.write(map);
    map.put(QStringLiteral("VoxelLength"), voxelLength);
    map.put(QStringLiteral("FirstImage"), firstImage);
    map.put(QStringLiteral("LastImage"), lastImage);
    // Written for every release, unlike in ImportSeriesCmd; on reading, the key counts only from
    // 2012 R2 on.
    map.put(QStringLiteral("AllFilesInDirectory"),
            allFilesInDirectory ? QStringLiteral("true") : QStringLiteral("false"));
    return true;
}

bool GrayValuesSeriesCmd::checkPreconditions()
{
    // The two empty lists take the places of the thresholds and IDs, since the grey values are not
    // cut here.
    ImageStackReader reader(ImageStackReader::GrayValueMode, allFilesInDirectory, fileName, firstImage, lastImage,
                            cutStartX, cutStartY, cutLengthX, cutLengthY, {}, {});
    return checkImageStack(reader, cutStartX, cutStartY, cutLengthX, cutLengthY, m_errorMessage);
}

bool GrayValuesSeriesCmd::checkParameters()
{
    // The cut and the image range go to checkImageStack in checkPreconditions, which leaves only
    // the voxel length to test.
    return positiveVoxelLength(voxelLength, m_errorMessage);
}

bool GrayValuesSeriesCmd::run()
{
    ImageStackReader reader(ImageStackReader::GrayValueMode, allFilesInDirectory, fileName, firstImage, lastImage,
                            cutStartX, cutStartY, cutLengthX, cutLengthY, {}, {});
    if (!reader.read(m_errorMessage))
        return false;
    // The depth picks both the grid that is taken and the loader that gets it. The voxel length
    // travels with the image; this method does not set the core's.
    if (reader.is16Bit())
        GrayValueImage::loadFromVG16(reader.takeGrid16(), 16, voxelLength, QString());
    else
        GrayValueImage::loadFromVG8(reader.takeGrid8(), voxelLength, QString());
    return true;
}

}  // namespace tessaro
