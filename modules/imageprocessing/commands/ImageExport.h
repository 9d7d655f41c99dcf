#pragma once

#include <QString>

namespace tessaro {

// Writers of the current grey-value image; none changes the store.

// Every voxel, x fastest, as 1 byte or 2 bytes little-endian, into a new file
// or appended. False, naming the file, when it cannot be opened or written.
bool saveRawImage(const QString& fileName, bool append, QString& error);

// A TRW1 container: header keys for extents, voxel length and the image's
// name and type, then the voxel data.
bool saveTrwImage(const QString& fileName, const QString& imageName, QString& error);

// Slices first..last across direction ("X", "Y", "Z") as opaque grey PNG
// images named prefix + direction + (i + 1 in 5 digits) + ".png"; 16-bit
// values give their high byte (after one warning). A range outside the
// image is refused; first > last writes nothing. False after a cancel (the
// slices written stay) or when a file cannot be written.
bool save2DImages(const QString& prefix, const QString& direction, int first, int last, QString& error);

}  // namespace tessaro
