/*
 * Implements two commands that read a volume file through a reader chosen by its name and raw
 * flag: one loads the grey values as the image of image processing, the other writes their
 * histogram to a result file. In both, readParameters fills the members that run() works from, and
 * writeParameters stores them under the same keys. Each run() gives the reader its extents and
 * cut, then the header size unless the file holds material IDs, and only then reads, because the
 * reader needs these settings beforehand.
 */
#include "modules/import/commands/GetGrayValueImageCmd.h"
#include "modules/import/commands/HistogramCmd.h"

#include "core/results/Release.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "modules/imageprocessing/GrayValueImage.h"
#include "modules/import/commands/ImportParameters.h"
#include "modules/import/commands/VolumeReaderSetup.h"
#include "structure/files/Histogram.h"
#include "structure/files/VolumeFile.h"
#include "structure/files/VolumeFileASCII.h"
#include "structure/files/VolumeFileVOL.h"
#include "structure/grid/VG16.h"

#include <QDir>
#include <QFileInfo>

namespace tessaro {

namespace {

const char* const kAxisNames[3] = {"X", "Y", "Z"};

// Builds the key of one axis: "CutStart" with axis 1 gives "CutStartY". The axis must be 0, 1 or
// 2, as it indexes the name table unchecked.
QString axisParameter(const char* what, int axis)
{
    return QLatin1String(what) + QLatin1String(kAxisNames[axis]);
}

}  // namespace

bool GetGrayValueImageCmd::readParameters(SettingsMap& map)
{
    fileName = map.getString(QStringLiteral("FileName"));
    for (int a = 0; a < 3; ++a) {
        dimension[a] = map.getUInt(axisParameter("Dimension", a));
        cutStart[a] = map.getUInt(axisParameter("CutStart", a));
        cutLength[a] = map.getUInt(axisParameter("CutLength", a));
    }
    headerSize = map.getUInt(QStringLiteral("HeaderSize"));
    importparams::readVoxelLength(map, voxelLengthGiven, voxelLength);
    isRawFile = map.getBool(QStringLiteral("IsRawFile"));
    // Settings of releases before 2017 are not asked for a mode; they get "Auto", which passes the
    // mode check in checkPreconditions().
    floatConversionMode = getRelease() >= Release2017 ? map.getString(QStringLiteral("FloatConversionMode"))
                                                      : QStringLiteral("Auto");
    // Reset first, so that limits from an earlier "Manual" read do not stay in the members when
    // the mode is now "Auto".
    floatMinValue = 0.0;
    floatMaxValue = 0.0;
    if (floatConversionMode == QLatin1String("Manual")) {
        floatMinValue = map.getDouble(QStringLiteral("FloatMinValue"));
        floatMaxValue = map.getDouble(QStringLiteral("FloatMaxValue"));
    }
    return true;
}

bool GetGrayValueImageCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("FileName"), fileName);
    for (int a = 0; a < 3; ++a) {
        map.put(axisParameter("Dimension", a), dimension[a]);
        map.put(axisParameter("CutStart", a), cutStart[a]);
        map.put(axisParameter("CutLength", a), cutLength[a]);
    }
    map.put(QStringLiteral("HeaderSize"), headerSize);
    importparams::writeVoxelLength(map, voxelLengthGiven, voxelLength);
    map.put(QStringLiteral("IsRawFile"), int(isRawFile));
    map.put(QStringLiteral("FloatConversionMode"), floatConversionMode);
    // Mirrors readParameters(), which asks for the two limits only in "Manual" mode.
    if (floatConversionMode == QLatin1String("Manual")) {
        map.put(QStringLiteral("FloatMinValue"), floatMinValue);
        map.put(QStringLiteral("FloatMaxValue"), floatMaxValue);
    }
    return true;
}

