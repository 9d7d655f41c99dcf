#include "view/raycaster/SRScalarsField.h"

namespace tessaro {

namespace {

std::uint16_t cells(int nodes)
{
    return nodes >= 2 && nodes <= 32768 ? std::uint16_t(nodes - 1) : std::uint16_t(0);
}

}  // namespace

SRScalarsField::SRScalarsField(int nx, int ny, int nz) : SRRectilinearGrid(cells(nx), cells(ny), cells(nz))
{
    setIsovalue(1.5f);
}

bool SRScalarsField::setData(int bits, const std::uint16_t* values)
{
    m_hasData = setIsoData(values, bits, 2);
    return m_hasData;
}

bool SRScalarsField::setColorData(int bits, const std::uint16_t* values)
{
    return SRRectilinearGrid::setColorData(values, bits, 2);
}

}  // namespace tessaro
