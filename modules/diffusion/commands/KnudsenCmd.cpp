/*
 * Simulates molecules that collide with each other as well as with walls, and averages their hits,
 * paths and displacements. run does the work in one pass: it converts the inputs to voxel units,
 * follows each walk with flyToWall, then scales the sums back to SI units and formats them. The
 * outcome appears as report text, as a line in a growing text file and in the member normalized;
 * the result map stays empty.
 */
#include "modules/diffusion/commands/KnudsenCmd.h"

#include "app/core/TS.h"
#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"
#include "core/text/TextFormat.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "modules/diffusion/commands/VoxelFlight.h"

#include <cmath>
#include <cstdio>

namespace tessaro {

namespace {

// Six significant digits: 1234567 becomes 1.23457e+06.
QString knudsenNumber(double v)
{
    return QString::number(v, 'g', 6);
}

}  // namespace

bool KnudsenCmd::readParameters(SettingsMap& map)
{
    // Missing keys read as 0. Without a travel time the molecules stay at their starting points.
    numberOfWalks = map.getInt(QStringLiteral("NumberOfWalks"), 0);
    meanFreePath = map.getDouble(QStringLiteral("MeanFreePath"), 0.0);
    meanThermalVelocity = map.getDouble(QStringLiteral("MeanThermalVelocity"), 0.0);
    travelTime = map.getDouble(QStringLiteral("TravelTime"), 0.0);
    setResultFileName(map.getString(QStringLiteral("FileName"), QString()));
    return true;
}

bool KnudsenCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("NumberOfWalks"), numberOfWalks);
    map.put(QStringLiteral("MeanFreePath"), meanFreePath);
    map.put(QStringLiteral("MeanThermalVelocity"), meanThermalVelocity);
    map.put(QStringLiteral("TravelTime"), travelTime);
    map.put(QStringLiteral("FileName"), getResultFileName());
    return true;
}

bool KnudsenCmd::checkPreconditions()
{
    if (TS::instance().getVG())
        return true;
    m_errorMessage = QStringLiteral("No geometry created yet.");
    return false;
}

