/*
 * Picks the reader and writer class for a volume file from its name alone; the file is not opened
 * here. Each known suffix gives an object that is already set up for its format, and the caller
 * owns it through the returned pointer. A name that matches nothing still gets an object, so the
 * result is never null.
 */
#include "structure/files/VolumeFile.h"

#include "structure/files/VolumeFileAM.h"
#include "structure/files/VolumeFileASCII.h"
#include "structure/files/VolumeFileAbaqus.h"
#include "structure/files/VolumeFileCLBS.h"
#include "structure/files/VolumeFileDAT.h"
#include "structure/files/VolumeFileIASS.h"
#include "structure/files/VolumeFileRAW.h"
#include "structure/files/VolumeFileStreamLinesTVS.h"
#include "structure/files/VolumeFileT32.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/files/VolumeFileTVS.h"
#include "structure/files/VolumeFileVOL.h"

#include <QFileInfo>

namespace tessaro {

std::unique_ptr<VolumeFile> VolumeFile::create(const QString& fileName)
{
    // Only the part after the last dot counts, in lower case: "a.b.RAW" is matched as "raw".
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("clbs"))
        return std::make_unique<VolumeFileCLBS>(fileName);
    if (suffix == QLatin1String("les") || suffix == QLatin1String("rle"))
        return std::make_unique<VolumeFileASCII>(fileName);
    if (suffix == QLatin1String("vox")) {
        auto file = std::make_unique<VolumeFileASCII>(fileName);
        file->setVoxFormat(true);
        return file;
    }
    if (suffix == QLatin1String("inp")) {
        auto file = std::make_unique<VolumeFileAbaqus>(fileName);
        file->useFactorySettings();
        return file;
    }
    // The inverting table is set for both directions, so a volume written through this object
    // reads back with the same table.
    if (suffix == QLatin1String("lbs")) {
        auto file = std::make_unique<VolumeFileASCII>(fileName);
        file->setReadTable(VolumeFileASCII::invertingTable());
        file->setWriteTable(VolumeFileASCII::invertingTable());
        return file;
    }
    if (suffix == QLatin1String("tst"))
        return std::make_unique<VolumeFileTST>(fileName);
    if (suffix == QLatin1String("t32"))
        return std::make_unique<VolumeFileT32>(fileName);
    if (suffix == QLatin1String("dat"))
        return std::make_unique<VolumeFileDAT>(fileName);
    if (suffix == QLatin1String("tvs"))
        return std::make_unique<VolumeFileTVS>(fileName);
    if (suffix == QLatin1String("tvd"))
        return std::make_unique<VolumeFileStreamLinesTVS>(fileName);
    if (suffix == QLatin1String("iass"))
        return std::make_unique<VolumeFileIASS>(fileName);
    if (suffix == QLatin1String("am"))
        return std::make_unique<VolumeFileAM>(fileName);
    if (suffix == QLatin1String("raw")) {
        auto file = std::make_unique<VolumeFileRAW>(fileName);
        file->setHeaderLength(0);
        return file;
    }
    // Fallback for unknown suffixes and for names without one. The data is taken to start at the
    // first byte, as with .raw.
    auto file = std::make_unique<VolumeFileVOL>(fileName);
    file->setHeaderLength(0);
    return file;
}

}  // namespace tessaro
