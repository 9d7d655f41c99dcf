#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace tessaro {

class SettingsMap;
class StringMap;
class VolumeFieldHost;

// The selectable components of a TUF field file, in the order and form in
// which the loader names its fields, ending with "Distance"; header receives
// a copy of the container header. False (names empty) when the file is no
// container, an extent is 0 or missing, or the user declines to load a file
// computed for another structure. A non-numeric "EntriesOfImages" entry
// raises std::invalid_argument or std::out_of_range.
bool listVolumeFieldComponents(const QString& fileName, QStringList& names, SettingsMap& header,
                               VolumeFieldHost& host);
// As listVolumeFieldComponents for an existing file that isVolumeFieldFile
// accepts; names and header are emptied first.
bool listVolumeFieldFileComponents(const QString& fileName, QStringList& names, SettingsMap& header,
                                   VolumeFieldHost& host);
// By the name's case-sensitive ending, else by the container test.
bool isVolumeFieldFile(const QString& fileName);
bool isTufFile(const QString& fileName);
// The key's comma-separated decimal integers (std::stoi per piece).
std::vector<int> getHeaderIntVector(const StringMap& header, const char* key);

// The component names of image n (from 1) with e entries per voxel, in
// logical-field order. Empty for an image the loader skips: e not 1, 3 or 6,
// or fewer "Names" than entries to read. Reads "Image<n>:Names" and
// "Image<n>:Meaning" from the container header.
QStringList imageComponentNames(StringMap& header, int image, const std::string& imageName, int entries);
// The image's entry at position i of the comma-separated list, or "".
std::string listItem(const std::vector<std::string>& list, std::size_t i);

}  // namespace tessaro