bool KnudsenCmd::run()
{
    TS& core = TS::instance();
    const VG* grid = core.getVG();
    if (!grid)
        return false;
    const double h = core.getVoxelLength();
    // Lengths are in voxels while time stays in seconds: 500 m/s at 1e-6 m per voxel gives w =
    // 5e8, and a free path of 1e-5 m gives lambda = 10.
    const double w = meanThermalVelocity / h;
    const double lambda = meanFreePath / h;
    const double s = std::sqrt(8.0 / M_PI);
    const double t = travelTime;
    const int n[3] = {grid->nx(), grid->ny(), grid->nz()};
    // Draws a whole new velocity, independent of the old one. Each component is normal with
    // standard deviation w / s, which makes the mean speed w.
    const auto maxwell = [&](double v[3]) {
        const double r = std::sqrt(-2.0 * std::log(randomUnit()));
        const double phi = 2.0 * M_PI * randomUnit();
        v[0] = r * std::cos(phi) * w / s;
        v[1] = r * std::sin(phi) * w / s;
        v[2] = std::sqrt(-2.0 * std::log(randomUnit())) * std::cos(2.0 * M_PI * randomUnit()) * w / s;
    };
    // Without a positive free path (or speed) a free time of zero or less
    // would never let the clock advance: no molecule collisions then, as in
    // the constant-speed walk.
    const auto freeFlight = [&](double rest) {
        // Exponential with mean lambda / w, cut to the time left: lambda = 10 and w = 5e8 give a
        // mean of 2e-8 s, and a draw of 0.5 gives 1.386e-8 s.
        return lambda > 0.0 && w > 0.0 ? std::min(-std::log(randomUnit()) * lambda / w, rest) : rest;
    };
    double m[9] = {};
    double pathSum = 0.0;
    double wallHits = 0.0;
    double moleculeHits = 0.0;
    double speedAfterMolecule = 0.0;
    double speedAfterWall = 0.0;
    double velocitySum[3] = {};
    {
        ProgressScope level(QStringLiteral("Calculating random walks"), numberOfWalks);
        for (int walk = 0; walk < numberOfWalks; ++walk) {
            double p[3];
            do {
                for (int a = 0; a < 3; ++a)
                    p[a] = randomUnit() * n[a];
            } while (grid->get(int(p[0]), int(p[1]), int(p[2])) != 0);
            const double start[3] = {p[0], p[1], p[2]};
            double v[3];
            maxwell(v);
            double elapsed = 0.0;
            double flight = freeFlight(t);
            while (t > 0.0 && elapsed < t) {
                const double speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                // A negative axis is taken as no wall within this flight; otherwise time and plane
                // tell when and where the wall is met.
                const FlightEnd end = flyToWall(*grid, p, v, flight);
                if (end.axis < 0) {
                    for (int a = 0; a < 3; ++a)
                        p[a] += v[a] * flight;
                    elapsed += flight;
                    pathSum += speed * flight;
                    // A flight that uses up the travel time ends the walk and does not count as a
                    // collision.
                    if (elapsed >= t)
                        break;
                    moleculeHits += 1.0;
                    maxwell(v);
                    // Only velocities after molecule collisions are summed. They have no preferred
                    // direction, so the average tends to 0 over many hits.
                    for (int a = 0; a < 3; ++a)
                        velocitySum[a] += v[a];
                    speedAfterMolecule += std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                } else {
                    for (int a = 0; a < 3; ++a)
                        p[a] += v[a] * end.time;
                    // The sum above may miss the plane by a rounding error, so the exact value is
                    // set.
                    p[end.axis] = end.plane;
                    elapsed += end.time;
                    pathSum += speed * end.time;
                    wallHits += 1.0;
                    const double normal = w * std::sqrt(-(M_PI / 4.0) * std::log(randomUnit()));
                    const double sign = v[end.axis] > 0.0 ? -1.0 : 1.0;
                    const double r = std::sqrt(-2.0 * std::log(randomUnit()));
                    const double phi = 2.0 * M_PI * randomUnit();
                    // The normal part has mean 0.785 w and points back into the pore. Fast
                    // molecules reach walls more often, so the mean speed after a wall hit tends
                    // to 3 pi / 8 = 1.178 times w, not to w.
                    v[end.axis] = sign * normal;
                    v[(end.axis + 2) % 3] = r * std::cos(phi) * w / s;
                    v[(end.axis + 1) % 3] = r * std::sin(phi) * w / s;
                    speedAfterWall += std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                }
                // Drawn anew after a wall hit too. The exponential law has no memory, so dropping
                // the rest of the old flight does not bias the free path.
                flight = freeFlight(t - elapsed);
            }
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    m[3 * i + j] += (p[i] - start[i]) * (p[j] - start[j]);
            ProgressData::instance().setValue(walk + 1);
            // Returns before any output, so a cancelled run leaves neither a report nor a line in
            // the text file.
            if (isProgressCancelled())
                return false;
        }
    }
    // With no walks the sums are 0, and dividing by 1 keeps them so.
    const double walks = numberOfWalks > 0 ? double(numberOfWalks) : 1.0;
    const double porosity = grid->volumeFraction(0);
    for (double& x : m)
        x *= h * h / walks;
    const double distance = pathSum * h / walks;
    const double hp = moleculeHits / walks;
    const double hw = wallHits / walks;
    // Averages over no hit are shown as 0 rather than NaN.
    const auto ratio = [](double a, double b) { return b != 0.0 ? a / b : 0.0; };
    const double afterMolecule = ratio(speedAfterMolecule * h, moleculeHits);
    const double afterWall = ratio(speedAfterWall * h, wallHits);
    QString text = QStringLiteral("\nnumber of random walks (input): %1<br>\n").arg(knudsenNumber(numberOfWalks));
    text += QStringLiteral("porosity (input):               %1<br>\n").arg(knudsenNumber(porosity));
    text += QStringLiteral("travel time (input):            %1 s<br>\n").arg(knudsenNumber(t));
    text += QStringLiteral("mean free path (input):         %1 um<br>\n").arg(knudsenNumber(meanFreePath * 1e6));
    text += QStringLiteral("mean thermal velocity (input):  %1 m/s <br>\n").arg(knudsenNumber(meanThermalVelocity));
    text += QStringLiteral("\nav. hits with wall :    %1<br>\n").arg(knudsenNumber(hw));
    text += QStringLiteral("av. hits with part.:    %1<br>\n").arg(knudsenNumber(hp));
    text += QStringLiteral("av. distance traveled:  %1 um<br>\n").arg(knudsenNumber(distance * 1e6));
    text += QStringLiteral("mean particle velocity: %1 m/s<br>\n").arg(knudsenNumber(ratio(distance, t)));
    // For a path of 100 um with 8 molecule hits and 2 wall hits per walk, the three lengths are
    // 12.5, 50 and 10 um; their inverses add up, 0.08 + 0.02 = 0.1.
    text += QStringLiteral("mean free path:         %1 um<br>\n").arg(knudsenNumber(ratio(distance, hp) * 1e6));
    text += QStringLiteral("char. length:           %1 um<br>\n").arg(knudsenNumber(ratio(distance, hw) * 1e6));
    text += QStringLiteral("effective length:       %1 um<br>\n").arg(knudsenNumber(ratio(distance, hp + hw) * 1e6));
    text += QStringLiteral("av. velocity after particle-particle hit: %1 m/s<br>\n").arg(knudsenNumber(afterMolecule));
    text += QStringLiteral("av. velocity after particle-wall hit:     %1 m/s<br>\n").arg(knudsenNumber(afterWall));
    text += QStringLiteral("\nmean quadratic displacement vector: (%1, %2, %3)  um²<br>\n<br>\n")
                .arg(knudsenNumber(m[0] * 1e12), knudsenNumber(m[4] * 1e12), knudsenNumber(m[8] * 1e12));
    text += QStringLiteral("average velocity: (%1,%2,%3) m/s <br>\n")
                .arg(knudsenNumber(ratio(velocitySum[0] * h, moleculeHits)),
                     knudsenNumber(ratio(velocitySum[1] * h, moleculeHits)),
                     knudsenNumber(ratio(velocitySum[2] * h, moleculeHits)));
    text += QStringLiteral("velocity sum: (%1,%2,%3) m/s <br>\n")
                .arg(knudsenNumber(velocitySum[0] * h), knudsenNumber(velocitySum[1] * h),
                     knudsenNumber(velocitySum[2] * h));
    QStringList physical;
    QStringList bulk;
    for (int i = 0; i < 9; ++i) {
        // Einstein relation times porosity: a mean square of 2e-10 m^2, porosity 0.5 and t = 1e-6
        // s give 5e-5 m^2/s, shown as 50.
        const double d = ratio(m[i] * porosity, t) * 0.5;
        // mm^2/s: the heading names the unit the factor 1e6 gives.
        physical << knudsenNumber(d * 1e6);
        // Relative to the free gas value speed * path / 3: at 500 m/s and 1e-5 m, d = 5e-5 gives
        // 0.03. A zero speed or path gives 0.
        normalized[i] = ratio(3.0 * d, meanThermalVelocity * meanFreePath);
        bulk << knudsenNumber(normalized[i]);
    }
    text += QStringLiteral("<h3> Diffusivity matrix (unit: mm<sup>2</sup>/s): </h3>") +
            makeHtmlTable(3, 3, physical, false, 1, 5);
    text += QStringLiteral("<h3> Diffusivity matrix (normalized): </h3>") + makeHtmlTable(3, 3, bulk, false, 1, 5);

    // Lines of earlier runs stay in the file, so a changed field order would mix two layouts.
    // Empty fields separate the groups. If the file cannot be opened, the line is skipped and the
    // command goes on.
    if (std::FILE* out = openVolumeFile(QStringLiteral("knudsen_results_excel.txt"), "a", false)) {
        std::fprintf(out, "%g;%g;%g;%g;%g;%d;;", meanFreePath, meanThermalVelocity,
                     4.0 / (M_PI * meanThermalVelocity * meanThermalVelocity), h, t, numberOfWalks);
        std::fprintf(out, "%g;%g;;", hw, hp);
        std::fprintf(out, "%g;%g;%g;%g;;%g;%g;%g\n", distance, ratio(distance, t), afterMolecule, afterWall,
                     normalized[0], normalized[4], normalized[8]);
        std::fclose(out);
    }
    SettingsMap none;
    return writeResultFile(none, text);
}

}  // namespace tessaro
