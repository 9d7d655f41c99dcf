/*
 * Turns a settings block into thresholds, material IDs and materials, sorts the voxels of the
 * current image into a grid by them and hands that grid to the core. readParameters fills the
 * fields by release, and checkParameters holds their counts against the mode. run relies on both:
 * it takes thresholds by index, and for Otsu and k-means it reads the length of the list as the
 * number wanted before it overwrites the values. The image has to stay in the store until
 * everything derived from it has been installed.
 */
#include "modules/imageprocessing/commands/ImageThresholdingCmd.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "modules/imageprocessing/AutomaticThresholds.h"
#include "modules/imageprocessing/GrayValueImage.h"
#include "modules/imageprocessing/LocalThresholds.h"
#include "modules/imageprocessing/ThresholdClasses.h"
#include "modules/imageprocessing/ThresholdMode.h"
#include "structure/fields/VolumeField.h"
#include "structure/materials/ConstituentMaterials.h"

#include <algorithm>

namespace tessaro {

namespace {

// Pads the index to at least two digits: 0 gives "Material00" and 12 gives "Material12". Reading
// and writing share this key, so a change here affects both.
QString materialKey(int index)
{
    return QStringLiteral("Material") + QStringLiteral("%1").arg(index, 2, 10, QLatin1Char('0'));
}

ConstituentMaterial readMaterial(SettingsMap& map, int release, int index)
{
    ConstituentMaterial material;
    material.read(map, release, materialKey(index));
    return material;
}

// The log shows whole numbers cut towards zero, so 127.8 appears as 127; the thresholds themselves
// keep their fractions.
void logThresholds(const char* title, const std::vector<double>& values)
{
    logMessage("%s", title);
    for (std::size_t i = 0; i < values.size(); ++i)
        logMessage("th[%d] = %d\n", int(i), int(values[i]));
}

// Each voxel has its own element, x fastest, so the threads never write to the same place. With nx
// = 4 and ny = 3, voxel (1, 2, 1) goes to (1 * 3 + 2) * 4 + 1 = 21. The index is widened to 64
// bits before the first multiplication, as the voxel count of a large image can exceed an int.
void copyGrayValuesToField(VolumeField& field)
{
    const int nx = int(field.nx), ny = int(field.ny), nz = int(field.nz);
    float* values = field.values.get();
    // The field has the image's extents, so no index needs clamping.
#pragma omp parallel for schedule(static)
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                values[(std::int64_t(z) * ny + y) * nx + x] = float(GrayValueImage::value(x, y, z));
}

// The grey value of every voxel of the current image, as a centred field.
std::unique_ptr<VolumeField> grayValueField()
{
    const int nx = GrayValueImage::nx(), ny = GrayValueImage::ny(), nz = GrayValueImage::nz();
    auto field = std::make_unique<VolumeField>(nx, ny, nz, VolumeField::CENTERED);
    field->setName(QStringLiteral("Gray Values"));
    field->setUnit(QStringLiteral("gray bit value"));
    field->setBoundaryConditions({VolumeField::PERIODIC, VolumeField::PERIODIC, VolumeField::PERIODIC});
    field->setMainDirection(0);
    copyGrayValuesToField(*field);
    // Has to follow the copy, so that the range is taken from the grey values.
    field->updateRange();
    return field;
}

}  // namespace

// Stores the message and returns false, so that a check or the run can refuse in one return
// statement.
bool ImageThresholdingCmd::fail(const QString& message)
{
    m_errorMessage = message;
    return false;
}

// Handles three layouts: before Release2015, from there up to Release2017, and from Release2017
// on. All fields are reset first, because the lists are filled by appending and a second read
// would otherwise add to the first, and because no layout sets every field.
bool ImageThresholdingCmd::readParameters(SettingsMap& map)
{
    const int release = getRelease();
    materials.clear();
    materialIDs.clear();
    thresholds.clear();
    singleThreshold = false;
    loadVolumeField = false;
    mode = FixedThreshold;
    // These three values stand unless the block is a single-threshold Phansalkar one, the one case
    // that reads them from the map.
    phansalkarK = 0.25;
    phansalkarR = 0.5;
    radius = 1;

    if (release < Release2015) {
        thresholds = map.getDoubleVector(QStringLiteral("ThresholdValue"));
        materialIDs = map.getIntVector(QStringLiteral("ThresholdColor"));
        // This layout reads no materials, so they are made up by position and not by ID: the IDs
        // {0, 3, 5} give a pore and two solids, and {3, 0} would make ID 3 the pore. The mode
        // stays at fixed thresholds.
        for (std::size_t i = 0; i < materialIDs.size(); ++i) {
            ConstituentMaterial material;
            if (i == 0)
                material.setPore();
            else
                material.setManualSolid();
            materials.push_back(material);
        }
        return true;
    }
    // Any other text selects multiple thresholds.
    singleThreshold = map.getString(QStringLiteral("ThresholdMethod")) == QLatin1String("SingleThreshold");
    if (release >= Release2017)
        loadVolumeField = map.getBool(QStringLiteral("LoadVolumeField"));

    if (singleThreshold) {
        mode = thresholdModeFromName(map.getString(QStringLiteral("ThresholdMode")));
        // Otsu and k-means leave the list empty here; the run puts its one computed value in.
        if (mode == FixedThreshold || mode == Hysteresis)
            thresholds = map.getDoubleVector(QStringLiteral("ThresholdValue"));
        if (mode == Phansalkar) {
            // Read as a floating-point number and cut to a whole one, so 2.9 becomes 2.
            radius = std::int32_t(map.getDouble(QStringLiteral("Radius")));
            phansalkarK = map.getDouble(QStringLiteral("PhansalkarK"));
            phansalkarR = map.getDouble(QStringLiteral("PhansalkarR"));
        }
        // Two classes whatever the mode: hysteresis has two thresholds but still takes two
        // materials, not three.
        materials.push_back(readMaterial(map, release, 0));
        materials.push_back(readMaterial(map, release, 1));
        materialIDs = {0, 1};
        return true;
    }
    if (release >= Release2017) {
        mode = thresholdModeFromName(map.getString(QStringLiteral("ThresholdMode")));
        // A computed mode stores only how many thresholds it wants. Zeros hold their places until
        // the run: a "NumberOfThresholds" of 3 gives {0, 0, 0}.
        if (mode == FixedThreshold)
            thresholds = map.getDoubleVector(QStringLiteral("ThresholdValue"));
        else
            thresholds.assign(map.getUInt(QStringLiteral("NumberOfThresholds")), 0.0);
    } else {
        thresholds = map.getDoubleVector(QStringLiteral("ThresholdValue"));
    }
    // There is one class more than there are thresholds, hence the <=: {80, 160} reads Material00
    // to Material02 and gives them the IDs 0, 1 and 2.
    for (int i = 0; i <= int(thresholds.size()); ++i) {
        materials.push_back(readMaterial(map, release, i));
        materialIDs.push_back(i);
    }
    return true;
}

// Writes the keys that readParameters expects from Release2017 on, whichever release the fields
// were read from.
bool ImageThresholdingCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("LoadVolumeField"), loadVolumeField);
    map.put(QStringLiteral("ThresholdMethod"),
            singleThreshold ? QStringLiteral("SingleThreshold") : QStringLiteral("MultipleThresholds"));
    // An unrecognised mode has no name of its own; it runs as fixed thresholds.
    const int writtenMode = mode >= 0 && mode <= NoThresholdMode ? mode : FixedThreshold;
    map.put(QStringLiteral("ThresholdMode"), thresholdModeName(writtenMode));
    // Skips an index that has no material, so a command with too few materials can still be
    // written without reading past the list.
    auto writeMaterial = [&](int i) {
        if (std::size_t(i) < materials.size())
            materials[std::size_t(i)].write(map, materialKey(i));
    };
    if (singleThreshold) {
        if (writtenMode == FixedThreshold || writtenMode == Hysteresis)
            map.put(QStringLiteral("ThresholdValue"), thresholds);
        if (writtenMode == Phansalkar) {
            map.put(QStringLiteral("Radius"), radius);
            map.put(QStringLiteral("PhansalkarK"), phansalkarK);
            map.put(QStringLiteral("PhansalkarR"), phansalkarR);
        }
        writeMaterial(0);
        writeMaterial(1);
        return true;
    }
    // Computed thresholds are not written, even after a run has filled them in; their count is
    // enough for a later run to search again.
    if (writtenMode == FixedThreshold)
        map.put(QStringLiteral("ThresholdValue"), thresholds);
    else
        map.put(QStringLiteral("NumberOfThresholds"), static_cast<unsigned int>(thresholds.size()));
    for (int i = 0; i <= int(thresholds.size()); ++i)
        writeMaterial(i);
    return true;
}

