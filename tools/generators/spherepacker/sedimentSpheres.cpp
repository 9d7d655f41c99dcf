/*
 * Lets loose spheres sink along -z, one after another, until each comes to rest. A pass splits the
 * set into resting and loose spheres, files both in the cells of the gravity grid and drops the
 * loose ones from the lowest up. dropSphere alternates a vertical fall with a short sideways roll,
 * looking up obstacles in the grid. After each drop the sphere moves from its old cell's toDrop
 * list to its new cell's resting list, so that later spheres can land on it. The grid must be
 * initialized first, and the neighbour lists need one entry per sphere.
 */
#include "tools/generators/spherepacker/sedimentSpheres.h"

#include "tools/generators/spherepacker/GravityCell.h"
#include "tools/generators/spherepacker/PackerSettings.h"
#include "tools/generators/spherepacker/PackerTrajectory.h"
#include "tools/generators/spherepacker/SphereSet.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "core/TSUtilityLib/Timer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numeric>
#include <system_error>

namespace tessaro::packer {

namespace {

// Shifts a coordinate difference by at most one edge, which is enough for two points inside the
// box: with edge 1, 0.95 - 0.05 = 0.9 becomes -0.1.
double nearestImage(double d, double edge)
{
    if (d < -edge / 2.0)
        return d + edge;
    if (d > edge / 2.0)
        return d - edge;
    return d;
}

// Corrects by one edge only, so a move must be shorter than the box. A value equal to edge is
// kept, and GravityGrid::coordinate puts it into the last cell.
double wrapInto(double v, double edge)
{
    if (v < 0.0)
        return v + edge;
    if (v > edge)
        return v - edge;
    return v;
}

struct CellCoords
{
    int x;
    int y;
    int z;
};

CellCoords cellOf(const GravityGrid& grid, const PackerSettings& s, const Vec3<double>& p)
{
    return {grid.coordinate(p.x, s.boxX, grid.cx), grid.coordinate(p.y, s.boxY, grid.cy),
            grid.coordinate(p.z, s.boxZ, grid.cz)};
}

// Valid for a step of one cell past either end, as the neighbour loops make.
int wrapCell(int c, int n)
{
    return c < 0 ? c + n : (c >= n ? c - n : c);
}

// The lengths of one drop, all from the smallest length of the set.
struct DropLengths
{
    // A quarter, a hundredth and a five-hundredth of the smallest length are used. The contact
    // margin has to exceed the lift, or a sphere raised after its fall would no longer count the
    // one it landed on as a contact.
    double recordDistance; // trajectory spacing, first roll trial
    double lift;           // kept above a contact after a fall
    double contactMargin;  // extra reach of a contact
};

} // namespace

void GravityGrid::init(const PackerSettings& s)
{
    // With fewer than three cells, the steps -1 and +1 would wrap to the same cell: for two cells
    // and c = 0 the loops would visit 1, 0, 1. Its spheres would then be listed twice and falsify
    // the number of contacts that dropSphere decides by.
    cx = std::max(s.binsX, 3);
    cy = std::max(s.binsY, 3);
    cz = std::max(s.binsZ, 3);
    // Spheres far smaller than the box ask for one cell per final diameter;
    // filling that many would take the machine's memory before failing.
    const std::uint64_t count = std::uint64_t(cx) * std::uint64_t(cy) * std::uint64_t(cz);
    // Split so that the byte count of a huge grid cannot wrap.
    const std::uint64_t neededMiB =
        (count >> 20) * sizeof(GravityCell) + ((count & 0xfffff) * sizeof(GravityCell) >> 20);
    const std::uint64_t availableMiB = availableMemoryKB() >> 10;
    // A reported amount of 0 skips the check.
    if (availableMiB > 0 && neededMiB > availableMiB)
        logError("RozoDezovaz error: the sedimentation grid of %llu cells (%d x %d x %d) would need %llu MiB, more "
                 "than the %llu MiB of memory available: the spheres are too small for the box!\n",
                 static_cast<unsigned long long>(count), cx, cy, cz, static_cast<unsigned long long>(neededMiB),
                 static_cast<unsigned long long>(availableMiB));
    cells.assign(static_cast<std::size_t>(count), {});
    logDebug("Initializing %u 3d gravity-bins (%u x %u x %u).\n", static_cast<unsigned>(cells.size()),
             static_cast<unsigned>(cx), static_cast<unsigned>(cy), static_cast<unsigned>(cz));
}

// Clamps to the cells 0 to n - 1: with edge 1 and n = 4, 0.6 gives cell 2 and 1.0 gives cell 3.
// The negated test sends NaN to cell 0 along with negative values, so the cast never sees either.
int GravityGrid::coordinate(double v, double edge, int n) const
{
    const double c = v / edge * n;
    if (!(c > 0.0))
        return 0;
    return c >= n ? n - 1 : static_cast<int>(c);
}

bool stopRequested()
{
    std::error_code error;
    if (!std::filesystem::exists("stop", error))
        return false;
    logDebug("###############################\n");
    logDebug("Warning: user interrupt:\n");
    logDebug("Stop file detected and removed.\n");
    logDebug("Gracefully exiting.\n");
    logDebug("###############################\n");
    // Deleted so that the same file does not stop the next run as well.
    std::filesystem::remove("stop", error);
    return true;
}

void sortByHeight(std::vector<std::int32_t>& indices, std::vector<double>& heights)
{
    // A stable sort gives the order of the adjacent exchange sort (which never
    // swaps equal heights) in n log n.
    std::vector<std::size_t> order(indices.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return heights[a] > heights[b]; });
    std::vector<std::int32_t> sortedIndices(indices.size());
    std::vector<double> sortedHeights(heights.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        sortedIndices[k] = indices[order[k]];
        sortedHeights[k] = heights[order[k]];
    }
    indices.swap(sortedIndices);
    heights.swap(sortedHeights);
}

