/*
 * Works out on voxel grids which pore space a sphere of a given radius can occupy, and which radii
 * a drainage or imbibition run has to visit. The input is first recoded so that fluid-filled pore
 * is material 0, then reservoir layers are padded on; the later steps rely on that coding. Centres
 * come from comparing squared distances with a squared radius, and growing them by the radius
 * gives the covered region. The centre searches overwrite the whole phase grid, while growing only
 * adds code 1. An incomplete distance map sets m_distanceCancelled without stopping the work, so
 * callers test that flag before using the phases.
 */
#include "modules/twophase/commands/CapillaryPressureCmd.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "modules/poreanalysis/ChordRayCaster.h"
#include "modules/statistics/components/Connectivity.h"
#include "structure/grid/VG.h"
#include "structure/grid/VGT.h"
#include "structure/grid/distancemap/NewDistanceMap.h"

#include <omp.h>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// Which of the 16 material IDs occur in a grid.
std::array<bool, 16> presentIDs(const VG& grid)
{
    std::array<bool, 16> present{};
    for (int z = 0; z < grid.nz(); ++z)
        for (int y = 0; y < grid.ny(); ++y)
            for (int x = 0; x < grid.nx(); ++x)
                present[grid.get(x, y, z) & 15u] = true;
    return present;
}

double radians(double degrees)
{
    return degrees * M_PI / 180.0;
}

}  // namespace

// Recoding goes through a 16-entry table, so each voxel needs one lookup however many materials
// merge. The input structure is left as it is; the results are working, m_mergedFluidID and
// m_closedPoreID.
void CapillaryPressureCmd::prepareWorkingStructure(const VG& structure, VG& working, bool mergeWetting,
                                                   bool mergeNonWetting)
{
    working.resize(structure.nx(), structure.ny(), structure.nz());
    std::array<unsigned char, 16> map{};
    for (unsigned char i = 0; i < 16; ++i)
        map[i] = i;
    // The lowest ID whose fluid is merged, or -1 when none matches, which leaves the table an
    // identity. With merged fluids in 2 and 5, both entries first become 2; the exchange below
    // then sends 2 and 5 to 0, and 0 to 2.
    int merged = -1;
    for (int i = 0; i < 16; ++i) {
        const QString& fluid = m_materials[std::size_t(i)].fluidName;
        if ((mergeWetting && fluid == m_wettingFluidName) || (mergeNonWetting && fluid == m_nonWettingFluidName)) {
            if (merged < 0)
                merged = i;
            map[std::size_t(i)] = static_cast<unsigned char>(merged);
        }
    }
    // The fluid-filled pore of both phases becomes material 0; the voxels of
    // 0 take the merged ID in exchange.
    if (merged > 0)
        for (unsigned char& v : map)
            v = v == merged ? 0 : v == 0 ? static_cast<unsigned char>(merged) : v;
    // The ID that the voxels of the input's material 0 now carry, or 0 when no exchange took
    // place.
    m_mergedFluidID = std::max(merged, 0);
    for (int z = 0; z < structure.nz(); ++z)
        for (int y = 0; y < structure.ny(); ++y)
            for (int x = 0; x < structure.nx(); ++x)
                working.set(x, y, z, map[structure.get(x, y, z) & 15u]);

    m_closedPoreID = noPhaseID;
    if (m_closedPorosity) {
        const std::array<bool, 16> present = presentIDs(structure);
        const auto isPhaseID = [this](int id) {
            return std::find(m_phaseIDs.begin(), m_phaseIDs.end(), unsigned(id)) != m_phaseIDs.end();
        };
        int closedID = int(noPhaseID);
        // Counting down leaves the lowest ID that the structure does not use and that is no phase
        // ID: with 0 to 2 in use and 3 and 4 as phase IDs, this gives 5.
        for (int i = 15; i >= 0; --i)
            if (!present[std::size_t(i)] && !isPhaseID(i))
                closedID = i;
        // An unfilled pore material of the structure is where closed pores go.
        for (int i = 0; i < 16; ++i) {
            const ConstituentMaterial& m = m_materials[std::size_t(i)];
            if (present[std::size_t(i)] && m.materialType == 0 && !m.hasFluid)
                closedID = i;
        }
        m_closedPoreID = closedID;
        std::array<bool, 6> faces{};
        bool anyFace = false;
        for (std::size_t f = 0; f < 6; ++f) {
            // A pore counts as open when it reaches a reservoir of either fluid.
            faces[f] = m_wettingReservoir[f] || m_nonWettingReservoir[f];
            anyFace = anyFace || faces[f];
        }
        // Without a reservoir face no pore could be told open from closed, so nothing is
        // relabelled then. An ID of 16 or more does not fit a 4-bit voxel.
        if (anyFace && closedID < 16)
            reassignUnconnected(working, faces, 0, closedID);
    }
    // Comes after the closed pores have left material 0, because the runs divide by
    // working.voxelCount(0) to get saturations.
    working.gatherStatistics();
}

