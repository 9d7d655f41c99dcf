#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

class VolumeFile;

namespace importparams {

// The raw reader when raw is set, else the reader of the suffix.
std::unique_ptr<VolumeFile> makeReader(const QString& fileName, bool raw);
// The header size of the grey-value readers that have one.
void setHeaderSize(VolumeFile& reader, std::uint32_t headerSize);
// The grey-value classes of the readers that cut grey values into IDs.
void setThresholds(VolumeFile& reader, const std::vector<std::uint32_t>& thresholds,
                   const std::vector<std::int32_t>& materialIDs);
// The 1-based cut of the command, zero-based for the reader, and the extents.
void setExtentsAndCut(VolumeFile& reader, const std::uint32_t (&extent)[3], const std::uint32_t (&start)[3],
                      const std::uint32_t (&length)[3], bool extents);

}  // namespace importparams
}  // namespace tessaro