// Looks at the file and the float mode only; the cut and the voxel length are left to
// checkParameters(). The first failing test sets the message and ends the check.
bool GetGrayValueImageCmd::checkPreconditions()
{
    const QFileInfo info(fileName);
    if (!info.exists()) {
        m_errorMessage = QStringLiteral("File does not exist.");
        return false;
    }
    const bool manual = floatConversionMode == QLatin1String("Manual");
    if (!manual && floatConversionMode != QLatin1String("Auto")) {
        m_errorMessage = QStringLiteral("The 'FloatConvertionMode' must be 'Manual' or 'Auto'.");
        return false;
    }
    // Written as a negated comparison so that a NaN limit is refused as well as equal or swapped
    // ones; 5 and 5 fails, 0 and 5 passes.
    if (manual && !(floatMinValue < floatMaxValue)) {
        m_errorMessage = QStringLiteral("MinFloatValue should be smaller than MaxFloatValue.\nCurrently MinFloatValue = ") +
                         QString::number(floatMinValue, 'g', 6) +
                         QStringLiteral(" is bigger than (or equal to) MaxFloatValue = ") +
                         QString::number(floatMaxValue, 'g', 6) + QStringLiteral("!");
        return false;
    }
    if (!info.isReadable()) {
        m_errorMessage = QStringLiteral("No permission to read the file '") + fileName + QStringLiteral("'.");
        return false;
    }
    // Serves only as a test whether a reader exists for this file; run() obtains its own through
    // makeReader().
    if (!VolumeFile::create(fileName)) {
        m_errorMessage = QStringLiteral("Unsupported file type.");
        return false;
    }
    return true;
}

bool GetGrayValueImageCmd::checkParameters()
{
    for (int a = 0; a < 3; ++a) {
        // The helper receives the member m_errorMessage and the text to report, so the branch only
        // has to return.
        if (!importparams::cutInside(cutStart[a], cutLength[a], dimension[a],
                                     QStringLiteral("Cutting length out of range."), m_errorMessage))
            return false;
        // An empty cut would load an empty image.
        if (cutLength[a] == 0) {
            m_errorMessage = QStringLiteral("Cutting length out of range.");
            return false;
        }
    }
    // Checked only when a length was given, since run() may take it from the file otherwise. The
    // negated form also refuses NaN.
    if (voxelLengthGiven && !(voxelLength > 0.0)) {
        m_errorMessage = QStringLiteral("The voxel length must be larger than zero.");
        return false;
    }
    return true;
}

bool GetGrayValueImageCmd::run()
{
    // Lower case, so that "VOL" and "vol" are treated alike in the comparisons below.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    const auto reader = importparams::makeReader(fileName, isRawFile);
    if (!reader) {
        m_errorMessage = QStringLiteral("Unsupported file type.");
        return false;
    }
    importparams::setExtentsAndCut(*reader, dimension, cutStart, cutLength, true);
    // Null for every reader that is not a VolumeFileVOL, so each use below tests it first. It
    // points into the object owned by reader and is valid only as long as that lives.
    auto* floatReader = dynamic_cast<VolumeFileVOL*>(reader.get());
    if (!reader->hasMaterialIDs()) {
        importparams::setHeaderSize(*reader, headerSize);
        // 0 and 0 let the reader take the file's own range; "Auto" hands
        // those whatever the members hold.
        const bool manual = floatConversionMode == QLatin1String("Manual");
        if (floatReader)
            floatReader->setValueRange(manual ? floatMinValue : 0.0, manual ? floatMaxValue : 0.0);
    }
    // Has to be switched off before readVG16(), which is where the values are read. Raw files skip
    // this even when their name ends in "les".
    if (!isRawFile && suffix == QLatin1String("les"))
        if (auto* text = dynamic_cast<VolumeFileASCII*>(reader.get()))
            text->mapValues = false;
    int bits = 0;
    std::unique_ptr<VG16> grid = reader->readVG16(bits);
    logDebug("Image gray-value bits: %d.\n", bits);
    if (!grid) {
        m_errorMessage = QStringLiteral("Unable to read file.");
        return false;
    }
    // Asked after the read, and only without a given length, so that a value from the parameters
    // wins over the one in the file.
    if (!isRawFile && suffix == QLatin1String("tst") && !voxelLengthGiven)
        voxelLength = reader->voxelLength();
    // Implies a non-null floatReader, which is why the conditional expressions further down may
    // call minValue() and maxValue() through it.
    const bool converted = !isRawFile && suffix == QLatin1String("vol") && floatReader;
    // The grid is moved into the image here and must not be used afterwards. The float source
    // follows as a second step and is also set for unconverted files, with false and a range of 0
    // to 0.
    GrayValueImage::loadFromVG16(std::move(grid), bits, voxelLength, fileName);
    GrayValueImage::setFloatSource(converted, converted ? floatReader->minValue() : 0.0,
                                   converted ? floatReader->maxValue() : 0.0);
    return true;
}