void CapillaryPressureCmd::reassignUnconnected(VG& grid, const std::array<bool, 6>& faces, unsigned material,
                                               int newMaterial) const
{
    // "NeighborhoodMode" 0 is 6 neighbours, 2 is 26, as the relabelling counts.
    reassignUnconnectedComponents(grid, faces, material, newMaterial, m_neighborhood == 0 ? 0 : 2, m_periodic[0],
                                  m_periodic[1], m_periodic[2]);
}

// The padding is as thick as the radius, in voxels, that belongs to the minimal pressure by the
// Young-Laplace relation, cut to a whole number. A tension of 0.0325, an angle of 0 degrees, a
// pressure of 10000 and a voxel length of 1e-6 give 6.5, so 6 layers. Only faces with a
// non-wetting reservoir are padded; the order is low x, high x, low y, high y, low z, high z.
std::array<int, 6> CapillaryPressureCmd::reservoirLayers() const
{
    int t = 0;
    if (m_extendDomain && m_minimalPressure > 0.0) {
        const double h = TS::instance().getVoxelLength();
        t = int(std::trunc(2.0 * m_surfaceTension * std::cos(radians(m_contactAngle)) / (m_minimalPressure * h)));
    }
    std::array<int, 6> layers{};
    for (std::size_t f = 0; f < 6; ++f)
        layers[f] = m_nonWettingReservoir[f] ? t : 0;
    return layers;
}

// The padding keeps the cleared value, which reads as open pore in a material grid and as unmarked
// in a marker grid, so both kinds can be extended here and stay aligned voxel by voxel. The input
// lands at the offset of the low-side layers, which the runs use again as the corner of their
// inner box.
void CapillaryPressureCmd::addReservoirs(const VG& grid, VG& extended, int& nx, int& ny, int& nz) const
{
    const std::array<int, 6> layers = reservoirLayers();
    nx = grid.nx() + layers[0] + layers[1];
    ny = grid.ny() + layers[2] + layers[3];
    nz = grid.nz() + layers[4] + layers[5];
    extended.resize(nx, ny, nz);
    extended.clear();
    for (int z = 0; z < grid.nz(); ++z)
        for (int y = 0; y < grid.ny(); ++y)
            for (int x = 0; x < grid.nx(); ++x)
                extended.set(x + layers[0], y + layers[2], z + layers[4], grid.get(x, y, z));
    extended.gatherStatistics();
    logMessage("original geometry size : %d %d %d\n", grid.nx(), grid.ny(), grid.nz());
    logMessage("geometry + inlet size : %d %d %d\n", nx, ny, nz);
}

// Turns the sphere's radius into the distance its centre must keep from a given solid, so that a
// contact angle shrinks the required clearance instead of changing the sphere.
double CapillaryPressureCmd::effectiveRadius(float radius, int material) const
{
    if (m_contactAngleMode == ConstantAngle)
        return radius;
    const ContactAngleRecord& record = m_contactAngles[std::size_t(material & 15)];
    const double cosTheta = std::cos(radians(record.angle.contactAngle()));
    const double r = radius;
    if (m_contactAngleMode == MultipleSchulz || record.angle.solidCurvatureType() == 1)
        return r * cosTheta;
    const double h = record.angle.solidCurvatureRadius();
    // Third side of a triangle with sides r and h, less h. For r = 4, h = 3 and 60 degrees this is
    // the root of 16 + 9 + 12, less 3, about 3.08; at 0 degrees it is r itself, and for a very
    // large h it approaches r times the cosine.
    return std::sqrt(r * r + h * h + 2.0 * r * h * cosTheta) - h;
}

