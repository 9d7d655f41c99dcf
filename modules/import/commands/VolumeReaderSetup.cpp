/*
 * Creates the reader for a volume file and passes the import settings on to it. Header size and
 * thresholds are not reached through the VolumeFile base here, so the concrete reader type is
 * found by dynamic_cast.
 */
#include "modules/import/commands/VolumeReaderSetup.h"

#include "structure/files/VolumeFile.h"
#include "structure/files/VolumeFileIASS.h"
#include "structure/files/VolumeFileRAW.h"
#include "structure/files/VolumeFileVOL.h"

namespace tessaro::importparams {

std::unique_ptr<VolumeFile> makeReader(const QString& fileName, bool raw)
{
    if (raw)
        return std::make_unique<VolumeFileRAW>(fileName);
    return VolumeFile::create(fileName);
}

void setHeaderSize(VolumeFile& reader, std::uint32_t headerSize)
{
    // A reader of none of these three types is left as it is, without an error, so callers need
    // not know which type they hold.
    if (auto* raw = dynamic_cast<VolumeFileRAW*>(&reader))
        raw->setHeaderLength(headerSize);
    else if (auto* vol = dynamic_cast<VolumeFileVOL*>(&reader))
        vol->setHeaderLength(headerSize);
    else if (auto* iass = dynamic_cast<VolumeFileIASS*>(&reader))
        iass->setHeaderLength(headerSize);
}

void setThresholds(VolumeFile& reader, const std::vector<std::uint32_t>& thresholds,
                   const std::vector<std::int32_t>& materialIDs)
{
    // The readers take unsigned IDs; a negative one would wrap, -1 becoming 4294967295.
    const std::vector<std::uint32_t> ids(materialIDs.begin(), materialIDs.end());
    if (auto* raw = dynamic_cast<VolumeFileRAW*>(&reader))
        raw->setThresholds(thresholds, ids);
    else if (auto* vol = dynamic_cast<VolumeFileVOL*>(&reader))
        vol->setThresholds(thresholds, ids);
    else if (auto* iass = dynamic_cast<VolumeFileIASS*>(&reader))
        iass->setThresholds(thresholds, ids);
}

void setExtentsAndCut(VolumeFile& reader, const std::uint32_t (&extent)[3], const std::uint32_t (&start)[3],
                      const std::uint32_t (&length)[3], bool extents)
{
    if (extents)
        reader.setExtents(int(extent[0]), int(extent[1]), int(extent[2]));
    // Only the start moves to zero-based, as the length is a count: start 3 with length 4 becomes
    // offset 2 and covers indices 2 to 5.
    reader.setSubBox(int(start[0]) - 1, int(start[1]) - 1, int(start[2]) - 1, int(length[0]), int(length[1]),
                     int(length[2]));
}

}  // namespace tessaro::importparams
