#pragma once

#include "modules/export/cad/CadRecords.h"
#include "structure/mesh/STMesh.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

// An object's surface cut at the six faces of the domain box into closed
// pieces, every face labelled with label. What lies beyond a face is capped
// and dropped, or on a periodic axis moved by one domain length to the
// opposite side, so that an object crossing the box reappears there. The cuts
// run on coordinates divided by the side lengths, so that the cutter's
// absolute tolerances see a unit box. Coordinates in metres.
std::vector<std::unique_ptr<STMesh<double>>> cutToDomain(const FacetList& facets, std::uint16_t label,
                                                         const Vec3<double>& origin, const Vec3<double>& lengths,
                                                         const std::array<bool, 3>& periodic);

}  // namespace tessaro
