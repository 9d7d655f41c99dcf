#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace tessaro::airway {

// A point or vector in model units (the trachea has diameter 1.8 and length
// 9.3 in them).
struct Point
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// One straight tube of the tree.
struct Segment
{
    Point start;
    Point end;
    double diameter = 0.0;
    int depth = 0; // dividing surfaces of the tube's region (the trachea's 0)
};

// The deck parameters of the growth.
struct AirwayParameters
{
    double threshold = 0.0;   // flow at or below which a daughter ends
    int accuracy = 0;         // sample points per axis of a volume estimate
    double minimum = 0.0;     // smallest share a dividing plane may leave
    double exclusion = 0.0;   // keep-out around ancestor tubes, squared radii
    double exponent = 3.0;    // n of the diameter law d^n = dA^n + dB^n
    double childLength = 0.0; // daughter length over diameter, first guess
    double rightLength = 0.0; // look-ahead factor that must leave the region
    double leftLength = 0.0;  // intermediate factor that must stay inside
};

// A pair of planes and a mode: mode -1 asks for the positive side of either
// plane, modes 0 and +1 for the positive side of both.
struct DividingSurface
{
    Point n1;
    double o1 = 0.0;
    Point n2;
    double o2 = 0.0;
    int mode = 0;

    bool satisfies(const Point& p) const;
    DividingSurface flipped() const;
};

struct AncestorTube
{
    Point start;
    Point direction;
    double length = 0.0;
    double diameter = 0.0;
};

struct RegionBox
{
    double x0 = 0.0;
    double x1 = 0.0;
    double y0 = 0.0;
    double y1 = 0.0;
    double z0 = 0.0;
    double z1 = 0.0;
};

// One branch still to be processed or recorded. Its region is the lung
// domain cut by surfaces 0 .. depth-1 and kept clear of its ancestors'
// tubes; its own dividing surface, which splits the region between its
// daughters, is surfaces[depth].
struct BranchRecord
{
    static constexpr int maxSurfaces = 35;
    static constexpr int maxTubes = 20;

    int id = 0;
    int status = 0; // negative: the branch ends
    int depth = 0;
    double ratio = 0.0;
    double flow = 0.0;
    double diameter = 0.0;
    Point start;
    Point end;
    Point direction;
    Point normal; // of the branching plane
    std::array<DividingSurface, maxSurfaces> surfaces{};
    std::array<AncestorTube, maxTubes> tubes{};
    RegionBox box;
};

bool inLungDomain(const Point& p);

// The surface scan of a daughter: the first of the 21 candidate planes whose
// share s of the region has 2·minimum < s < 1 - 2·minimum, else the first with
// minimum < s < 1 - minimum; -1 when none qualifies. share(i) is a volume
// estimate, the dominant cost of the growth, and is asked at most once per
// candidate.
int chooseDividingPlane(double minimum, const std::function<double(int)>& share);

// Grows the tree depth first, daughter A first, into segments (cleared
// first; at most 60,000). Deterministic: the same parameters give the same
// tree. Returns the number of segments to write.
std::size_t growAirways(const AirwayParameters& parameters, std::vector<Segment>& segments);

} // namespace tessaro::airway