// Compares element by element, so the same neighbours found in another order count as a
// difference.
bool neighbourListsDiffer(const NeighbourLists& a, const NeighbourLists& b)
{
    if (a.size() != b.size())
        return true;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k] != b[k])
            return true;
    }
    return false;
}

// Each cycle falls to the nearest obstacle, collects the contacts, derives a horizontal direction
// from them and rolls a short way. The position in the set is changed in place, while the grid
// keeps the sphere in its old cell until sedimentSpheres refiles it. Without a contact search, as
// in a direct fall to the floor, contacts comes back empty.
void dropSphere(SphereSet& set, PackerSettings& s, std::int32_t sphere, std::vector<std::int32_t>& contacts,
                const GravityGrid& grid)
{
    const auto i = static_cast<std::size_t>(sphere);
    const double smallest = set.smallestLength(s);
    const DropLengths len{smallest / 4.0, smallest / 500.0, smallest / 100.0};
    const double ri = set.radii[i];
    Vec3<double>& p = set.positions[i];
    double path = 0.0;
    int cycles = 0;
    double previousX = 0.0;
    double previousY = 0.0;
    std::vector<std::int32_t> candidates;
    contacts.clear();

    for (;;) {
        // Fall: the nearest resting sphere below in the 3 x 3 columns.
        double fall = s.boxZ;
        const CellCoords c = cellOf(grid, s, p);
        const auto examine = [&](int x, int y, int z) {
            bool improved = false;
            for (const std::int32_t j : grid.cells[grid.index(x, y, z)].resting) {
                const auto& q = set.positions[static_cast<std::size_t>(j)];
                const double rj = set.radii[static_cast<std::size_t>(j)];
                const double hx = nearestImage(p.x - q.x, s.boxX);
                const double hy = nearestImage(p.y - q.y, s.boxY);
                const double h2 = hx * hx + hy * hy;
                const double reach = ri + rj;
                if (!(h2 < reach * reach))
                    continue;
                // A sphere through the top face obstructs at the floor.
                const double zj = q.z + rj > s.boxZ ? q.z - s.boxZ : q.z;
                // The drop until both surfaces touch. With radii 0.5, a horizontal offset of 0.6
                // and heights 3 and 1, o = 3 - 1 - 0.8 = 1.2 and the sphere would land at 1.8.
                // Negative values belong to spheres it is already beside or below, and a landing
                // at or under z = ri is left to the floor.
                const double o = p.z - zj - std::sqrt(reach * reach - h2);
                if (o >= 0.0 && o < fall && ri < p.z - o) {
                    fall = o;
                    improved = true;
                }
            }
            return improved;
        };
        for (int dx = -1; dx <= 1; ++dx) {
            const int x = wrapCell(c.x + dx, grid.cx);
            for (int dy = -1; dy <= 1; ++dy) {
                const int y = wrapCell(c.y + dy, grid.cy);
                if (s.packMode == 1) {
                    // Downward from the top; one layer more after the first
                    // layer that gave a new landing.
                    int landingLayer = -1;
                    for (int z = grid.cz - 1; z >= 0; --z) {
                        // The extra layer matters because a sphere centred lower, but larger or
                        // closer to the fall line, can be met first.
                        if (landingLayer >= 0 && z < landingLayer - 1)
                            break;
                        if (examine(x, y, z) && landingLayer < 0)
                            landingLayer = z;
                    }
                } else {
                    for (int z = c.z; z >= 0; --z)
                        examine(x, y, z);
                    // The top layer holds the spheres that reach through the top face and obstruct
                    // at the floor. Looking at it twice does no harm, since only a shorter fall is
                    // taken.
                    examine(x, y, grid.cz - 1);
                }
            }
        }
        bool onFloor = false;
        if (fall < s.boxZ) {
            // The small gap keeps o of the supporting sphere from rounding below 0 in the next
            // cycle, where it would be ignored and fallen through.
            p.z = p.z - fall + len.lift;
            path += fall - len.lift;
        } else {
            path += std::fabs(p.z - ri);
            p.z = ri;
            onFloor = true;
        }
        // Falls and rolls add up over the cycles until the spacing is reached, so short moves do
        // not each produce a record.
        if (s.writeTrajectory && path >= len.recordDistance) {
            ++s.timeIndex;
            recordSphere(s, set, static_cast<std::uint32_t>(i));
            path = 0.0;
        }
        if (onFloor)
            return;

        // Contacts and the candidates of the roll's overlap test.
        contacts.clear();
        candidates.clear();
        const CellCoords n = cellOf(grid, s, p);
        for (int dx = -1; dx <= 1; ++dx) {
            const int x = wrapCell(n.x + dx, grid.cx);
            for (int dy = -1; dy <= 1; ++dy) {
                const int y = wrapCell(n.y + dy, grid.cy);
                for (int dz = -1; dz <= 1; ++dz) {
                    // Wrapped along z too: a sphere through the top face
                    // that the fall met at the floor is a contact there.
                    const int z = wrapCell(n.z + dz, grid.cz);
                    const GravityCell& cell = grid.cells[grid.index(x, y, z)];
                    candidates.insert(candidates.end(), cell.resting.begin(), cell.resting.end());
                    // Spheres still waiting to drop also block the roll in pack mode 0. The
                    // falling sphere is itself among them, hence the test against its own index
                    // below.
                    if (s.packMode == 0)
                        candidates.insert(candidates.end(), cell.toDrop.begin(), cell.toDrop.end());
                }
            }
        }
        for (const std::int32_t j : candidates) {
            if (j == sphere)
                continue;
            const auto& q = set.positions[static_cast<std::size_t>(j)];
            double d2 = 0.0;
            for (int a = 0; a < 3; ++a) {
                const double d = nearestImage(p[a] - q[a], s.edge(a));
                d2 += d * d;
            }
            const double reach = ri + set.radii[static_cast<std::size_t>(j)] + len.contactMargin;
            if (std::sqrt(d2) < reach)
                contacts.push_back(j);
        }

        // Direction: away from the contacts, horizontally.
        double wx = 0.0;
        double wy = 0.0;
        for (const std::int32_t j : contacts) {
            const auto& q = set.positions[static_cast<std::size_t>(j)];
            const double hx = nearestImage(p.x - q.x, s.boxX);
            const double hy = nearestImage(p.y - q.y, s.boxY);
            const double h = std::sqrt(hx * hx + hy * hy);
            if (h == 0.0)
                continue;
            wx += hx / h;
            wy += hy / h;
        }
        const double a = std::sqrt(wx * wx + wy * wy);
        // Balanced exactly on top of one sphere, it leaves in a random direction.
        if (a == 0.0 && contacts.size() == 1) {
            const double ux = randomUnit() - 0.5;
            const double uy = randomUnit() - 0.5;
            const double u = std::sqrt(ux * ux + uy * uy);
            if (u > 0.0) {
                wx += ux / u;
                wy += uy / u;
            }
        }
        if (a < len.recordDistance && contacts.size() == 2) {
            // Along the valley between the two contacts, keeping the sense of
            // the previous roll.
            const auto& qa = set.positions[static_cast<std::size_t>(contacts[0])];
            const auto& qb = set.positions[static_cast<std::size_t>(contacts[1])];
            // The line between the contacts turned by 90 degrees: contacts at (0, 0) and (1, 0)
            // give (0, 1). After a roll along (0, -1) the dot product is -1 and the sense flips,
            // so the sphere does not roll back and forth. Before the first roll the dot product is
            // 0 and chance decides.
            const double px = nearestImage(qa.y - qb.y, s.boxY);
            const double py = nearestImage(qb.x - qa.x, s.boxX);
            const double dot = px * previousX + py * previousY;
            double sense = 1.0;
            if (dot < 0.0)
                sense = -1.0;
            else if (dot == 0.0)
                sense = randomUnit() - 0.5 <= 0.0 ? -1.0 : 1.0;
            wx = sense * px;
            wy = sense * py;
        }
        // Three contacts all around the sphere hold it, as their directions nearly cancel: 0, 120
        // and 240 degrees sum to 0. Contacts at 0, 60 and 120 degrees lie on one side, sum to
        // length 2 and let it roll on.
        if (contacts.size() == 3 && a < 1.0)
            return;
        const double w = std::sqrt(wx * wx + wy * wy);
        // No direction to roll in: the sphere rests where it is.
        if (!(w > 0.0))
            return;
        wx /= w;
        wy /= w;
        previousX = wx;
        previousY = wy;

        // Roll: halve the trial until the new place is free.
        const double x0 = p.x;
        const double y0 = p.y;
        double trial = len.recordDistance;
        // The trial is halved after each placement, so the step just taken is twice the value
        // left. For a smallest length of 1 the steps run from 0.25 down to 0.0039, where trial
        // falls to 0.00195, below the lift of 0.002. The sphere then counts as stuck and goes back
        // to where the roll began.
        do {
            p.x = wrapInto(x0 + trial * wx, s.boxX);
            p.y = wrapInto(y0 + trial * wy, s.boxY);
            trial *= 0.5;
        } while (set.overlapsAny(s, candidates, sphere, len.lift) && trial > len.lift);
        if (trial < len.lift) {
            p.x = x0;
            p.y = y0;
            return;
        }
        path += 2.0 * trial;

        // Bounds a sphere that keeps rolling without coming to rest; it stays at its last
        // position.
        if (++cycles > 100000) {
            logDebug("abort because of large counter.\n");
            return;
        }
    }
}

