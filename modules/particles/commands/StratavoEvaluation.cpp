// Evaluation of the trajectories of a particle-tracking run: break-through
// and inlet-loss counts at the output times, number fields, diffusion
// statistics and the result page.
#include "modules/particles/commands/StratavoCmd.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/text/TextFormat.h"
#include "modules/particles/TrajectorySet.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstdio>

namespace tessaro {

namespace {

// Expects counts to hold nx * ny * nz entries with x running fastest, the order
// evaluateTrajectories uses: with nx = 10 and ny = 20, voxel (3, 4, 2) is entry (2 * 20 + 4) * 10
// + 3 = 443. Nothing is returned, so the evaluation goes on when a field can't be opened.
void stratavoWriteNumberField(const QString& fileName, int nx, int ny, int nz, double h,
                              const std::vector<std::int32_t>& counts)
{
    TufFile file(fileName);
    SettingsMap header;
    header.put("Nx", nx);
    header.put("Ny", ny);
    header.put("Nz", nz);
    header.put("VoxelLength", h);
    header.put("NumberOfImages", "1");
    header.put("NamesOfImages", "Particles");
    header.put("EntriesOfImages", "1");
    header.push("Image1");
    header.put("Names", "Number");
    header.put("Units", "1");
    header.put("Types", "int32");
    header.put("Grids", "center");
    header.pop(1);
    file.setHeader(header);
    std::FILE* out = file.openTyped(TufFile::writeMode, "num1");
    if (out == nullptr)
        return;  // skipped without a message
    std::fwrite(counts.data(), sizeof(std::int32_t), counts.size(), out);
    file.close();
}

// Writes one line per time with the time, the absolute and the relative number. The loop runs over
// times, so both number vectors must be at least as long.
bool stratavoWriteCurve(const QString& fileName, const std::vector<double>& times,
                        const std::vector<std::uint32_t>& absolute, const std::vector<std::int32_t>& relative)
{
    // fopen takes bytes, so the name is first converted to the encoding Qt uses for file names.
    std::FILE* f = std::fopen(QFile::encodeName(fileName).constData(), "w");
    if (f == nullptr)
        return false;
    for (std::size_t k = 0; k < times.size(); ++k)
        std::fprintf(f, "%le %u %u\n", times[k], absolute[k], unsigned(relative[k]));
    // Buffered data may reach the disk only at fclose, so its result is part of the success test.
    return std::fclose(f) == 0;
}

// v wrapped into [0, n); fmod keeps far points from looping.
double stratavoWrap(double v, int n)
{
    // fmod keeps the sign of v, so a negative remainder is moved up by n: with n = 100, -0.25
    // becomes 99.75 and 250.5 becomes 50.5.
    double w = std::fmod(v, double(n));
    if (w < 0.0)
        w += n;
    // A tiny negative remainder such as -1e-20 rounds to exactly n after the addition, which would
    // be one voxel too far; it is mapped to 0.
    return w >= n ? 0.0 : w;
}

}  // namespace

// Reads the trajectories, sums displacements for a diffusion test, then places the particles anew
// at each output time and counts them. The curves are returned for htmlReport, and the same
// numbers go into results and two text files. A curve file that can't be written throws, and
// results then has none of the new entries yet.
StratavoCurves StratavoCmd::evaluateTrajectories(SettingsMap& results)
{
    TrajectorySet set;
    // Positions are in voxels from here on: they are compared with nx, ny and nz, and the
    // displacements are multiplied by the voxel length when reported in metres.
    set.read(trajectoryFile, voxelLength);
    const std::int64_t n = std::int64_t(set.size());
    logDebug("The number of particles is %d.\n", int(n));

    Vec3<double> shift;
    double sumAbs = 0.0;
    double sumSquares = 0.0;
    // The signed shift can cancel while the other two sums can't: two particles moving 3 voxels in
    // opposite directions along x give a shift of 0, sumAbs 6 and sumSquares 18.
    if (diffusionTest) {
        for (std::int64_t i = 0; i < n; ++i) {
            const Trajectory& t = set.at(i);
            // front() and back() need at least one sample.
            if (t.samples.empty())
                continue;
            double squared = 0.0;
            for (std::size_t a = 0; a < 3; ++a) {
                const double d = double(t.samples.front().position[a]) - double(t.samples.back().position[a]);
                shift[int(a)] += d;
                squared += d * d;
            }
            sumAbs += std::sqrt(squared);
            sumSquares += squared;
        }
    }

    StratavoCurves curves;
    const QString base = getResultName();
    // The factors are widened before they are multiplied, as the product of three int sizes can
    // exceed int: 2000 cubed is 8e9.
    const std::size_t cells = std::size_t(nx) * std::size_t(ny) * std::size_t(nz);
    // The time is computed from k and not summed up, so rounding errors don't accumulate. With a
    // step of 0.25 and a maximal time of 0.5, the times are 0, 0.25 and 0.5. timeStep must be
    // above zero, since the loop ends when t passes maximalTime; a negative maximalTime gives
    // empty curves.
    for (std::int64_t k = 0;; ++k) {
        const double t = double(k) * timeStep;
        if (maximalTime < 0.0 || t > maximalTime)
            break;
        logDebug("The time is %le.\n", t);
        std::vector<std::int32_t> counts;
        if (writeParticleConcentration)
            counts.assign(cells, 0);
        // Both counters restart for each time, so the absolute numbers are snapshots and not
        // running totals.
        std::uint32_t passed = 0;
        std::uint32_t lost = 0;
        for (std::int64_t i = 0; i < n; ++i) {
            const Trajectory& trajectory = set.at(i);
            // A particle whose first sample lies after t has not started yet and is counted
            // nowhere.
            if (trajectory.samples.empty() || trajectory.samples.front().time > t)
                continue;
            const std::array<float, 3> p = trajectory.positionAt(t);
            // A non-finite point has no voxel; counting it would index
            // outside the grid.
            if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
                continue;
            // The grid is treated as periodic in x and y. z stays unwrapped, because leaving
            // through either end in z is what gets counted.
            const double x = stratavoWrap(p[0], nx);
            const double y = stratavoWrap(p[1], ny);
            const double z = p[2];
            // The margin of 0.001 voxel counts a particle that ends just short of the outlet as
            // passed: with nz = 100, z = 99.9995 has passed, 99.9 is in layer 99 and -0.2 is lost.
            // The first two tests also keep the layer index within 0 to nz - 1.
            if (z >= nz - 0.001)
                ++passed;
            else if (z < 0.0)
                ++lost;
            else if (writeParticleConcentration)
                ++counts[(std::size_t(z) * std::size_t(ny) + std::size_t(y)) * std::size_t(nx) + std::size_t(x)];
        }
        logDebug("The number of break through particles: %u.\n", passed);
        logDebug("Loss through the inlet particles:      %u.\n", lost);
        curves.times.push_back(t);
        curves.absoluteBreakThrough.push_back(passed);
        curves.absoluteInletLoss.push_back(lost);
        if (writeParticleConcentration) {
            char stamp[64];
            // The number starts at 1 and is padded to five digits, so files sort by time by name
            // up to 99999: k = 0 gives "_00001_0.000000e+00.num".
            std::snprintf(stamp, sizeof stamp, "_%05lld_%.6e.num", static_cast<long long>(k + 1), t);
            stratavoWriteNumberField(base + QString::fromLatin1(stamp), nx, ny, nz, voxelLength, counts);
        }
    }
    // Differences between neighbouring times; the first entry stays 0 even if particles are
    // already counted there. Absolute numbers 2, 5, 9 give 0, 3, 4. Converting before subtracting
    // lets a drop come out negative.
    const auto relative = [](const std::vector<std::uint32_t>& absolute) {
        std::vector<std::int32_t> r(absolute.size(), 0);
        for (std::size_t k = 1; k < absolute.size(); ++k)
            r[k] = std::int32_t(absolute[k]) - std::int32_t(absolute[k - 1]);
        return r;
    };
    curves.relativeBreakThrough = relative(curves.absoluteBreakThrough);
    curves.relativeInletLoss = relative(curves.absoluteInletLoss);
    if (!stratavoWriteCurve("breakThrough.txt", curves.times, curves.absoluteBreakThrough,
                            curves.relativeBreakThrough))
        throw FileWriteError(fileWriteErrorText("breakThrough.txt"));
    if (!stratavoWriteCurve("inletLoss.txt", curves.times, curves.absoluteInletLoss, curves.relativeInletLoss))
        throw FileWriteError(fileWriteErrorText("inletLoss.txt"));

    results.put("ParticlesFile", "TrackerFinalParticles.tpp");
    results.put("TrajectoriesFile", "Trajectories.tpt");
    results.put("BreakThroughCurve", "breakThrough.txt");
    results.put("Times", curves.times, "s");
    results.put("AbsoluteBreakThrough", curves.absoluteBreakThrough, "1");
    results.put("RelativeBreakThrough", curves.relativeBreakThrough, "1");
    results.put("AbsoluteInletLoss", curves.absoluteInletLoss, "1");
    results.put("RelativeInletLoss", curves.relativeInletLoss, "1");
    results.put("FlowDirection", "2");
    // The entry exists only if this run computed its own flow. Without it, htmlReport prints no
    // warning.
    if (!diffusionTest && !flowFromFile && !concentrationFromTrajectory)
        results.put("FlowAccuracyReached", flowConverged(flowSolver == 2 ? 1 : 0) ? 1 : 0);
    // n is the divisor below, so an empty set writes no Diffusion section.
    if (diffusionTest && n > 0) {
        const double h = voxelLength;
        results.push("Diffusion");
        results.put("AverageDisplacement", sumAbs * h / double(n), "m");
        results.put("AverageShift", Vec3<double>(shift[0] * h / double(n), shift[1] * h / double(n),
                                                 shift[2] * h / double(n)),
                    "m");
        // Uses the relation for diffusion in three dimensions, mean squared displacement = 6 * D *
        // time, which needs one common start time and hence a constant distribution. A mean square
        // of 6e-10 m^2 over 10 s gives 1e-11 m^2/s.
        if (particleStartTime.type == ValueDistribution::Constant)
            results.put("ComputedDiffusivity",
                        sumSquares * h * h / double(n) / 6.0 / (maximalTime - particleStartTime.value), "m^2/s");
        results.pop(1);
    }
    return curves;
}

// Needs the map that evaluateTrajectories has filled and the curves it returned; the optional
// accuracy entry decides on the warning block. The table shows break-through only, so inlet loss
// has to be taken from the result map or its text file.
QString StratavoCmd::htmlReport(SettingsMap& results, const StratavoCurves& curves) const
{
    QString page;
    if (results.contains("FlowAccuracyReached") && !results.getBool("FlowAccuracyReached")) {
        page += "<br>\n";
        page += "<b>!!!!!!!!!!!!!!!!!!!!!!!!! W A R N I N G  !!!!!!!!!!!!!!!!!!!!!!!!!!</b><br>\n";
        page += "Requested accuracy may not be reached in flow calculation. <br>\n";
        page += "<b>!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!</b><br>\n";
    }
    page += "<h3> Particle Break Through: </h3><br>\n";
    // The cells form one flat list, row by row, starting with the three headings. Its length must
    // stay three times the row count passed to makeHtmlTable: 101 times make 102 rows and 306
    // cells.
    QStringList cells{"time [s]", "absolute particle number", "relative particle number"};
    for (std::size_t k = 0; k < curves.times.size(); ++k)
        cells << QString::number(curves.times[k], 'g', 6) << QString::number(curves.absoluteBreakThrough[k])
              << QString::number(curves.relativeBreakThrough[k]);
    page += makeHtmlTable(int(curves.times.size()) + 1, 3, cells, false, 1, 5);
    page += "<h3> Information </h3><br>\n";
    page += "The particle numbers per voxel at a given time step are written to *.num files.";
    return page;
}

}  // namespace tessaro
