// Solid-model (transmit file) records of straight circular and rectangular
// fibres.

#include "core/TSUtilityLib/Logger.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/objects/VectorOps.h"

#include <vector>

namespace tessaro {

using namespace vecops;

namespace {

// Writes one record for the body under number a and 22 more under b to b + 21. The records refer
// to each other by number, so a number that moves has to change wherever it is quoted. They
// describe three faces (b + 2 at P1, b + 3 round the side, b + 4 at P2), the two circular edges
// between them and two sides for each edge. d must be the unit vector from P1 to P2, as it is
// written directly as a direction, and R holds for both ends. Returns false when the stream
// reports an error.
bool circularRecords(std::FILE* file, unsigned long a, unsigned long b, const V3& P1, const V3& P2, const V3& d,
                     double R)
{
    // The 0.5 tilts the helper vector (1, m, 0) off the x axis. For d = (1, 0, 0) the cross
    // product is (0, 0, 0.5) and u becomes (0, 0, 1), where m = 0 would give a zero vector. For d
    // = (0, 0, 1) m is 0 and u is (0, 1, 0).
    const double m = d.z * d.z < 1 ? 0.5 : 0.0;
    // u is perpendicular to d and serves as the common reference direction: both circles, both end
    // planes and the cylinder are written with u or -u.
    const V3 u = normalized(cross(d, V3(1, m, 0)));
    logDebug("per = (%e, %e, %e)\n", u.x, u.y, u.z);
    // The second number, b + 21, is the highest one in use and has to grow if records are added
    // after it. The later numbers name the first member of each chain, such as surface b + 21,
    // circle b + 17 and edge b + 9. A cylinder has no corners, so 0 stands where the rectangular
    // body names its first point and vertex.
    std::fprintf(file, " 12 %lu %lu 0 0 0 0 0 0 1e3 1e-8 0 2 0 1 0 1 1 %lu %lu %lu 0 %lu %lu 0 0 0 0 0\n", a, b + 21,
                 b, b + 21, b + 17, b + 15, b + 9);
    std::fprintf(file, " 13 %lu 0 0 %lu 0 %lu 0 0 %lu 0\n", b, a, b + 2, b + 16);
    std::fprintf(file, " 13 %lu 0 0 0 0 0 0 0 %lu %lu\n", b + 1, b + 15, b + 2);
    // After the question mark come the next and the previous face, with 0 at the ends of the
    // chain, then the boundary loop, the 13 record and the surface. The chain runs b + 2, b + 4, b
    // + 3, whatever the order of the lines.
    std::fprintf(file, " 14 %lu 0 0 ?%lu %lu %lu %lu %lu +0 0 %lu %lu %lu\n", b + 4, b + 3, b + 2, b + 6, b, b + 19,
                 b + 3, b + 2, b + 1);
    std::fprintf(file, " 14 %lu 0 0 ?0 %lu %lu %lu %lu +0 0 0 %lu %lu\n", b + 3, b + 4, b + 8, b, b + 21, b + 4,
                 b + 1);
    std::fprintf(file, " 14 %lu 0 0 ?%lu 0 %lu %lu %lu +0 0 %lu 0 %lu\n", b + 2, b + 4, b + 7, b, b + 20, b + 4,
                 b + 1);
    std::fprintf(file, " 15 %lu 0 0 %lu %lu 0\n", b + 5, b + 12, b + 3);
    std::fprintf(file, " 15 %lu 0 0 %lu %lu 0\n", b + 6, b + 13, b + 4);
    std::fprintf(file, " 15 %lu 0 0 %lu %lu 0\n", b + 7, b + 14, b + 2);
    // The side face is bounded by two circles, so its loop b + 8 goes on to b + 5. Each end face
    // has a single loop, which is why the other 15 records end in 0.
    std::fprintf(file, " 15 %lu 0 0 %lu %lu %lu\n", b + 8, b + 11, b + 3, b + 5);
    // Edge b + 9 lies on the circle round P1 and b + 10 on the one round P2. Each names the +
    // member of its pair of 17 records, b + 11 and b + 12.
    std::fprintf(file, " 16 %lu 0 0 ?%lu 0 %lu %lu 0 0 %lu\n", b + 9, b + 11, b + 10, b + 17, a);
    std::fprintf(file, " 16 %lu 0 0 ?%lu %lu 0 %lu 0 0 %lu\n", b + 10, b + 12, b + 9, b + 18, a);
    // An edge has one such record for each face it separates, with opposite signs: b + 11 of the
    // side face pairs with b + 14 of the end at P1, and b + 12 with b + 13. A full circle closes
    // on itself, so each record gives its own number as next and previous, and 0 for the vertex.
    std::fprintf(file, " 17 %lu 0 %lu %lu %lu 0 %lu %lu 0 0 +\n", b + 11, b + 8, b + 11, b + 11, b + 14, b + 9);
    std::fprintf(file, "17 %lu 0 %lu %lu %lu 0 %lu %lu 0 0 +\n", b + 12, b + 5, b + 12, b + 12, b + 13, b + 10);
    std::fprintf(file, "17 %lu 0 %lu %lu %lu 0 %lu %lu 0 0 -\n", b + 13, b + 6, b + 13, b + 13, b + 12, b + 10);
    std::fprintf(file, "17 %lu 0 %lu %lu %lu 0 %lu %lu 0 0 -\n", b + 14, b + 7, b + 14, b + 14, b + 11, b + 9);
    std::fprintf(file, "19 %lu 0 0 %lu %lu 0 %lu V\n", b + 15, a, b + 16, b + 1);
    std::fprintf(file, "19 %lu 0 0 %lu 0 %lu %lu S\n", b + 16, a, b + 15, b);
    // The circle at P2 turns about -d and the one at P1 about d. Followed in these senses and seen
    // from outside, both have the side wall on their left, which is what the + signs of b + 11 and
    // b + 12 state. Turning one direction round means swapping the signs of its pair as well.
    std::fprintf(file, "31 %lu 0 0 %lu 0 %lu 0 +%le %le %le %le %le %le %le %le %le %le\n", b + 18, b + 10, b + 17,
                 P2.x, P2.y, P2.z, -d.x, -d.y, -d.z, u.x, u.y, u.z, R);
    std::fprintf(file, " 31 %lu 0 0 %lu %lu 0 0 +%le %le %le %le %le %le %le %le %le %le\n", b + 17, b + 9, b + 18,
                 P1.x, P1.y, P1.z, d.x, d.y, d.z, u.x, u.y, u.z, R);
    // The end planes carry normals that point out of the fibre: d at P2 and -d at P1.
    std::fprintf(file, " 50 %lu 0 0 %lu 0 %lu 0 +%le %le %le %le %le %le %le %le %le\n", b + 19, b + 4, b + 20, P2.x,
                 P2.y, P2.z, d.x, d.y, d.z, -u.x, -u.y, -u.z);
    std::fprintf(file, " 50 %lu 0 0 %lu %lu %lu 0 +%le %le %le %le %le %le %le %le %le\n", b + 20, b + 2, b + 19,
                 b + 21, P1.x, P1.y, P1.z, -d.x, -d.y, -d.z, u.x, u.y, u.z);
    std::fprintf(file, " 51 %lu 0 0 %lu %lu 0 0 +%le %le %le %le %le %le %le %le %le %le\n", b + 21, b + 3, b + 20,
                 P2.x, P2.y, P2.z, -d.x, -d.y, -d.z, R, u.x, u.y, u.z);
    std::fprintf(file, "\n");
    // Output may still sit in the buffer, so the flush comes first and brings out a late write
    // error. The stream keeps its error mark, so one test at the end also covers each fprintf
    // above, and an error left by an earlier writer counts too.
    return std::fflush(file) == 0 && !std::ferror(file);
}


// The 88 records of a rectangular prism between the corners P0..P3 of the
// first end and Q0..Q3 of the second end.
bool rectangularRecords(std::FILE* file, unsigned long a, unsigned long b, const V3& P0, const V3& P1, const V3& P2,
                        const V3& P3, const V3& Q0, const V3& Q1, const V3& Q2, const V3& Q3)
{
    // The numbers form blocks: planes from b + 2, faces from b + 8, loops from b + 16, lines from
    // b + 22, edges from b + 34, points from b + 46, vertices from b + 54 and edge sides from b +
    // 64 to b + 87. Nothing is written under b + 14 and b + 15, but the highest number still
    // requires a range of 88. P and Q must run round the section in the same direction, with P0
    // opposite Q0 and so on, because the links below are fixed to particular corners.
    std::fprintf(file, " 12 %lu %lu 0 0 0 0 0 0 1e3 1e-8 0 0 0 1 0 1 1 %lu %lu %lu %lu %lu %lu %lu 0 0 0 0\n", a, b + 87, b + 1, b + 2, b + 22, b + 46, b + 62, b + 34, b + 54);
    std::fprintf(file, " 13 %lu 0 0 0 0 0 0 0 %lu %lu\n", b, b + 62, b + 8);
    std::fprintf(file, " 13 %lu 0 0 %lu 0 %lu 0 0 %lu 0\n", b + 1, a, b + 8, b + 63);
    // The points come in the order P3, P0, Q0, Q3, P2, P1, Q1, Q2. Each quotes its vertex, then
    // the next and the previous point, with 0 at the ends of the chain. Point b + 46 names vertex
    // b + 58, and that vertex names b + 46 in return.
    std::fprintf(file, " 29 %lu 0 0 %lu %lu 0 %lf %lf %lf\n", b + 46, b + 58, b + 47, P3.x, P3.y, P3.z);
    std::fprintf(file, " 29 %lu 0 0 %lu %lu %lu %lf %lf %lf\n", b + 47, b + 59, b + 48, b + 46, P0.x, P0.y, P0.z);
    std::fprintf(file, " 29 %lu 0 0 %lu %lu %lu %lf %lf %lf\n", b + 48, b + 60, b + 49, b + 47, Q0.x, Q0.y, Q0.z);
    std::fprintf(file, " 29 %lu 0 0 %lu %lu %lu %lf %lf %lf\n", b + 49, b + 61, b + 50, b + 48, Q3.x, Q3.y, Q3.z);
    std::fprintf(file, " 29 %lu 0 0 %lu %lu %lu %lf %lf %lf\n", b + 50, b + 54, b + 51, b + 49, P2.x, P2.y, P2.z);
    std::fprintf(file, " 29 %lu 0 0 %lu %lu %lu %lf %lf %lf\n", b + 51, b + 55, b + 52, b + 50, P1.x, P1.y, P1.z);
    std::fprintf(file, " 29 %lu 0 0 %lu %lu %lu %lf %lf %lf\n", b + 52, b + 56, b + 53, b + 51, Q1.x, Q1.y, Q1.z);
    std::fprintf(file, " 29 %lu 0 0 %lu 0 %lu %lf %lf %lf\n", b + 53, b + 57, b + 52, Q2.x, Q2.y, Q2.z);
    // Vertices quote the previous member before the next, the reverse of the point records. The
    // number ahead of these is one edge side that ends at the vertex, and the 17 records lead on
    // from it to the other two: b + 54 at P2 starts with b + 64, which leads to b + 83 and then b
    // + 84.
    std::fprintf(file, " 18 %lu 0 0 %lu 0 %lu %lu ?%lu\n", b + 54, b + 64, b + 55, b + 50, a);
    std::fprintf(file, " 18 %lu 0 0 %lu %lu %lu %lu ?%lu\n", b + 55, b + 85, b + 54, b + 56, b + 51, a);
    std::fprintf(file, " 18 %lu 0 0 %lu %lu %lu %lu ?%lu\n", b + 56, b + 68, b + 55, b + 57, b + 52, a);
    std::fprintf(file, " 18 %lu 0 0 %lu %lu %lu %lu ?%lu\n", b + 57, b + 67, b + 56, b + 58, b + 53, a);
    std::fprintf(file, " 18 %lu 0 0 %lu %lu %lu %lu ?%lu\n", b + 58, b + 66, b + 57, b + 59, b + 46, a);
    std::fprintf(file, " 18 %lu 0 0 %lu %lu %lu %lu ?%lu\n", b + 59, b + 65, b + 58, b + 60, b + 47, a);
    std::fprintf(file, " 18 %lu 0 0 %lu %lu %lu %lu ?%lu\n", b + 60, b + 71, b + 59, b + 61, b + 48, a);
    std::fprintf(file, " 18 %lu 0 0 %lu %lu 0 %lu ?%lu\n", b + 61, b + 81, b + 60, b + 49, a);
    // One line for each of the twelve edges, from a corner along the unit vector to a neighbouring
    // corner. This direction decides which side of the edge is marked + below, so it can't be
    // reversed alone. Edge numbers run against line numbers: lines b + 22 to b + 25 belong to
    // edges b + 37 to b + 34, and lines b + 26 to b + 33 to edges b + 45 to b + 38.
    std::fprintf(file, " 30 %lu 0 0 %lu %lu 0 0 +%le %le %le %le %le %le\n", b + 22, b + 37, b + 23, Q2.x, Q2.y, Q2.z, normalized(Q3 - Q2).x, normalized(Q3 - Q2).y, normalized(Q3 - Q2).z);
    std::fprintf(file, " 30 %lu 0 0 %lu %lu %lu 0 +%le %le %le %le %le %le\n", b + 23, b + 36, b + 24, b + 22, Q1.x, Q1.y, Q1.z, normalized(Q0 - Q1).x, normalized(Q0 - Q1).y, normalized(Q0 - Q1).z);
    std::fprintf(file, " 30 %lu 0 0 %lu %lu %lu 0 +%le %le %le %le %le %le\n", b + 24, b + 35, b + 25, b + 23, P1.x, P1.y, P1.z, normalized(P0 - P1).x, normalized(P0 - P1).y, normalized(P0 - P1).z);
    std::fprintf(file, " 30 %lu 0 0 %lu %lu %lu 0 +%le %le %le %le %le %le\n", b + 25, b + 34, b + 26, b + 24, P2.x, P2.y, P2.z, normalized(P3 - P2).x, normalized(P3 - P2).y, normalized(P3 - P2).z);
    std::fprintf(file, " 30 %lu 0 0 %lu %lu %lu 0 +%le %le %le %le %le %le\n", b + 26, b + 45, b + 27, b + 25, P3.x, P3.y, P3.z, normalized(Q3 - P3).x, normalized(Q3 - P3).y, normalized(Q3 - P3).z);
    std::fprintf(file, " 30 %lu 0 0 %lu %lu %lu 0 +%le %le %le %le %le %le\n", b + 27, b + 44, b + 28, b + 26, P0.x, P0.y, P0.z, normalized(P3 - P0).x, normalized(P3 - P0).y, normalized(P3 - P0).z);
    std::fprintf(file, " 30 %lu 0 0 %lu %lu %lu 0 +%le %le %le %le %le %le\n", b + 28, b + 43, b + 29, b + 27, Q0.x, Q0.y, Q0.z, normalized(P0 - Q0).x, normalized(P0 - Q0).y, normalized(P0 - Q0).z);
    std::fprintf(file, " 30 %lu 0 0 %lu %lu %lu 0 +%le %le %le %le %le %le\n", b + 29, b + 42, b + 30, b + 28, Q3.x, Q3.y, Q3.z, normalized(Q0 - Q3).x, normalized(Q0 - Q3).y, normalized(Q0 - Q3).z);
    std::fprintf(file, " 30 %lu 0 0 %lu %lu %lu 0 +%le %le %le %le %le %le\n", b + 30, b + 41, b + 31, b + 29, P2.x, P2.y, P2.z, normalized(Q2 - P2).x, normalized(Q2 - P2).y, normalized(Q2 - P2).z);
    std::fprintf(file, " 30 %lu 0 0 %lu %lu %lu 0 +%le %le %le %le %le %le\n", b + 31, b + 40, b + 32, b + 30, P1.x, P1.y, P1.z, normalized(P2 - P1).x, normalized(P2 - P1).y, normalized(P2 - P1).z);
    std::fprintf(file, " 30 %lu 0 0 %lu %lu %lu 0 +%le %le %le %le %le %le\n", b + 32, b + 39, b + 33, b + 31, Q1.x, Q1.y, Q1.z, normalized(P1 - Q1).x, normalized(P1 - Q1).y, normalized(P1 - Q1).z);
    std::fprintf(file, " 30 %lu 0 0 %lu 0 %lu 0 +%le %le %le %le %le %le\n", b + 33, b + 38, b + 32, Q2.x, Q2.y, Q2.z, normalized(Q1 - Q2).x, normalized(Q1 - Q2).y, normalized(Q1 - Q2).z);
    // Each normal is the cross product of two vectors within the face. Take P = (0,0,0), (1,0,0),
    // (1,1,0), (0,1,0) and Q the same corners at z = -1: here (0,0,-1) x (-1,0,0) = (0,1,0), which
    // points out of the side at y = 1.
    std::fprintf(file, " 50 %lu 0 0 %lu %lu 0 0 +%le %le %le %le %le %le 0 0 1\n", b + 2, b + 8, b + 3, P2.x, P2.y, P2.z, normalized(cross(Q2 - P2, P3 - P2)).x, normalized(cross(Q2 - P2, P3 - P2)).y, normalized(cross(Q2 - P2, P3 - P2)).z);
    // In the same example the P end gets (0,1,0) x (-1,0,0) = (0,0,1), away from Q. So P0 to P3
    // must run counterclockwise when seen from outside this end; the opposite order would turn the
    // normals inwards.
    std::fprintf(file, " 50 %lu 0 0 %lu %lu %lu 0 +%le %le %le %le %le %le -1 0 0\n", b + 3, b + 9, b + 4, b + 2, P1.x, P1.y, P1.z, normalized(cross(P2 - P1, P0 - P1)).x, normalized(cross(P2 - P1, P0 - P1)).y, normalized(cross(P2 - P1, P0 - P1)).z);
    std::fprintf(file, " 50 %lu 0 0 %lu %lu %lu 0 +%le %le %le %le %le %le 0 0 -1\n", b + 4, b + 10, b + 5, b + 3, Q1.x, Q1.y, Q1.z, normalized(cross(P1 - Q1, Q0 - Q1)).x, normalized(cross(P1 - Q1, Q0 - Q1)).y, normalized(cross(P1 - Q1, Q0 - Q1)).z);
    std::fprintf(file, " 50 %lu 0 0 %lu %lu %lu 0 +%le %le %le %le %le %le 1 0 0\n", b + 5, b + 11, b + 6, b + 4, Q2.x, Q2.y, Q2.z, normalized(cross(Q0 - Q2, Q3 - Q2)).x, normalized(cross(Q0 - Q2, Q3 - Q2)).y, normalized(cross(Q0 - Q2, Q3 - Q2)).z);
    // For the side at x = 0 the example gives (0,-1,-1) x (0,0,-1) = (1,0,0), which points into
    // the prism. Face b + 12 makes up for this with a - sign, where the other five faces have a +.
    std::fprintf(file, " 50 %lu 0 0 %lu %lu %lu 0 +%le %le %le %le %le %le 0 0 1\n", b + 6, b + 12, b + 7, b + 5, P3.x, P3.y, P3.z, normalized(cross(Q0 - P3, Q3 - P3)).x, normalized(cross(Q0 - P3, Q3 - P3)).y, normalized(cross(Q0 - P3, Q3 - P3)).z);
    std::fprintf(file, " 50 %lu 0 0 %lu 0 %lu 0 +%le %le %le %le %le %le 0 0 1\n", b + 7, b + 13, b + 6, P2.x, P2.y, P2.z, normalized(cross(Q1 - P2, Q2 - P2)).x, normalized(cross(Q1 - P2, Q2 - P2)).y, normalized(cross(Q1 - P2, Q2 - P2)).z);
    // The face chain runs b + 8, b + 9, b + 10, b + 11, b + 13, b + 12. Each face also names its
    // loop and its plane: b + 9 has loop b + 21 and plane b + 3.
    std::fprintf(file, " 14 %lu 0 0 ?%lu %lu %lu %lu %lu +0 0 0 0 %lu\n", b + 9, b + 10, b + 8, b + 21, b + 1, b + 3, b);
    std::fprintf(file, " 14 %lu 0 0 ?%lu %lu %lu %lu %lu +0 0 0 0 %lu\n", b + 10, b + 11, b + 9, b + 16, b + 1, b + 4, b);
    std::fprintf(file, " 14 %lu 0 0 ?%lu 0 %lu %lu %lu +0 0 0 0 %lu\n", b + 8, b + 9, b + 20, b + 1, b + 2, b);
    std::fprintf(file, " 14 %lu 0 0 ?%lu %lu %lu %lu %lu +0 0 0 0 %lu\n", b + 11, b + 13, b + 10, b + 18, b + 1, b + 5, b);
    std::fprintf(file, " 14 %lu 0 0 ?0 %lu %lu %lu %lu -0 0 0 0 %lu\n", b + 12, b + 13, b + 19, b + 1, b + 6, b);
    std::fprintf(file, " 14 %lu 0 0 ?%lu %lu %lu %lu %lu +0 0 0 0 %lu\n", b + 13, b + 12, b + 11, b + 17, b + 1, b + 7, b);
    std::fprintf(file, " 19 %lu 0 0 %lu %lu 0 %lu V\n", b + 62, a, b + 63, b);
    std::fprintf(file, "19 %lu 0 0 %lu 0 %lu %lu S\n", b + 63, a, b + 62, b + 1);
    // A loop names one of its four edge sides as a start, and the face it bounds. The face names
    // the loop in return, so both ends of the link have to change together.
    std::fprintf(file, "15 %lu 0 0 %lu %lu 0\n", b + 16, b + 70, b + 10);
    std::fprintf(file, " 15 %lu 0 0 %lu %lu 0\n", b + 17, b + 83, b + 13);
    std::fprintf(file, " 15 %lu 0 0 %lu %lu 0\n", b + 18, b + 80, b + 11);
    std::fprintf(file, " 15 %lu 0 0 %lu %lu 0\n", b + 19, b + 76, b + 12);
    std::fprintf(file, " 15 %lu 0 0 %lu %lu 0\n", b + 20, b + 79, b + 8);
    std::fprintf(file, " 15 %lu 0 0 %lu %lu 0\n", b + 21, b + 86, b + 9);
    // Two records for each edge. They quote the loop, the next and previous side in it, the vertex
    // where this side ends, the matching side in the neighbouring face, the edge, the next side at
    // the same vertex (0 for the last) and the sign. A + runs along the edge's line, a - against
    // it: b + 64 goes against line b + 25, from P3 to P2, so its vertex is b + 54.
    std::fprintf(file, " 17 %lu 0 %lu %lu %lu %lu %lu %lu 0 %lu -\n", b + 64, b + 20, b + 82, b + 79, b + 54, b + 66, b + 34, b + 83);
    std::fprintf(file, "17 %lu 0 %lu %lu %lu %lu %lu %lu 0 %lu +\n", b + 65, b + 16, b + 70, b + 69, b + 59, b + 85, b + 35, b + 86);
    std::fprintf(file, "17 %lu 0 %lu %lu %lu %lu %lu %lu 0 %lu +\n", b + 66, b + 21, b + 86, b + 84, b + 58, b + 64, b + 34, b + 79);
    std::fprintf(file, "17 %lu 0 %lu %lu %lu %lu %lu %lu 0 %lu -\n", b + 67, b + 18, b + 75, b + 80, b + 57, b + 81, b + 37, b + 82);
    std::fprintf(file, "17 %lu 0 %lu %lu %lu %lu %lu %lu 0 %lu -\n", b + 68, b + 16, b + 69, b + 70, b + 56, b + 71, b + 36, b + 72);
    std::fprintf(file, "17 %lu 0 %lu %lu %lu %lu %lu %lu 0 0 +\n", b + 69, b + 16, b + 65, b + 68, b + 55, b + 72, b + 39);
    // Loop b + 16 shows how the links close: b + 70 goes from P0 to Q0, b + 68 on to Q1, b + 69 to
    // P1 and b + 65 back to P0.
    std::fprintf(file, "17 %lu 0 %lu %lu %lu %lu %lu %lu 0 %lu -\n", b + 70, b + 16, b + 68, b + 65, b + 60, b + 87, b + 43, b + 77);
    std::fprintf(file, "17 %lu 0 %lu %lu %lu %lu %lu %lu 0 %lu +\n", b + 71, b + 18, b + 80, b + 75, b + 60, b + 68, b + 36, b + 70);
    std::fprintf(file, "17 %lu 0 %lu %lu %lu %lu %lu %lu 0 %lu -\n", b + 72, b + 17, b + 73, b + 74, b + 56, b + 69, b + 39, b + 75);
    std::fprintf(file, "17 %lu 0 %lu %lu %lu %lu %lu %lu 0 0 -\n", b + 73, b + 17, b + 83, b + 72, b + 57, b + 75, b + 38);
    std::fprintf(file, "17 %lu 0 %lu %lu %lu %lu %lu %lu 0 %lu -\n", b + 74, b + 17, b + 72, b + 83, b + 55, b + 84, b + 40, b + 69);
    std::fprintf(file, "17 %lu 0 %lu %lu %lu %lu %lu %lu 0 0 +\n", b + 75, b + 18, b + 71, b + 67, b + 56, b + 73, b + 38);
    std::fprintf(file, "17 %lu 0 %lu %lu %lu %lu %lu %lu 0 %lu +\n", b + 76, b + 19, b + 77, b + 78, b + 61, b + 79, b + 45, b + 80);
    std::fprintf(file, "17 %lu 0 %lu %lu %lu %lu %lu %lu 0 0 +\n", b + 77, b + 19, b + 87, b + 76, b + 60, b + 80, b + 42);
    std::fprintf(file, "17 %lu 0 %lu %lu %lu %lu %lu %lu 0 0 +\n", b + 78, b + 19, b + 76, b + 87, b + 58, b + 86, b + 44);
    std::fprintf(file, "17 %lu 0 %lu %lu %lu %lu %lu %lu 0 %lu -\n", b + 79, b + 20, b + 64, b + 81, b + 58, b + 76, b + 45, b + 78);
    std::fprintf(file, "17 %lu 0 %lu %lu %lu %lu %lu %lu 0 0 -\n", b + 80, b + 18, b + 67, b + 71, b + 61, b + 77, b + 42);
    std::fprintf(file, "17 %lu 0 %lu %lu %lu %lu %lu %lu 0 %lu +\n", b + 81, b + 20, b + 79, b + 82, b + 61, b + 67, b + 37, b + 76);
    std::fprintf(file, "17 %lu 0 %lu %lu %lu %lu %lu %lu 0 %lu +\n", b + 82, b + 20, b + 81, b + 64, b + 57, b + 83, b + 41, b + 73);
    std::fprintf(file, "17 %lu 0 %lu %lu %lu %lu %lu %lu 0 %lu -\n", b + 83, b + 17, b + 74, b + 73, b + 54, b + 82, b + 41, b + 84);
    std::fprintf(file, "17 %lu 0 %lu %lu %lu %lu %lu %lu 0 0 +\n", b + 84, b + 21, b + 66, b + 85, b + 54, b + 74, b + 40);
    std::fprintf(file, "17 %lu 0 %lu %lu %lu %lu %lu %lu 0 %lu -\n", b + 85, b + 21, b + 84, b + 86, b + 55, b + 65, b + 35, b + 74);
    std::fprintf(file, "17 %lu 0 %lu %lu %lu %lu %lu %lu 0 %lu -\n", b + 86, b + 21, b + 85, b + 66, b + 59, b + 78, b + 44, b + 87);
    std::fprintf(file, "17 %lu 0 %lu %lu %lu %lu %lu %lu 0 0 +\n", b + 87, b + 19, b + 78, b + 77, b + 59, b + 70, b + 43);
    // Each edge names its + side, then the previous and the next edge, then its line: b + 34 has
    // side b + 66 and line b + 25.
    std::fprintf(file, "16 %lu 0 0 ?%lu 0 %lu %lu 0 0 %lu\n", b + 34, b + 66, b + 35, b + 25, a);
    std::fprintf(file, " 16 %lu 0 0 ?%lu %lu %lu %lu 0 0 %lu\n", b + 35, b + 65, b + 34, b + 36, b + 24, a);
    std::fprintf(file, " 16 %lu 0 0 ?%lu %lu %lu %lu 0 0 %lu\n", b + 36, b + 71, b + 35, b + 37, b + 23, a);
    std::fprintf(file, " 16 %lu 0 0 ?%lu %lu %lu %lu 0 0 %lu\n", b + 37, b + 81, b + 36, b + 38, b + 22, a);
    std::fprintf(file, " 16 %lu 0 0 ?%lu %lu %lu %lu 0 0 %lu\n", b + 38, b + 75, b + 37, b + 39, b + 33, a);
    std::fprintf(file, " 16 %lu 0 0 ?%lu %lu %lu %lu 0 0 %lu\n", b + 39, b + 69, b + 38, b + 40, b + 32, a);
    std::fprintf(file, " 16 %lu 0 0 ?%lu %lu %lu %lu 0 0 %lu\n", b + 40, b + 84, b + 39, b + 41, b + 31, a);
    std::fprintf(file, " 16 %lu 0 0 ?%lu %lu %lu %lu 0 0 %lu\n", b + 41, b + 82, b + 40, b + 42, b + 30, a);
    std::fprintf(file, " 16 %lu 0 0 ?%lu %lu %lu %lu 0 0 %lu\n", b + 42, b + 77, b + 41, b + 43, b + 29, a);
    std::fprintf(file, " 16 %lu 0 0 ?%lu %lu %lu %lu 0 0 %lu\n", b + 43, b + 87, b + 42, b + 44, b + 28, a);
    std::fprintf(file, " 16 %lu 0 0 ?%lu %lu %lu %lu 0 0 %lu\n", b + 44, b + 78, b + 43, b + 45, b + 27, a);
    std::fprintf(file, " 16 %lu 0 0 ?%lu %lu 0 %lu 0 0 %lu\n", b + 45, b + 76, b + 44, b + 26, a);
    std::fprintf(file, "\n");
    return std::fflush(file) == 0 && !std::ferror(file);
}

}  // namespace

// Tapered fibres have a type name that starts with General, so the exact comparison turns them
// away along with other sections. writeSolidModel counts on there being just two accepted names,
// as it treats what is not circular as rectangular.
bool FiniteFiberTAD::canWriteSolidModel() const
{
    const QString name = typeName();
    return name == QLatin1String("ShortCircularFiber") || name == QLatin1String("ShortRectangularFiber");
}

// Writes the fibre as one body with records numbered from first, and sets next to the first number
// still free: with first = 100, a circular fibre gives 122 and a rectangular one 188. The number
// in body must lie outside that range. A fibre that can't be written is no error: the result is
// true and next equals first.
bool FiniteFiberTAD::writeSolidModel(unsigned long body, unsigned long first, unsigned long& next,
                                     std::FILE* file) const
{
    next = first;
    if (!canWriteSolidModel())
        return true;
    if (typeName() == QLatin1String("ShortCircularFiber")) {
        // The range is claimed before writing, so next has moved on even when the stream fails.
        next = first + 22;
        return circularRecords(file, body, first, m_point1, m_point2, m_axis, m_profile->maxRadius());
    }
    // Both directions point out of the fibre. For a cut end this holds because orientCuttingPlanes
    // turns the first normal against the axis and the second along it.
    const V3 c1 = m_endType1 == CuttingPlane ? m_cuttingPlanes[0] : -m_axis;
    const V3 c2 = m_endType2 == CuttingPlane ? m_cuttingPlanes[1] : m_axis;
    std::vector<V3> P, Q, none;
    // Four points are asked for, one for each corner. P[i] and Q[i] get joined by a lengthwise
    // edge, so both calls have to deliver the corners in the same order. The last output, none, is
    // not used.
    m_profile->boundaryPoints(0, m_point1, m_profile->perpendicular1(), m_axis, c1, 4, P, none);
    m_profile->boundaryPoints(1, m_point2, m_profile->perpendicular2(), m_axis, c2, 4, Q, none);
    // Without four corners at both ends nothing is written, and next still equals first.
    if (P.size() != 4 || Q.size() != 4)
        return true;
    next = first + 88;
    return rectangularRecords(file, body, first, P[0], P[1], P[2], P[3], Q[0], Q[1], Q[2], Q[3]);
}

}  // namespace tessaro
