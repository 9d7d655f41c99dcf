#pragma once

#include <array>

namespace tessaro {

class VG;

// Role of one domain face in a connectivity test; six roles in the order
// x-, x+, y-, y+, z-, z+. An axis is periodic when its lower face's role is
// PeriodicFace, PeriodicInlet or PeriodicOutlet.
enum FaceRole : int {
    PeriodicFace = 0,
    ClosedFace = 1,
    Inlet = 2,
    Outlet = 3,
    PeriodicInlet = 4,
    PeriodicOutlet = 5,
};

// True when some component of passable voxels joins an Inlet face to an
// Outlet face, or touches the PeriodicInlet and PeriodicOutlet faces and wraps
// around their axis. connectivity 0, 1, 2 = 6, 18, 26 neighbours. The voxels
// are not changed; the per-material statistics are gathered anew.
bool checkConnectivity(VG& vg, const std::array<int, 6>& roles, const std::array<bool, 16>& passable,
                       int connectivity);

}  // namespace tessaro