void CapillaryPressureCmd::findDrainageCentres(const VG& domain, VG& phases, const VGBase<unsigned int>& squaredDistance,
                                               float radius) const
{
    const int nx = domain.nx();
    const int ny = domain.ny();
    const int nz = domain.nz();
    if (m_contactAngleMode == ConstantAngle) {
        // Squared distances are integers, so rounding the bound down loses nothing: radius 2.5
        // gives bound 6, which rejects a squared distance of 6 and accepts 8, just as 6.25 would.
        const unsigned bound = unsigned(std::floor(double(radius) * double(radius)));
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    phases.set(x, y, z, squaredDistance.get(x, y, z) > bound ? 1 : 0);
        return;
    }
    // With angles per material every voxel starts as a centre, and each solid present then strikes
    // out those too close to it. A pore voxel stays a centre only if it passes the test of every
    // material.
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                phases.set(x, y, z, 1);
    const std::array<bool, 16> present = presentIDs(domain);
    for (int i = 1; i < 16; ++i) {
        if (!present[std::size_t(i)])
            continue;
        // The map is built anew on each call, so one radius step costs a distance map for each
        // solid material present.
        NewDistanceMap<unsigned char> toMaterial(omp_get_max_threads());
        if (!toMaterial.compute(&domain, {false, false, false}, Equals<unsigned char>(i)))
            m_distanceCancelled = true;
        const double f = effectiveRadius(radius, i);
        const unsigned bound = unsigned(std::floor(f * f));
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x) {
                    const unsigned char d = domain.get(x, y, z);
                    // A voxel of material i has distance 0 to itself, so this test also clears the
                    // solid. Voxels of other solids are left to their own material's pass.
                    if ((d == 0 || d == i) && toMaterial.get(x, y, z) <= bound)
                        phases.set(x, y, z, 0);
                }
    }
}

// Adds to code 1 the pore voxels within the radius of a voxel already coded 1. The map is finished
// before the first write, so new voxels do not spread further within the call.
void CapillaryPressureCmd::growDrainageRegion(const VG& domain, VG& phases, float radius) const
{
    NewDistanceMap<unsigned char> toCentres(omp_get_max_threads());
    if (!toCentres.compute(&phases, {false, false, false}, Equals<unsigned char>(1)))
        m_distanceCancelled = true;
    const unsigned bound = unsigned(std::trunc(double(radius) * double(radius)));
    for (int z = 0; z < domain.nz(); ++z)
        for (int y = 0; y < domain.ny(); ++y)
            for (int x = 0; x < domain.nx(); ++x)
                if (domain.get(x, y, z) == 0 && toCentres.get(x, y, z) <= bound)
                    phases.set(x, y, z, 1);
}

// Unlike the drainage search, this one separates pore where the sphere does not fit (2) from solid
// (0), because the unfitting pore is where the wetting fluid sits.
void CapillaryPressureCmd::findImbibitionCentres(const VG& domain, VG& phases,
                                                 const VGBase<unsigned int>& squaredDistance, float radius) const
{
    const int nx = domain.nx();
    const int ny = domain.ny();
    const int nz = domain.nz();
    if (m_contactAngleMode == ConstantAngle) {
        const unsigned bound = unsigned(std::floor(double(radius) * double(radius)));
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    phases.set(x, y, z, squaredDistance.get(x, y, z) > bound ? 1 : domain.get(x, y, z) != 0 ? 0 : 2);
        return;
    }
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                phases.set(x, y, z, 1);
    const std::array<bool, 16> present = presentIDs(domain);
    for (int i = 1; i < 16; ++i) {
        if (!present[std::size_t(i)])
            continue;
        NewDistanceMap<unsigned char> toMaterial(omp_get_max_threads());
        if (!toMaterial.compute(&domain, {false, false, false}, Equals<unsigned char>(i)))
            m_distanceCancelled = true;
        const double f = effectiveRadius(radius, i);
        const unsigned bound = unsigned(std::floor(f * f));
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x) {
                    // Every pass clears all solids, not just material i. A pore voxel that one
                    // material turned to 2 is not set back by a later pass, so the strictest
                    // material decides.
                    if (domain.get(x, y, z) != 0)
                        phases.set(x, y, z, 0);
                    else if (toMaterial.get(x, y, z) <= bound)
                        phases.set(x, y, z, 2);
                }
    }
}

void CapillaryPressureCmd::growImbibitionRegion(const VG& domain, VG& phases, float radius) const
{
    // Growing turns the 2s within reach of a centre back into 1, so that code 2 remains only in
    // corners and throats the sphere cannot cover.
    growDrainageRegion(domain, phases, radius);
}