bool HistogramCmd::readParameters(SettingsMap& map)
{
    fileName = map.getString(QStringLiteral("FileName"));
    for (int a = 0; a < 3; ++a) {
        dimension[a] = map.getInt(axisParameter("Dimension", a));
        cutStart[a] = map.getInt(axisParameter("CutStart", a));
        cutLength[a] = map.getInt(axisParameter("CutLength", a));
    }
    headerSize = map.getInt(QStringLiteral("HeaderSize"));
    isRawFile = map.getBool(QStringLiteral("IsRawFile"));
    // Release 2012R1 named this key differently; writeParameters() makes the same choice, so a map
    // written under one release can be read back under it.
    setResultFileName(map.getString(getRelease() == Release2012R1 ? QStringLiteral("OutputFileName")
                                                                   : QStringLiteral("ResultFileName")));
    return true;
}

bool HistogramCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("FileName"), fileName);
    for (int a = 0; a < 3; ++a) {
        map.put(axisParameter("Dimension", a), dimension[a]);
        map.put(axisParameter("CutStart", a), cutStart[a]);
        map.put(axisParameter("CutLength", a), cutLength[a]);
    }
    map.put(QStringLiteral("HeaderSize"), headerSize);
    map.put(QStringLiteral("IsRawFile"), int(isRawFile));
    map.put(getRelease() == Release2012R1 ? QStringLiteral("OutputFileName") : QStringLiteral("ResultFileName"),
            getResultFileName());
    return true;
}

// Tests only that the file exists; an unsupported type shows up in run(), when no reader is found.
bool HistogramCmd::checkParameters()
{
    if (QFileInfo::exists(fileName))
        return true;
    m_errorMessage = QStringLiteral("File '") + fileName + QStringLiteral("' does not exist.");
    return false;
}

bool HistogramCmd::run()
{
    QDir::setCurrent(getResultFolder());
    SettingsMap result;
    const auto reader = importparams::makeReader(fileName, isRawFile);
    if (!reader) {
        m_errorMessage = QStringLiteral("Unsupported file type.");
        return false;
    }
    int nx = 0, ny = 0, nz = 0;
    // Extents stored in the file win over the parameters and overwrite the members. Only when the
    // file gives none, as the else branch shows, do the parameters describe the volume.
    if (reader->readFileExtents(nx, ny, nz)) {
        dimension[0] = nx;
        dimension[1] = ny;
        dimension[2] = nz;
    } else {
        reader->setExtents(dimension[0], dimension[1], dimension[2]);
    }
    // The parameters count from 1 and the reader from 0: a start of 11 with length 50 covers the
    // indices 10 to 59.
    reader->setSubBox(cutStart[0] - 1, cutStart[1] - 1, cutStart[2] - 1, cutLength[0], cutLength[1], cutLength[2]);
    if (!reader->hasMaterialIDs())
        importparams::setHeaderSize(*reader, std::uint32_t(headerSize));

    // Declared outside the block so that the points outlive the progress display and the
    // histogram, which both end with it.
    std::vector<std::pair<double, double>> bins;
    {
        ProgressScope progress(QStringLiteral("Generating Histogram..."), 2);
        std::unique_ptr<Histogram> histogram = reader->readHistogram();
        std::int64_t step = 0;
        advanceProgress(step);
        // An empty histogram of an unreadable file would plot as data.
        if (!histogram || !reader->lastReadSucceeded()) {
            m_errorMessage = QStringLiteral("Unable to read file '") + fileName + QStringLiteral("'.");
            return false;
        }
        bins = histogram->toPoints();
        advanceProgress(step);
    }
    // Two parallel arrays: entry i of the counts belongs to the bin that starts at entry i of the
    // grey values, so both are filled in the same loop.
    std::vector<std::uint32_t> grayValues;
    std::vector<std::int32_t> counts;
    grayValues.reserve(bins.size());
    counts.reserve(bins.size());
    for (const auto& [start, count] : bins) {
        // Bin starts of 32-bit data reach 2^32 - 2^16, so they are written unsigned.
        grayValues.push_back(std::uint32_t(start));
        counts.push_back(std::int32_t(count));
    }
    result.put(QStringLiteral("GrayValue"), grayValues);
    result.put(QStringLiteral("NumberOfVoxels"), counts);
    const QString text = QStringLiteral("The histogram is plotted in the Visualization-tab.\n") +
                         QStringLiteral("Use the right mouse-button to edit or save the plot.\n");
    // The command succeeds only if the result file can be written, as this return value is passed
    // on.
    return writeResultFile(result, text);
}

}  // namespace tessaro
