#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace tessaro {

class VG32;

// One pair of labels that share voxel faces.
struct ContactEntry
{
    std::uint32_t lowerLabel = 0;
    std::uint32_t higherLabel = 0;
    std::int32_t faces = 0;
};

// The contacts of a label grid: each pair once, ascending by lower, then
// higher label.
struct ContactStatistics
{
    std::uint32_t numberOfContacts = 0;
    std::uint64_t totalContactFaces = 0;
    double meanCoordinationNumber = 0.0;
    std::vector<ContactEntry> contacts;

    // A copy of the contact list, lower label first, then higher label.
    std::vector<ContactEntry> getContacts() const { return contacts; }
};

// The first lines of the analysis text files: "// <kind> file recorded on "
// with the local date and time ("Tue Dec 29 20:15:03 2026"), then the program
// line with release and revision.
QString analysisFileHeader(const QString& kind);

// Counts the faces between different non-zero labels along +x, +y and +z,
// wrapping over the last index on every axis, and writes the contact file
// (.oci) with the core's voxel length. The file goes through a temporary
// and replaces the target only when complete. False, with no file, on a
// cancel and when the file cannot be written. The mean coordination number
// is 2 contacts / objects, 0 without objects.
bool writeContactFile(ContactStatistics& statistics, const VG32& labels, std::uint32_t numberOfObjects,
                      const QString& fileName);

}  // namespace tessaro
