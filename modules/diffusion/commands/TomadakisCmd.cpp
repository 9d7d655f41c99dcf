/*
 * Estimates diffusivity by sending random walkers through the pore voxels (material 0) and
 * averaging the products of their displacements. The walk runs in voxel units at unit speed, so
 * time and distance are the same number; the averages return to metres only after the last walk.
 * flyToWall decides whether each flight ends at a wall or in the pore, and the two hit counts
 * become the path length statistics. The report is built from these sums, and the bulk normalized
 * tensor also stays in a member after a completed run.
 */
#include "modules/diffusion/commands/TomadakisCmd.h"

#include "app/core/TS.h"
#include "core/text/TextFormat.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "modules/diffusion/commands/VoxelFlight.h"

#include <cmath>

namespace tessaro {

namespace {

QString tomadakisNumber(double v)
{
    return QString::number(v, 'g', 6);
}

// An isotropic unit direction.
void tomadakisDirection(double d[3])
{
    // A cosine drawn uniformly, rather than a uniform polar angle, spreads directions evenly over
    // the sphere without crowding the poles.
    const double cosTheta = 1.0 - 2.0 * randomUnit();
    // The clamp keeps rounding from handing sqrt a tiny negative number when the cosine is near 1
    // or -1.
    const double sinTheta = std::sqrt(std::max(0.0, 1.0 - cosTheta * cosTheta));
    const double phi = 2.0 * M_PI * randomUnit() - M_PI;
    d[0] = std::cos(phi) * sinTheta;
    d[1] = std::sin(phi) * sinTheta;
    d[2] = cosTheta;
}

}  // namespace

bool TomadakisCmd::readParameters(SettingsMap& map)
{
    // A missing key reads as zero. For the mean free path, zero means that molecules never collide
    // with each other.
    numberOfWalks = map.getInt(QStringLiteral("NumberOfWalks"), 0);
    meanFreePath = map.getDouble(QStringLiteral("MeanFreePath"), 0.0);
    meanThermalVelocity = map.getDouble(QStringLiteral("MeanThermalVelocity"), 0.0);
    travelDistance = map.getDouble(QStringLiteral("TravelDistance"), 0.0);
    setResultFileName(map.getString(QStringLiteral("FileName"), QString()));
    return true;
}

bool TomadakisCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("NumberOfWalks"), numberOfWalks);
    map.put(QStringLiteral("MeanFreePath"), meanFreePath);
    map.put(QStringLiteral("MeanThermalVelocity"), meanThermalVelocity);
    map.put(QStringLiteral("TravelDistance"), travelDistance);
    map.put(QStringLiteral("FileName"), getResultFileName());
    return true;
}

bool TomadakisCmd::checkPreconditions()
{
    if (TS::instance().getVG())
        return true;
    m_errorMessage = QStringLiteral("No geometry created yet!\n");
    return false;
}

