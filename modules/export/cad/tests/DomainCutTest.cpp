#include "modules/export/cad/DomainCut.h"

#include "structure/objects/SphereTAD.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace tessaro {
namespace {

using V = Vec3<double>;

// Signed volume by the divergence theorem over the mesh's faces.
double meshVolume(const STMesh<double>& mesh)
{
    double v = 0.0;
    for (std::size_t f = 0; f < mesh.faceCount(); ++f) {
        V a, b, c;
        mesh.getTriangle(f, a, b, c);
        v += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
    }
    return v / 6.0;
}

// Every directed edge once and its reverse once.
bool closed(const STMesh<double>& mesh)
{
    std::map<std::pair<std::int64_t, std::int64_t>, int> edges;
    for (const ST_Face<double>& f : mesh.faces) {
        const std::int64_t p[3] = {f.point3(), f.point1(), f.point2()};
        for (int i = 0; i < 3; ++i)
            ++edges[{p[i], p[(i + 1) % 3]}];
    }
    for (const auto& [e, n] : edges) {
        const auto r = edges.find({e.second, e.first});
        if (n != 1 || r == edges.end() || r->second != 1)
            return false;
    }
    return true;
}

// A sphere through the +x face of a 10 x 10 x 10 micron box: periodic in x
// it gives the inside part and the part moved round to the -x face, closed,
// inside the box and together as large as the whole sphere; not periodic only
// the inside part.
TEST(DomainCutTest, SphereThroughAPeriodicFaceWrapsRound)
{
    const double um = 1e-6;
    const SphereTAD sphere(V(9 * um, 5 * um, 5 * um), 3 * um);
    FacetList facets;
    sphere.triangulate(facets, 4);
    ASSERT_FALSE(facets.empty());
    const V origin(0, 0, 0);
    const V lengths(10 * um, 10 * um, 10 * um);
    double full = 0.0;
    for (const Facet& f : facets) {
        const V& a = f.corners[0];
        const V& b = f.corners[1];
        const V& c = f.corners[2];
        full += (a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x)) / 6.0;
    }
    ASSERT_GT(full, 0.0);
    // Inside the box the surface stays one piece of the same volume.
    auto inside = cutToDomain(facets, 7, V(5 * um, 1 * um, 1 * um), lengths, {true, true, true});
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_TRUE(closed(*inside[0]));
    EXPECT_NEAR(meshVolume(*inside[0]), full, 1e-9 * full);

    auto wrapped = cutToDomain(facets, 7, origin, lengths, {true, false, false});
    ASSERT_EQ(wrapped.size(), 2u);
    double sum = 0.0;
    for (const auto& piece : wrapped) {
        EXPECT_TRUE(closed(*piece));
        const double v = meshVolume(*piece);
        EXPECT_GT(v, 0.0);
        sum += v;
        for (const ST_Point<double>& p : piece->points) {
            EXPECT_GE(p.pos.x, -1e-12);
            EXPECT_LE(p.pos.x, 10 * um + 1e-12);
        }
        for (std::uint16_t label : piece->labels)
            EXPECT_EQ(label, 7);
    }
    EXPECT_NEAR(sum, full, 1e-6 * full);

    auto cut = cutToDomain(facets, 7, origin, lengths, {false, false, false});
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_TRUE(closed(*cut[0]));
    EXPECT_LT(meshVolume(*cut[0]), full);
}

// A sphere through the lower corner of a box periodic on every axis: each
// axis cuts it at its lower face, so it falls into eight closed pieces, one
// in each corner of the box, together as large as the sphere.
TEST(DomainCutTest, SphereThroughAPeriodicCornerFallsIntoEightPieces)
{
    const double um = 1e-6;
    const SphereTAD sphere(V(1 * um, 1.5 * um, 2 * um), 3 * um);
    FacetList facets;
    sphere.triangulate(facets, 4);
    ASSERT_FALSE(facets.empty());
    const V lengths(10 * um, 10 * um, 10 * um);
    double full = 0.0;
    for (const Facet& f : facets) {
        const V& a = f.corners[0];
        const V& b = f.corners[1];
        const V& c = f.corners[2];
        full += (a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x)) / 6.0;
    }
    auto pieces = cutToDomain(facets, 3, V(0, 0, 0), lengths, {true, true, true});
    ASSERT_EQ(pieces.size(), 8u);
    double sum = 0.0;
    std::map<std::tuple<bool, bool, bool>, int> corners;
    for (const auto& piece : pieces) {
        ASSERT_GT(piece->faceCount(), 0u);
        EXPECT_TRUE(closed(*piece));
        const double v = meshVolume(*piece);
        EXPECT_GT(v, 0.0);
        sum += v;
        V lo(1, 1, 1), hi(-1, -1, -1);
        for (const ST_Point<double>& p : piece->points) {
            lo = V(std::min(lo.x, p.pos.x), std::min(lo.y, p.pos.y), std::min(lo.z, p.pos.z));
            hi = V(std::max(hi.x, p.pos.x), std::max(hi.y, p.pos.y), std::max(hi.z, p.pos.z));
        }
        for (const double c : {lo.x, lo.y, lo.z})
            EXPECT_GE(c, -1e-12);
        for (const double c : {hi.x, hi.y, hi.z})
            EXPECT_LE(c, 10 * um + 1e-12);
        ++corners[{lo.x > 5 * um, lo.y > 5 * um, lo.z > 5 * um}];
        for (std::uint16_t label : piece->labels)
            EXPECT_EQ(label, 3);
    }
    EXPECT_EQ(corners.size(), 8u);
    EXPECT_NEAR(sum, full, 1e-6 * full);
}

// A sphere wholly beyond the +x face: not periodic, its one piece is left
// without faces; periodic in x, that empty piece comes first and the sphere,
// moved round whole, second.
TEST(DomainCutTest, AnObjectBeyondAFaceLeavesAnEmptyPiece)
{
    const double um = 1e-6;
    const SphereTAD sphere(V(15 * um, 5 * um, 5 * um), 3 * um);
    FacetList facets;
    sphere.triangulate(facets, 4);
    ASSERT_FALSE(facets.empty());
    const V lengths(10 * um, 10 * um, 10 * um);
    auto cut = cutToDomain(facets, 2, V(0, 0, 0), lengths, {false, false, false});
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0]->faceCount(), 0u);
    auto wrapped = cutToDomain(facets, 2, V(0, 0, 0), lengths, {true, false, false});
    ASSERT_EQ(wrapped.size(), 2u);
    EXPECT_EQ(wrapped[0]->faceCount(), 0u);
    EXPECT_EQ(wrapped[1]->faceCount(), facets.size());
    EXPECT_TRUE(closed(*wrapped[1]));
}

}  // namespace
}  // namespace tessaro