bool ImageThresholdingCmd::checkParameters()
{
    const int n = int(thresholds.size());
    if (singleThreshold) {
        // The run takes elements 0 and 1 as the two bounds, so a shorter list must not get that
        // far.
        if (mode == Hysteresis && n != 2)
            return fail(QStringLiteral("The hysteresis threshold method needs exactly two Thresholds, but ") +
                        QString::number(n) + QStringLiteral(" thresholds are given."));
    } else {
        // Four thresholds mean five classes. The limit is for Otsu alone; k-means has none here.
        if (mode == OTSU && n > 4)
            return fail(QStringLiteral(
                "For multi-material thresholdung with 'OTSU' only less than or equal 4 thresholds are allowed."));
        // Compares neighbours, and equal ones pass: {80, 80, 160} is accepted, {160, 80} is not.
        // The zeros that stand in for computed thresholds pass too.
        for (int i = 0; i + 1 < n; ++i)
            if (thresholds[std::size_t(i)] > thresholds[std::size_t(i) + 1])
                return fail(QStringLiteral(
                    "The thresholds values must increase monoton from top to botton (th1<=th2<=..)."));
        // They would run on the zero thresholds of "NumberOfThresholds" or on
        // Phansalkar values that multiple-threshold blocks do not carry.
        if (mode == Hysteresis || mode == Phansalkar)
            return fail(QStringLiteral("The threshold mode '") + thresholdModeName(mode) +
                        QStringLiteral("' needs the single-threshold method."));
    }
    // Hysteresis and Phansalkar make IDs 0 and 1 themselves.
    const bool classified = !(singleThreshold && (mode == Hysteresis || mode == Phansalkar));
    // Single Otsu and k-means may have an empty list now but end with one threshold, thus two
    // classes. Otherwise the list decides: {80, 160} needs three IDs, so a single-threshold block
    // with two fixed values is refused, as it has only the IDs 0 and 1. Surplus IDs are accepted.
    const int classes = singleThreshold && (mode == OTSU || mode == KMeans) ? 2 : n + 1;
    if (classified && int(materialIDs.size()) < classes)
        return fail(QStringLiteral("The thresholds define %1 gray-value classes, but only %2 material IDs are given.")
                        .arg(classes)
                        .arg(materialIDs.size()));
    return true;
}