bool TomadakisCmd::run()
{
    TS& core = TS::instance();
    const VG* grid = core.getVG();
    if (!grid)
        return false;
    const double h = core.getVoxelLength();
    // With a voxel length of 1e-6 m, a mean free path of 5e-6 m becomes 5 voxels.
    const double lambda = meanFreePath / h;
    const double total = travelDistance / h;
    const int n[3] = {grid->nx(), grid->ny(), grid->nz()};
    const auto freePath = [&](double travelled) {
        const double rest = total - travelled;
        // The draw is cut to the distance left, so no flight overshoots the total; without a mean
        // free path one flight covers all the rest.
        return lambda > 0.0 ? std::min(rest, -lambda * std::log(randomUnit())) : rest;
    };
    double m[9] = {};
    double wallHits = 0.0;
    double moleculeHits = 0.0;
    {
        ProgressScope level(QStringLiteral("Calculating random walks"), numberOfWalks);
        for (int walk = 0; walk < numberOfWalks; ++walk) {
            double p[3];
            do {
                // Draws again until the point lies in material 0, which spreads the starts evenly
                // over the pore volume.
                for (int a = 0; a < 3; ++a)
                    p[a] = randomUnit() * n[a];
            } while (grid->get(int(p[0]), int(p[1]), int(p[2])) != 0);
            const double start[3] = {p[0], p[1], p[2]};
            double d[3];
            tomadakisDirection(d);
            double travelled = 0.0;
            double flight = freePath(travelled);
            while (total > 0.0 && travelled < total) {
                // Unit speed: times are distances.
                const FlightEnd end = flyToWall(*grid, p, d, flight);
                if (end.axis < 0) {
                    // Positions are never wrapped back into the grid, so the displacement keeps
                    // counting across periodic repeats.
                    for (int a = 0; a < 3; ++a)
                        p[a] += d[a] * flight;
                    travelled += flight;
                    // A flight that ends because the distance is used up is not a collision, so
                    // this leaves before the count.
                    if (travelled >= total)
                        break;
                    moleculeHits += 1.0;
                    tomadakisDirection(d);
                } else {
                    for (int a = 0; a < 3; ++a)
                        p[a] += d[a] * end.time;
                    // The exact plane replaces the rounded sum. On a whole coordinate flyToWall
                    // picks the neighbouring cell by the direction's sign, so a walker leaving
                    // plane 5 downwards starts in cell 4, not in the wall.
                    p[end.axis] = end.plane;
                    travelled += end.time;
                    wallHits += 1.0;
                    // Uniform cosine of the new normal component, away from the wall.
                    const double c = d[end.axis] > 0.0 ? randomUnit() : randomUnit() - 1.0;
                    // The shift by a quarter turn makes cos(theta) equal to -c. A hit with d
                    // positive and c = 0.25 leaves with normal component -0.25 and tangential
                    // length 0.968.
                    const double theta = std::asin(c) + M_PI / 2.0;
                    const double phi = 2.0 * M_PI * randomUnit() - M_PI;
                    d[end.axis] = std::cos(theta);
                    d[(end.axis + 2) % 3] = std::sin(theta) * std::cos(phi);
                    d[(end.axis + 1) % 3] = std::sin(theta) * std::sin(phi);
                }
                // Drawing afresh after a wall hit is unbiased, because an exponential free path
                // has no memory of the distance already flown.
                flight = freePath(travelled);
            }
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    m[3 * i + j] += (p[i] - start[i]) * (p[j] - start[j]);
            ProgressData::instance().setValue(walk + 1);
            // Cancelling takes effect between walks and leaves before normalized or the result
            // file is written.
            if (isProgressCancelled())
                return false;
        }
    }
    const double walks = numberOfWalks > 0 ? double(numberOfWalks) : 1.0;
    for (double& x : m)
        x *= h * h / walks;
    const double porosity = grid->volumeFraction(0);
    const double L = travelDistance;
    const auto ratio = [](double a, double b) { return b != 0.0 ? a / b : 0.0; };
    // Total distance over all hits: 100 walks of 1e-3 m with 400 molecule and 600 wall hits give
    // 0.1 / 1000 = 1e-4 m.
    const double effective = ratio(walks * L, moleculeHits + wallHits);
    QString text = QStringLiteral("<br>\nnumber of random walks (input): %1<br>\n").arg(numberOfWalks);
    text += QStringLiteral("porosity (input): %1<br>\n").arg(tomadakisNumber(porosity));
    text += QStringLiteral("travel distance (input): %1 m<br>\n").arg(tomadakisNumber(L));
    text += meanFreePath > 0.0 ? QStringLiteral("mean free path (input): %1 m<br>\n").arg(tomadakisNumber(meanFreePath))
                               : QStringLiteral("mean free path (input): infinity<br>\n");
    text += QStringLiteral("mean thermal velocity (input): %1 m/s <br>\n").arg(tomadakisNumber(meanThermalVelocity));
    text += QStringLiteral("<br>av. hits with wall : %1<br>\n").arg(tomadakisNumber(wallHits / walks));
    text += QStringLiteral("av. hits with part.: %1<br>\n").arg(tomadakisNumber(moleculeHits / walks));
    text += QStringLiteral("Effective mean pathlength: %1 m<br>\n").arg(tomadakisNumber(effective));
    // Without molecule collisions (or wall hits) these lengths are unbounded.
    const auto unbounded = [&](double a, double b) {
        return b != 0.0 ? tomadakisNumber(a / b) : QStringLiteral("infinity");
    };
    text += QStringLiteral("Mean free path from hit statistics: %1 m<br>\n").arg(unbounded(walks * L, moleculeHits));
    text += QStringLiteral("Characteristic length of structure: %1 m<br>\n").arg(unbounded(walks * L, wallHits));
    text += QStringLiteral("Knudsen number: %1<br><br>\n").arg(unbounded(wallHits, moleculeHits));
    text += QStringLiteral("Mean quadratic displacement vector: (%1, %2, %3)  m<sup>2</sup><br>\n<br>\n")
                .arg(tomadakisNumber(m[0]), tomadakisNumber(m[4]), tomadakisNumber(m[8]));
    QStringList physical;
    QStringList bulk;
    for (int i = 0; i < 9; ++i) {
        // Mean square displacement over twice the travel time L / velocity, scaled by porosity.
        physical << tomadakisNumber(ratio(porosity * m[i] * meanThermalVelocity, L) * 0.5);
        // The same diffusivity divided by the bulk value meanFreePath * velocity / 3, so the
        // velocity cancels. With a zero mean free path ratio makes every entry 0.
        normalized[i] = ratio(m[i] * 3.0 * porosity, L * meanFreePath) * 0.5;
        bulk << tomadakisNumber(normalized[i]);
    }
    text += QStringLiteral("<h3> Diffusivity tensor (unit: m<sup>2</sup>/s) </h3>") +
            makeHtmlTable(3, 3, physical, false, 1, 5);
    text += QStringLiteral("<h3> Diffusivity tensor (bulk normalized) </h3>") + makeHtmlTable(3, 3, bulk, false, 1, 5);
    // Compares the displacement expected of free motion with the effective path length, 2/3 * L *
    // effective, with the measured one per axis. For L = 1e-3 and effective = 1e-4 that is
    // 6.67e-8, so a measured 3.33e-8 gives 2.
    text += QStringLiteral("<br>Tortuosity factor: (%1,%2,%3)<br>\n")
                .arg(tomadakisNumber(ratio(2.0 / 3.0 * L * effective, m[0])),
                     tomadakisNumber(ratio(2.0 / 3.0 * L * effective, m[4])),
                     tomadakisNumber(ratio(2.0 / 3.0 * L * effective, m[8])));
    SettingsMap none;
    return writeResultFile(none, text);
}

}  // namespace tessaro
