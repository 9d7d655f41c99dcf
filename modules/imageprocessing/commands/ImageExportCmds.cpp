// The three image export commands: parameters in, writer run.
#include "modules/imageprocessing/commands/Save2DImagesCmd.h"
#include "modules/imageprocessing/commands/SaveImageCmd.h"
#include "modules/imageprocessing/commands/SavetoTrwCmd.h"

#include "modules/imageprocessing/commands/ImageCommandChecks.h"
#include "modules/imageprocessing/commands/ImageExport.h"

namespace tessaro {

using namespace imagecommand;

// Tests the field itself, so the name has to be read or assigned before this call. Whether the
// file can be opened shows only in the run.
bool SaveImageCmd::checkPreconditions()
{
    if (fileName.isEmpty()) {
        m_errorMessage = QStringLiteral("No file-name given.");
        return false;
    }
    return true;
}

bool SaveImageCmd::readParameters(SettingsMap& map)
{
    fileName = map.getString(QStringLiteral("FileName"));
    return true;
}

bool SaveImageCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("FileName"), fileName);
    return true;
}

// The image is looked for in the run, so that the checks before it accept
// every state; without one the writers would make an empty file.
bool SaveImageCmd::run()
{
    if (!requireImage(m_errorMessage))
        return false;
    // The ".trw" test is case-sensitive and matches anywhere in the name: "a.trw" and "a.trw.raw"
    // are appended to, while "a.raw" and "a.TRW" become new files.
    return saveRawImage(fileName, fileName.contains(QLatin1String(".trw"), Qt::CaseSensitive), m_errorMessage);
}

bool SavetoTrwCmd::checkPreconditions() { return true; }

bool SavetoTrwCmd::readParameters(SettingsMap& map)
{
    fileName = map.getString(QStringLiteral("FileName"));
    imageName = map.getString(QStringLiteral("Name"));
    return true;
}

bool SavetoTrwCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("FileName"), fileName);
    map.put(QStringLiteral("Name"), imageName);
    return true;
}

bool SavetoTrwCmd::run()
{
    // An empty name skips the image check and goes straight to the writer, whose result and
    // message then stand for the command.
    if (!fileName.isEmpty() && !requireImage(m_errorMessage))
        return false;
    return saveTrwImage(fileName, imageName, m_errorMessage);
}

bool Save2DImagesCmd::checkPreconditions() { return true; }

// The comparison is exact, so "x" or an empty text is refused as well.
bool Save2DImagesCmd::checkParameters()
{
    if (direction != QLatin1String("X") && direction != QLatin1String("Y") && direction != QLatin1String("Z")) {
        m_errorMessage = QStringLiteral("The 'Direction' must be 'X', 'Y' or 'Z'.");
        return false;
    }
    return true;
}

bool Save2DImagesCmd::readParameters(SettingsMap& map)
{
    direction = map.getString(QStringLiteral("Direction"));
    fileNames = map.getString(QStringLiteral("FileNames"));
    minimum = map.getInt(QStringLiteral("Minimum"));
    maximum = map.getInt(QStringLiteral("Maximum"));
    return true;
}

bool Save2DImagesCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("Direction"), direction);
    map.put(QStringLiteral("FileNames"), fileNames);
    map.put(QStringLiteral("Minimum"), minimum);
    map.put(QStringLiteral("Maximum"), maximum);
    return true;
}

// The name is tested before the image, so when both are missing the message is about the name.
bool Save2DImagesCmd::run()
{
    if (fileNames.isEmpty()) {
        m_errorMessage = QStringLiteral("no file-name given");
        return false;
    }
    if (!requireImage(m_errorMessage))
        return false;
    // Both bounds are zero-based and inclusive: prefix "s", direction "Z", minimum 0 and maximum 2
    // give sZ00001.png to sZ00003.png.
    return save2DImages(fileNames, direction, minimum, maximum, m_errorMessage);
}

}  // namespace tessaro