// Every state is accepted; the run itself refuses when no image is loaded.
bool ImageThresholdingCmd::checkPreconditions()
{
    return true;
}

// Works in three stages: compute the thresholds if the mode asks for it, build the grid, install
// the results. Every return of false lies before the first write to the settings or the core, and
// a new failure case should keep to that.
bool ImageThresholdingCmd::run()
{
    if (!GrayValueImage::hasCurrent())
        return fail(QStringLiteral("No gray-value image is loaded."));
    const QString histogramCancelled = QStringLiteral("Calculating the histogram was cancelled.");
    if (mode == OTSU) {
        if (!GrayValueImage::computeHistogram(false))
            return fail(histogramCancelled);
        if (singleThreshold) {
            const unsigned int t = GrayValueImage::otsuThreshold();
            thresholds = {double(t)};
            logMessage("used OTSU value %d\n", int(t));
        } else {
            // The old values do not matter, only their number: three placeholders ask for four
            // classes.
            thresholds = multiOtsuThresholds(int(thresholds.size()) + 1);
            // The search returns nothing but a list, so a cancel shows only in the progress state.
            // It has to be asked before the values are logged or used.
            if (isProgressCancelled())
                return fail(QStringLiteral("OTSU threshold search was cancelled."));
            logThresholds("used Multi OTSU values:\n", thresholds);
        }
    } else if (mode == KMeans) {
        if (!GrayValueImage::computeHistogram(false))
            return fail(histogramCancelled);
        if (singleThreshold) {
            // Cut to a whole number, so 127.6 is used as 127; the multiple-threshold branch keeps
            // the values as they come.
            const int t = int(kMeansThresholds(2).thresholds.front());
            thresholds = {double(t)};
            logMessage("used KMeans value %d\n", t);
        } else {
            thresholds = kMeansThresholds(int(thresholds.size()) + 1).thresholds;
            logThresholds("used Multi KMeans values:\n", thresholds);
        }
    }
    // Gives up the undo image before the grid is built. A failure after this point keeps the
    // current image, but there is no earlier one to go back to.
    GrayValueImage::releasePrevious();

    std::unique_ptr<VG> grid;
    if (mode == Phansalkar) {
        // The last argument, true, asks for a grid in params.result, which is taken over below;
        // the image filter commands pass false.
        PhansalkarParameters params(radius, phansalkarK, phansalkarR, true);
        if (!phansalkarThreshold(params, m_errorMessage))
            return false;
        grid = std::move(params.result);
    } else if (mode == Hysteresis) {
        // The bounds are cut to whole numbers, 80.9 to 80. With at(), a list that is too short
        // throws instead of being read past its end.
        HysteresisParameters params(std::int32_t(thresholds.at(0)), std::int32_t(thresholds.at(1)), true);
        if (!hysteresisThreshold(params, m_errorMessage))
            return false;
        grid = std::move(params.result);
    } else {
        // Fixed, Otsu and k-means thresholds all end here, as does a mode that was not recognised.
        ThresholdClasses classes{thresholds, materialIDs};
        bool cancelled = false;
        grid = classes.classify(cancelled);
        if (cancelled)
            return fail(QStringLiteral("Thresholding was cancelled."));
    }
    // Must come before the grid is moved into the core, after which it can no longer be used here.
    grid->gatherStatistics();

    ConstituentMaterials constituents;
    // The two lists run in parallel: materials[i] belongs to materialIDs[i].
    constituents.setMaterials(materials, materialIDs);
    constituents.writeToSettings();

    TS& core = TS::instance();
    core.setStructureFile(QStringLiteral("Ingrevo"), GrayValueImage::sourceName());
    core.setVG(std::move(grid), GrayValueImage::voxelLength());
    if (loadVolumeField)
        core.setVolumeField(grayValueField(), 0);
    // Comes last, because the source name, the voxel length and the grey-value field are all read
    // from this image. Another run needs a newly loaded one.
    GrayValueImage::releaseCurrent();
    return true;
}

}  // namespace tessaro
