#include "structure/files/VolumeFileDAT.h"

namespace tessaro {

namespace {

// 0 for pore, 10 for the materials 1, 2, 4 and 8, 30 for every other.
constexpr unsigned char kDatBytes[16] = {0, 10, 10, 30, 10, 30, 30, 30, 10, 30, 30, 30, 30, 30, 30, 30};

}  // namespace

bool VolumeFileDAT::write()
{
    return writeBytes(m_fileName, "Writing .dat file", kDatBytes);
}

}  // namespace tessaro