bool sedimentSpheres(SphereSet& set, PackerSettings& s, NeighbourLists& neighbours, GravityGrid& grid)
{
    if (s.packMode == 1) {
        logProgress("yCaption", "Piled Spheres");
        logProgress("xCaption", "time (seconds)");
    }
    std::vector<std::int32_t> loose;
    std::vector<double> heights;
    std::vector<bool> resting(set.count, false);
    for (std::uint32_t i = 0; i < set.count; ++i) {
        const double z = set.positions[i].z;
        const double r = set.radii[i];
        // Spheres touching the floor or cut by the top face stay fixed, and others can land on
        // them.
        if (z - r <= 0.0 || s.boxZ - z - r < 0.0) {
            resting[i] = true;
        } else {
            loose.push_back(static_cast<std::int32_t>(i));
            heights.push_back(z);
        }
    }
    // Leaves the grid and the neighbour lists untouched.
    if (loose.empty())
        return true;
    sortByHeight(loose, heights);

    // The lists may still hold the spheres of an earlier pass.
    for (auto& cell : grid.cells) {
        cell.resting.clear();
        cell.toDrop.clear();
    }
    for (std::uint32_t i = 0; i < set.count; ++i) {
        const CellCoords c = cellOf(grid, s, set.positions[i]);
        auto& cell = grid.cells[grid.index(c.x, c.y, c.z)];
        (resting[i] ? cell.resting : cell.toDrop).push_back(static_cast<std::int32_t>(i));
    }

    std::vector<std::int32_t> contacts;
    int t = 0;
    // The heights fall along the list, so walking it backwards drops the lowest sphere first and
    // those above find it already at rest.
    for (auto k = loose.size(); k-- > 0;) {
        const std::int32_t u = loose[k];
        const auto ui = static_cast<std::size_t>(u);
        ++t;
        if (s.writeTrajectory) {
            ++s.timeIndex;
            recordSphere(s, set, static_cast<std::uint32_t>(u));
        }
        // Must be read before the drop, which overwrites the position that leads to the old cell.
        const CellCoords old = cellOf(grid, s, set.positions[ui]);
        dropSphere(set, s, u, contacts, grid);
        if (t % 10 == 0) {
            logDebug("sphere %d sedimented, %d neighbours found.\n", t, static_cast<int>(contacts.size()));
            // The percentage refers to the whole set, including spheres that never fall: the tenth
            // drop of 200 spheres reports 4.
            if (s.packMode == 1)
                logProgress(static_cast<int>(100.0 * (t - 1) / set.count), Timer::elapsedSeconds(), t - 1.0);
        }
        neighbours[ui] = contacts;
        auto& from = grid.cells[grid.index(old.x, old.y, old.z)].toDrop;
        if (const auto at = std::find(from.begin(), from.end(), u); at != from.end())
            from.erase(at);
        const CellCoords now = cellOf(grid, s, set.positions[ui]);
        grid.cells[grid.index(now.x, now.y, now.z)].resting.push_back(u);
        // Asked only after the sphere is refiled, so the grid and the neighbour lists match the
        // positions when the pass ends early.
        if (stopRequested())
            return false;
    }
    return true;
}

} // namespace tessaro::packer
