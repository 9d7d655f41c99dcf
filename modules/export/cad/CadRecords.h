#pragma once

#include "core/settings/Vec3.h"
#include "structure/objects/Polygon.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace tessaro {

// The records the steps of the CAD export hand each other. A facet is the
// object layer's polygon, which the objects' triangulations append: its first
// three corners, counter-clockwise seen from the side its normal points to,
// are the triangle; copies are deep. A default polygon has no corners, so
// facets are made with their three corners (makeFacet).
using Facet = Polygon;
// One surface (one material, one object, one particle), in production order.
using FacetList = PolygonList;

// One facet list per exported part (particle, streamline, trajectory) with an
// optional label per group; without labels every group is labelled 0xFFFF.
struct FacetGroups
{
    std::vector<FacetList> groups;
    std::vector<std::uint16_t> labels;

    std::uint16_t labelOf(std::size_t group) const { return labels.empty() ? 0xFFFF : labels[group]; }
};

// A point of an axis-aligned cut plane: the two coordinates other than the
// plane's axis.
template <typename T>
struct Vec2
{
    T x = T(0);
    T y = T(0);
};

// A closed loop of a cut plane; the last point joins the first.
using Polygon2D = std::vector<Vec2<double>>;
using Polygon2DList = std::vector<Polygon2D>;

// Entry m: red, green, blue in 0..1 of material ID m.
using MaterialColourTable = std::vector<Vec3<double>>;

// How the analytic objects are prepared for meshing.
enum class AnalyticExportMode : int
{
    Unprocessed = 0,
    CutToDomain = 1,
    PartitionOfUnity = 2,
};

// Exactly the mode's text ("Unprocessed", "CutToDomain", "PartitionOfUnity"),
// case-sensitive and untrimmed; false for every value outside 0..2.
bool matchesExportModeName(int mode, const QString& text);
// The mode's text; "Unprocessed", and a logged error, for a value outside 0..2.
QString exportModeName(int mode);

// A facet with the three corners in this order.
inline Facet makeFacet(const Vec3<double>& a, const Vec3<double>& b, const Vec3<double>& c)
{
    Facet f;
    f.corners = {a, b, c};
    return f;
}

}  // namespace tessaro