void CapillaryPressureCmd::drainageRadiusRange(int variant, const VG& domain, unsigned maxSquared, double& start,
                                               double& maxRadius, int& steps) const
{
    const double q = std::sqrt(double(maxSquared));
    const bool window = m_radiusWindow && variant == 0;
    if (!window) {
        maxRadius = q;
        const std::array<bool, 16> present = presentIDs(domain);
        for (int i = 1; i < 16; ++i) {
            if (!present[std::size_t(i)] || m_contactAngleMode == ConstantAngle)
                continue;
            const ContactAngleProperty& angle = m_contactAngles[std::size_t(i)].angle;
            if (angle.contactAngle() >= 90.0)
                continue;
            // Inverts the effective radius: a clearance q is needed by a sphere of radius q / c,
            // so q = 6 at 60 degrees calls for a start at 12.
            const double c = std::cos(radians(angle.contactAngle()));
            if (m_contactAngleMode == MultipleSchulz) {
                maxRadius = std::max(maxRadius, q / c);
            } else if (angle.solidCurvatureType() != 1) {
                const double h = angle.solidCurvatureRadius();
                maxRadius = std::max(maxRadius, std::sqrt(std::pow(h * c, 2) + std::pow(q + h, 2) + h * h) - h * c);
            }
        }
        // Rounding up to a multiple of the step makes the radii end on 0. A largest squared
        // distance of 30 gives 5.48, and with a step of 0.5 the run starts at 5.5.
        start = std::ceil(maxRadius / m_stepSize) * m_stepSize;
    } else {
        maxRadius = m_radiusMax;
        start = m_radiusMax;
    }
    const double minimum = m_radiusWindow ? m_radiusMin : 0.0;
    steps = int(std::ceil((maxRadius - minimum) / m_stepSize));
}

void CapillaryPressureCmd::imbibitionRadiusRange(int variant, const VG& working, unsigned maxSquared, double& start,
                                                 double& maxRadius, int& steps) const
{
    const double a = double(maxSquared);
    const std::array<bool, 16> present = presentIDs(working);
    double c = 0.0;
    int b = 2;
    // Looks for the first whole radius from 2 on whose smallest positive effective radius,
    // squared, reaches the largest squared distance. With maxSquared 20 and one solid at 60
    // degrees under the plain cosine rule, 8 gives 16 and fails, 9 gives 20.25 and ends the
    // search.
    for (;; ++b) {
        double smallest = -1.0;
        for (int i = 1; i < 16; ++i) {
            if (!present[std::size_t(i)])
                continue;
            const double e = effectiveRadius(float(b), i);
            if (e > 0.0 && (smallest < 0.0 || e < smallest))
                smallest = e;
        }
        if (smallest > c)
            c = smallest;
        // A pass without any positive radius ends the search at once.
        if (c * c >= a || (b == 2 && smallest < 0.0))
            break;
    }
    start = variant == 0 && m_radiusWindow ? m_radiusMin : 0.0;
    if (m_radiusWindow)
        maxRadius = m_radiusMax;
    else
        maxRadius = m_contactAngleMode == ConstantAngle ? std::sqrt(a) : double(b);
    steps = int(std::ceil((maxRadius - start) / m_stepSize));
    logMessage("max pore size: %f, running imbibition for radii: [%f - %f]\n", std::sqrt(a), start, maxRadius);
}

std::optional<double> CapillaryPressureCmd::mediumChordLength() const
{
    const VG* structure = TS::instance().getVG();
    if (!structure)
        return std::nullopt;
    const EqualToPore pore(*this);
    VGT<unsigned char> mask(structure->nx(), structure->ny(), structure->nz());
    // Solid and other non-pore voxels get 1, and only chords of that value enter the mean.
    for (int z = 0; z < structure->nz(); ++z)
        for (int y = 0; y < structure->ny(); ++y)
            for (int x = 0; x < structure->nx(); ++x)
                mask.set(x, y, z, pore.test(structure->get(x, y, z)) ? 0 : 1);
    double sum = 0.0;
    std::uint64_t count = 0;
    const int directions[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const auto& d : directions) {
        ChordRayCaster caster(mask, d[0], d[1], d[2], true, true, true);
        std::vector<ChordSegment> segments;
        std::uint64_t voxels = 0;
        while (caster.nextRay(segments, voxels))
            for (const ChordSegment& s : segments)
                // Length 0 marks a line that never leaves the medium.
                if (s.value == 1 && s.length > 0) {
                    sum += s.length;
                    ++count;
                }
    }
    // Without a chord there is no mean to form; the caller then leaves the result entry out.
    if (count == 0)
        return std::nullopt;
    return sum / double(count);
}

}  // namespace tessaro
