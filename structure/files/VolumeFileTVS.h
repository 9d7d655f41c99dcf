#pragma once

#include "structure/files/VolumeFileRAW.h"

#include <array>

namespace tessaro {

// A raw volume written as three files: the text header (the given name), a
// colour file (the name with its last character replaced by "c") of 16
// records red, green, blue, opacity as 32-bit floats, and a 4-bit image file
// (last character "i"), two voxels a byte, the first in the low half.
class VolumeFileTVS : public VolumeFileRAW
{
public:
    using MaterialColors = std::array<std::array<unsigned char, 3>, 16>;

    explicit VolumeFileTVS(const QString& fileName) : VolumeFileRAW(fileName) {}

    // The display colours (0 to 255 a channel) of the material IDs; the
    // colour options live with the application window, so its caller hands
    // them over. Black until set.
    void setMaterialColors(const MaterialColors& colors) { m_colors = colors; }

    static QString colorFileName(const QString& headerName);
    static QString imageFileName(const QString& headerName);

    bool write() override;

private:
    MaterialColors m_colors{};
};

}  // namespace tessaro
