#pragma once

#include "core/settings/Vec3.h"

#include <vector>

namespace tessaro::foam {

// A strut is a polyline of two points, a face a closed polygon with its
// corners in cyclic order (the first not repeated), both in symmetry-cell
// coordinates: origin at the cell's lower corner, metres.
using Polyline = std::vector<Vec3<double>>;
using PolylineList = std::vector<Polyline>;

// The geometry of one symmetry cell of the body-centred packing of Kelvin
// cells (truncated octahedra): a whole cell centred in a box of the grid
// lengths and an eighth of each cell centred on its corners. The lists are
// chosen so that tiling the box gives every strut and wall of the foam once:
// the struts and walls on the +x, +y, +z sides come from the neighbours.
//
// Lattice coordinates: the centre cell spans -2..2 on each axis; its 24
// vertices are the permutations of (0, +-1, +-2). Pure computation.

// The 24 vertices in lattice coordinates, x slowest and z fastest.
std::vector<Vec3<double>> kelvinCellVertices();

// (c / 4 + 1/2) * G per axis: -2..2 fills the box 0..G.
Vec3<double> kelvinLatticeToCell(const Vec3<double>& lattice, const Vec3<double>& gridLengths);

// Appends the 24 struts of the cell to main and, when inlet or outlet is
// positive, the 4 edges of the centre cell's top square to top (the bottom
// and top of such a foam are not periodic, so nobody above brings them).
// Takes over the vertex list, which is left empty.
void kelvinCellStruts(PolylineList& main, PolylineList& top, std::vector<Vec3<double>>& vertices,
                      const Vec3<double>& gridLengths, double inlet, double outlet);

// Sizes main to the 14 faces of the cell (squares 0 to 2 towards -x, -y, -z,
// hexagons 3 to 10, and squares 11 to 13 between corner cells, which reach a
// quarter cell below the box) and top to the centre cell's square z = 2.
void kelvinCellFaces(PolylineList& main, PolylineList& top, const Vec3<double>& gridLengths);

// The polar description of a planar polygon: centre (added to the given
// accumulator, which the caller sets to zero), unit normal r0 x r1, unit
// reference direction r0, one distance per corner and, in degrees, the n - 1
// angles between consecutive corners seen from the centre. Takes over the
// polygon, which is left empty.
void polygonFrame(Polyline& polygon, Vec3<double>& centre, Vec3<double>& normal, Vec3<double>& reference,
                  std::vector<double>& distances, std::vector<double>& angles);

}  // namespace tessaro::foam
