// The commands that give the image new extents, depth or voxel length.
#include "modules/imageprocessing/commands/ChangeImageSizeCmd.h"
#include "modules/imageprocessing/commands/DownSamplingCmd.h"
#include "modules/imageprocessing/commands/ImageDownSamplingCmd.h"
#include "modules/imageprocessing/commands/ImageScalingCmd.h"

#include "modules/imageprocessing/ImageResampling.h"
#include "modules/imageprocessing/commands/ImageCommandChecks.h"

namespace tessaro {

using namespace imagecommand;

namespace {

// Indices 0, 1 and 2 stand for x, y and z, the order of the start, length and oldVoxelLength
// arrays too, so one loop index picks both the key and its element.
const char* const kAxisLetters[3] = {"X", "Y", "Z"};

// Joins the stem and the axis letter, so axisKey("CutLength", 2) gives "CutLengthZ". The axis
// indexes the table directly and must be 0, 1 or 2.
QString axisKey(const char* stem, int axis)
{
    return QLatin1String(stem) + QLatin1String(kAxisLetters[axis]);
}

}  // namespace

// The checks pass without an image, so that a block can be checked and
// recorded before one is loaded; the runs refuse without one.
bool ChangeImageSizeCmd::checkPreconditions()
{
    // The loop returns at the first bad axis, so the message names one key even when several are
    // wrong: lengths 5, 0, -1 report only 'CutLengthY'.
    for (int a = 0; a < 3; ++a)
        if (length[a] <= 0) {
            m_errorMessage = QStringLiteral("The '") + axisKey("CutLength", a) + QStringLiteral("' must be larger than 0.");
            return false;
        }
    return true;
}

// The lengths are tested in checkPreconditions; the starts have no test here and reach
// changeImageSize as they were read.
bool ChangeImageSizeCmd::checkParameters() { return true; }

bool ChangeImageSizeCmd::readParameters(SettingsMap& map)
{
    for (int a = 0; a < 3; ++a)
        start[a] = map.getInt(axisKey("CutStart", a));
    for (int a = 0; a < 3; ++a)
        length[a] = map.getInt(axisKey("CutLength", a));
    // Blocks from release 2015 on count the start from 1, while the member counts from 0:
    // CutStartX 1 becomes start[0] = 0. Older blocks are taken over without the shift.
    if (getRelease() >= Release2015)
        for (int& s : start)
            --s;
    return true;
}

bool ChangeImageSizeCmd::writeParameters(SettingsMap& map)
{
    // Puts back the 1 that readParameters takes off, whatever the command's release, so a start of
    // 0 is written as 1.
    for (int a = 0; a < 3; ++a)
        map.put(axisKey("CutStart", a), start[a] + 1);
    for (int a = 0; a < 3; ++a)
        map.put(axisKey("CutLength", a), length[a]);
    return true;
}

bool ChangeImageSizeCmd::run()
{
    // The && keeps the kernel from being called without an image. Whichever part fails gets
    // m_errorMessage to put its reason in.
    return requireImage(m_errorMessage) && changeImageSize(start, length, m_errorMessage);
}

bool DownSamplingCmd::checkPreconditions() { return true; }

// An empty window is not refused: the kernel splits the grey values at it.
bool DownSamplingCmd::checkParameters() { return true; }

bool DownSamplingCmd::readParameters(SettingsMap& map)
{
    minimum = static_cast<std::uint16_t>(map.getInt(QStringLiteral("MinGrayValue")));
    maximum = static_cast<std::uint16_t>(map.getInt(QStringLiteral("MaxGrayValue")));
    return true;
}

bool DownSamplingCmd::writeParameters(SettingsMap& map)
{
    // The members are 16 bits wide and go out as int, the type in which readParameters asks for
    // them.
    map.put(QStringLiteral("MinGrayValue"), int(minimum));
    map.put(QStringLiteral("MaxGrayValue"), int(maximum));
    return true;
}

bool DownSamplingCmd::run()
{
    return requireImage(m_errorMessage) && sampleTo8Bit(minimum, maximum, m_errorMessage);
}

bool ImageDownSamplingCmd::checkPreconditions()
{
    // A factor of 1 is refused along with 0 and negative ones, so 2 is the smallest that passes.
    // The mode is not tested and goes to downsampleImage as read.
    if (factor <= 1) {
        m_errorMessage = QStringLiteral("The downsampling factor must be at least 2");
        return false;
    }
    return true;
}

bool ImageDownSamplingCmd::checkParameters() { return true; }

bool ImageDownSamplingCmd::readParameters(SettingsMap& map)
{
    factor = map.getInt(QStringLiteral("Factor"));
    mode = map.getInt(QStringLiteral("Mode"));
    return true;
}

bool ImageDownSamplingCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("Factor"), factor);
    map.put(QStringLiteral("Mode"), mode);
    return true;
}

bool ImageDownSamplingCmd::run()
{
    return requireImage(m_errorMessage) && downsampleImage(factor, mode, m_errorMessage);
}

bool ImageScalingCmd::checkPreconditions() { return true; }

bool ImageScalingCmd::checkParameters()
{
    // A new length of 0 divides the extents by zero; old lengths of 0 or below
    // give no voxels, which the kernel refuses with its too-small message.
    return requirePositive("NewVoxelLength", newVoxelLength, m_errorMessage);
}

bool ImageScalingCmd::readParameters(SettingsMap& map)
{
    newVoxelLength = map.getDouble(QStringLiteral("NewVoxelLength"));
    for (int a = 0; a < 3; ++a)
        oldVoxelLength[a] = map.getDouble(axisKey("OldVoxelLength", a));
    // Obsolete; read so that the block is taken whole.
    if (getRelease() <= Release2012R2)
        map.getInt(QStringLiteral("Precision"), 0);
    // Cleared first, so that a command reading a second block does not keep the choice of the
    // first. A release before 2017, or a block without the key, leaves it empty, which run takes
    // as trilinear.
    scaleFunction.clear();
    if (getRelease() >= Release2017 && map.contains(QStringLiteral("ScaleFunction")))
        scaleFunction = map.getString(QStringLiteral("ScaleFunction"));
    return true;
}

bool ImageScalingCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("NewVoxelLength"), newVoxelLength);
    for (int a = 0; a < 3; ++a)
        map.put(axisKey("OldVoxelLength", a), oldVoxelLength[a]);
    map.put(QStringLiteral("ScaleFunction"), scaleFunction);
    return true;
}

bool ImageScalingCmd::run()
{
    if (!requireImage(m_errorMessage))
        return false;
    // The comparison is exact and case-sensitive: "Nearest" picks the nearest-voxel kernel, while
    // "nearest", an empty text or anything else falls through to the trilinear one.
    if (scaleFunction == QLatin1String("Nearest"))
        return scaleImageNearest(newVoxelLength, oldVoxelLength[0], oldVoxelLength[1], oldVoxelLength[2],
                                 m_errorMessage);
    return scaleImageTriLinear(newVoxelLength, oldVoxelLength[0], oldVoxelLength[1], oldVoxelLength[2],
                               m_errorMessage);
}

}  // namespace tessaro
