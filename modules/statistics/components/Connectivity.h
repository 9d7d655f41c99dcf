#pragma once

#include <array>
#include <cstdint>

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

// As checkConnectivity, and every passable component that does not join the
// faces gets the marking material: the highest ID that is not passable,
// preferring one without voxels. markingMaterial (when given) receives it, or
// -1 when every ID is passable, and then nothing is changed. The statistics
// stay as gathered before the marking.
bool checkConnectivityAndMark(VG& vg, const std::array<int, 6>& roles, const std::array<bool, 16>& passable,
                              int connectivity, int* markingMaterial);

// Every component of material (0 to 15; any larger value, -1 among them:
// every material but 0) that touches none of the selected faces (x-, x+, y-,
// y+, z-, z+) gets newMaterial. Faces of periodic axes do not count, so with
// none left every component of the material is reassigned.
void reassignUnconnectedComponents(VG& vg, const std::array<bool, 6>& faces, std::uint32_t material,
                                   int newMaterial, int connectivity, bool periodicX, bool periodicY,
                                   bool periodicZ);

// The flow commands' path test. codes: per face (x-, x+, y-, y+, z-, z+) 0
// periodic, 1 closed, 2 inflow, 3 outflow; fluid: the material IDs that flow.
// True when a fluid component (6 neighbours, periodic across the axes whose
// codes are 0) touches an inflow and an outflow face. closedPoresId receives
// the highest non-fluid ID without voxels or, when all are used, the highest
// non-fluid ID (-1 when every ID flows); when it is not -1 every fluid
// component that does not join the two sides is set to it in vg. No fluid
// ID: false, vg and closedPoresId untouched. `option` is reserved (0).
bool checkConnectivityMarkClosed(VG& vg, const std::array<int, 6>& codes, const std::array<bool, 16>& fluid,
                                 int option, int& closedPoresId);

}  // namespace tessaro
