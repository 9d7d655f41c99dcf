/*
 * Moves flow data between EFVsimple and the outside: restart files in and out, an inlet velocity
 * profile, relaxation factors and the check quantity of a run. readRestart picks one of two
 * readers by file name. Both get a plan made from restartRunOf, load the stored values into p, u,
 * v and w, and then convert units and apply the caller's scale factor. The .vap reader also fills
 * inlet and outlet layers, from companion files or by extrapolation, and rebuilds a mirrored half.
 * Cells are addressed with x fastest, l = i + nx * (j + ny * k), so the solver's extents must be
 * set before a restart is read.
 */
#include "tools/pdesolver/simple/SimpleServices.h"

#include "core/TSTufLib/StringMap.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/settings/vocabulary/KeyVocabularyText.h"
#include "tools/generators/input/solverInput.h"
#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/output/FlowOutput.h"
#include "tools/pdesolver/s_field.h"
#include "tools/pdesolver/simple/EFVsimple.h"
#include "tools/pdesolver/simple/RestartInput.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <vector>
#include <memory>

namespace tessaro::pdesolver {

// The time since the epoch is first cut to whole milliseconds and then split, so both parts come
// from one reading of the clock: 1234567 ms gives 1234 seconds and 567 milliseconds.
void readClock(ClockReading& reading)
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    reading.seconds = ms / 1000;
    reading.milliseconds = ms % 1000;
}

// Starts the velocity along a flagged axis from a profile that carries the same volume flow
// through each cross-section, and puts the outlet pressure on the last plane. inletCount returns
// the number of fluid voxels in plane 0. It is left untouched when no axis is flagged.
void EFVsimple::setupVelocityInlet(const s_field& grid, std::uint64_t& inletCount)
{
    EFVsimple& s = *this;
    const bool flags[3] = {s.vinPoutX, s.vinPoutY, s.vinPoutZ};
    const std::array<std::uint64_t, 3> size{s.nx, s.ny, s.nz};
    const std::array<std::uint64_t, 3> stride{1, s.nx, s.nx * s.ny};
    Vector* comp[3] = {&s.u, &s.v, &s.w};
    for (int a = 0; a < 3; ++a) {
        if (!flags[a])
            continue;
        // The two axes that span the plane across a: 1 and 2 for x, 0 and 2 for y, 0 and 1 for z.
        const int b = a == 0 ? 1 : 0;
        const int c = a == 2 ? 1 : 2;
        double* phi = comp[a]->data();
        // Fluid voxels of the plane at index t; a grid value of 0 marks fluid.
        auto planeCount = [&](std::uint64_t t) {
            std::uint64_t count = 0;
            for (std::uint64_t jc = 0; jc < size[c]; ++jc)
                for (std::uint64_t jb = 0; jb < size[b]; ++jb)
                    if (grid.at(t * stride[a] + jb * stride[b] + jc * stride[c]) == 0)
                        ++count;
            return count;
        };
        const std::uint64_t n0 = planeCount(0);
        inletCount = n0;
        if (n0 == 0)
            logError("The velocity inlet plane (index 0 of the %c axis) has no fluid voxel, so no flow can "
                     "enter the domain.\n",
                     "xyz"[a]);
        // The given velocity is taken as the mean over the whole plane, solid included, so it is
        // raised to keep the same flow through the fluid part. With 50 fluid voxels in a 10 x 10
        // plane it doubles. The solver's own value is overwritten, so a second call on the same
        // solver would scale it again.
        s.inletVelocity = static_cast<double>(size[b] * size[c]) / static_cast<double>(n0) * s.inletVelocity;
        for (std::uint64_t t = 0; t < size[a]; ++t) {
            // ni cannot be zero where it divides below: that line is reached at a fluid voxel of
            // plane t, which planeCount has counted. Following the example of 50 inlet voxels, a
            // plane with 25 gets twice the raised inlet velocity.
            const std::uint64_t ni = t == 0 ? n0 : planeCount(t);
            for (std::uint64_t jc = 0; jc < size[c]; ++jc)
                for (std::uint64_t jb = 0; jb < size[b]; ++jb) {
                    const std::uint64_t l = t * stride[a] + jb * stride[b] + jc * stride[c];
                    if (grid.at(l) != 0)
                        continue;
                    // Plane 0 must be handled first, because l - stride[a] has no upstream voxel
                    // there and would wrap around. Further in, a value is set where the voxel and
                    // its upstream neighbour are both fluid; other entries keep what they held.
                    if (t == 0)
                        phi[l] = s.inletVelocity;
                    else if (grid.at(l - stride[a]) == 0)
                        phi[l] = static_cast<double>(n0) * s.inletVelocity / static_cast<double>(ni);
                }
        }
        // The pressure goes on the last plane in solid and fluid voxels alike.
        for (std::uint64_t jc = 0; jc < size[c]; ++jc)
            for (std::uint64_t jb = 0; jb < size[b]; ++jb)
                *s.p.at((size[a] - 1) * stride[a] + jb * stride[b] + jc * stride[c]) = s.outletPressure;
    }
}

// A snapshot of plain values, so the restart readers can plan against the current run without
// access to the solver. It has to be taken after extents, flow direction and added layers are
// final.
RestartRun restartRunOf(const EFVsimple& s)
{
    RestartRun run;
    run.extents = {s.nx, s.ny, s.nz};
    run.flowDir = s.flowDir;
    run.force = {s.forceX, s.forceY, s.forceZ};
    run.pressureDifference = s.pressureDifference;
    run.density = s.density;
    run.viscosity = s.viscosity;
    run.voxelLength = s.voxelLength;
    run.meanVelocity = s.meanVelocity;
    run.meanVelocityGiven = s.meanVelocityGiven;
    run.mirrorDomain = s.mirrorDomain;
    run.vinPout = {s.vinPoutX, s.vinPoutY, s.vinPoutZ};
    run.noSlip = {s.noSlipX, s.noSlipY, s.noSlipZ};
    run.addInletOut = s.addInletOut;
    run.inletLength = s.inletLength;
    run.outletLength = s.outletLength;
    return run;
}

// Reads two consecutive images from the stream, velocity and then pressure, into the box of the
// solver's grid that begins at start. Values stay in the file's units; the caller converts them
// later, and also closes the file. A short file ends the read with the cells so far already
// overwritten.
void EFVsimple::readVapData(const TufFile& tuf, std::FILE* file, const std::string& fileName,
                            const std::array<std::uint64_t, 3>& stored, const std::array<std::uint64_t, 3>& start,
                            const std::array<std::uint64_t, 3>& size)
{
    EFVsimple& s = *this;
    if (!restartBlockFits(stored, size))
        return;
    Vector* velocity[3] = {&s.u, &s.v, &s.w};
    // The two images may differ in precision, so the type is looked up for each.
    const bool doubles[2] = {restartImageIsDouble(tuf, "Image1:Types"), restartImageIsDouble(tuf, "Image2:Types")};
    for (int image = 0; image < 2; ++image) {
        // Velocity is stored interleaved, three numbers per cell, and pressure as one. With
        // size[0] = 100 a row is therefore 300 or 100 values.
        const std::size_t width = image == 0 ? 3 : 1;
        std::vector<double> row(size[0] * width);
        std::vector<float> rowf(size[0] * width);
        for (std::uint64_t k = 0; k < size[2]; ++k)
            for (std::uint64_t j = 0; j < size[1]; ++j) {
                const bool ok = doubles[image]
                                    ? std::fread(row.data(), sizeof(double), row.size(), file) == row.size()
                                    : std::fread(rowf.data(), sizeof(float), rowf.size(), file) == rowf.size();
                if (!ok) {
                    logError("Error reading %s: the file is shorter than its header says.\n", fileName.c_str());
                    return;
                }
                // Floats are widened here so that the copy into the fields handles one type.
                if (!doubles[image])
                    std::copy(rowf.begin(), rowf.end(), row.begin());
                for (std::uint64_t i = 0; i < size[0]; ++i) {
                    // The file is walked in its own order, while the target index uses the
                    // solver's nx and ny. This lets a smaller stored box land inside a larger
                    // grid.
                    const std::uint64_t l = (start[0] + i) + s.nx * ((start[1] + j) + s.ny * (start[2] + k));
                    if (image == 0)
                        for (std::size_t c = 0; c < 3; ++c)
                            *velocity[c]->at(l) = row[3 * i + c];
                    else
                        *s.p.at(l) = row[i];
                }
            }
    }
}

// Fills the layers added before or after the stored domain. A companion file is preferred; without
// one the layers are extrapolated from the cells next to them, so the main box has to be loaded
// first.
void EFVsimple::readRestartRegion(const std::string& fileName, bool inflow, std::uint64_t inflowLength,
                                  std::uint64_t outflowLength)
{
    EFVsimple& s = *this;
    const std::string name = restartRegionName(fileName, inflow);
    TufFile tuf(name);
    std::FILE* file = fileExists(name) ? tuf.open(TufFile::readMode) : nullptr;
    if (!file) {
        logDebug(inflow ? ".ivap from the restat files is not read. Extrapolation is made for inflow region.\n"
                        : ".ovap from the restat files is not read. Extrapolation is made for outflow region.\n");
        if (inflow)
            s.extrapolateInletLayers();
        else
            s.extrapolateOutletLayers();
        return;
    }
    const std::array<std::uint64_t, 3> stored{restartHeaderCount(tuf, "Nx", name), restartHeaderCount(tuf, "Ny", name),
                                              restartHeaderCount(tuf, "Nz", name)};
    std::array<std::uint64_t, 3> start{};
    std::array<std::uint64_t, 3> size{};
    // Both lengths are passed for either region; start and size come back as the place of the
    // wanted layers in the current grid.
    restartRegionBox(restartRunOf(s), inflow, inflowLength, outflowLength, start, size);
    readVapData(tuf, file, name, stored, start, size);
    tuf.close();
}

// One bad item rejects the whole list, so a caller does not work with a list that has silently
// lost entries. " 7" gives 7 and "12abc" gives 12, while an empty text or "2147483648" gives
// nullopt. An empty list is a valid result, distinct from nullopt.
std::optional<std::vector<std::int32_t>> readIntList(const StringMap& map, const char* key)
{
    // Items are not trimmed by the split: blanks before the digits and
    // anything after them are passed over, as a decimal integer reads.
    std::vector<std::int32_t> values;
    for (const std::string& text : map.getStringVector(key)) {
        const char* first = text.c_str();
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
        // otherwise reject a good number.
        errno = 0;
        const long long value = std::strtoll(first, &end, 10);
        if (end == first || errno == ERANGE || value < std::numeric_limits<std::int32_t>::min() ||
            value > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        values.push_back(static_cast<std::int32_t>(value));
    }
    return values;
}

// Reads the format that holds p, u, v and w cell by cell, then converts to the units of this run.
// The fields are sized here, so they may be empty on entry. After a failed read they hold a mix of
// stored and older values, not yet converted.
void EFVsimple::readLegacyRestart(const std::string& path, int rescale, double scaleFactor)
{
    EFVsimple& s = *this;
    LegacyRestartPlan plan;
    if (!openLegacyRestart(path, restartRunOf(s), plan))
        return;
    std::FILE* file = plan.file;
    const bool inFloat = plan.asFloat;
    Vector* fields[4] = {&s.p, &s.u, &s.v, &s.w};
    for (Vector* field : fields)
        field->resize(s.n);
    // The order of fields is the order in the file: the four values of cell 0, then those of cell
    // 1, and so on.
    for (std::uint64_t l = 0; l < s.n; ++l) {
        for (Vector* field : fields) {
            double value = 0.0;
            bool ok = false;
            if (inFloat) {
                float x = 0.0F;
                ok = std::fread(&x, 4, 1, file) == 1;
                value = x;
            } else {
                ok = std::fread(&value, 8, 1, file) == 1;
            }
            if (!ok) {
                std::fclose(file);
                logError("Error reading %s: the file ended early.\n", plan.fieldName.c_str());
                return;
            }
            *field->at(l) = value;
        }
    }
    std::fclose(file);

    const std::array<std::uint64_t, 3> N{s.nx, s.ny, s.nz};
    // The pressure conversion depends on the position along the flow axis, which is recovered from
    // the linear index. With nx = 4, ny = 3 and flow along y, l = 17 gives 17 / 4 = 4 and 4 % 3 =
    // 1, the second y layer.
    const std::uint64_t Nd = N[static_cast<std::size_t>(s.flowDir)];
    const std::uint64_t strideD = s.flowDir == 0 ? 1 : (s.flowDir == 1 ? s.nx : s.nx * s.ny);
    for (std::uint64_t l = 0; l < s.n; ++l) {
        *s.p.at(l) = plan.pressure(*s.p.at(l), (l / strideD) % Nd);
        *s.u.at(l) = plan.velocity(*s.u.at(l));
        *s.v.at(l) = plan.velocity(*s.v.at(l));
        *s.w.at(l) = plan.velocity(*s.w.at(l));
    }
    // 1 multiplies the velocities by the factor and 2 divides by it; other values leave them as
    // converted. The pressure is not rescaled.
    if (rescale == 1 || rescale == 2)
        for (Vector* vel : {&s.u, &s.v, &s.w}) {
            if (rescale == 1)
                vel->scale(scaleFactor);
            else
                vel->scaleInverse(scaleFactor);
        }
    logDebug("############## The End of Restart File Information ##############\n");
}

// Names ending in ".vap" go to the TUF-based reader, others to the legacy one. The comparison is
// case-sensitive, so ".VAP" counts as legacy.
void EFVsimple::readRestart(const std::string& fileName, int rescale, double scaleFactor)
{
    if (!fileExists(fileName)) {
        logError("%s file does not exist!\n", fileName.c_str());
        return;
    }
    // The length test comes first because size() - 4 is unsigned and would wrap for shorter names.
    if (fileName.size() < 4 || fileName.compare(fileName.size() - 4, 4, ".vap") != 0) {
        readLegacyRestart(fileName, rescale, scaleFactor);
        return;
    }
    readVapRestart(fileName, rescale, scaleFactor);
}

// The steps depend on their order: main box, added layers, unit conversion, mirrored half,
// rescaling. Unlike the legacy reader this one does not size the fields, so p, u, v and w must
// already hold n cells.
void EFVsimple::readVapRestart(const std::string& fileName, int rescale, double scaleFactor)
{
    EFVsimple& s = *this;
    logDebug("################ Start of reading restart File ################\n");
    TufFile tuf(fileName);
    std::FILE* file = nullptr;
    VapRestartPlan plan;
    if (!openVapRestart(tuf, file, fileName, restartRunOf(s), plan))
        return;
    logDebug("%-30s: %7.5e\n", "scaleFactor  was", plan.velocityScale);
    logDebug("%-30s: %7.5e\n", "scaleFactorP was ", plan.pressureScale);
    // Stored box: the stored extents placed at the start corner (along the
    // mirror axis only the stored half).
    readVapData(tuf, file, fileName, plan.stored, plan.start, plan.stored);
    tuf.close();
    if (plan.readRegions) {
        // offsets holds the layers before the box for x, y and z in entries 0 to 2 and those after
        // it in 3 to 5. For flow along z the pair is entries 2 and 5.
        const std::uint64_t offIn = plan.offsets[static_cast<std::size_t>(s.flowDir)];
        const std::uint64_t offOut = plan.offsets[static_cast<std::size_t>(s.flowDir) + 3];
        if (offIn != 0)
            readRestartRegion(fileName, true, offIn, offOut);
        if (offOut != 0)
            readRestartRegion(fileName, false, offIn, offOut);
    } else if (plan.extrapolate) {
        s.extrapolateInletLayers();
        s.extrapolateOutletLayers();
    }

    // The conversion runs over the whole grid, so the added layers must be in place and still in
    // file units by now; layers filled later would keep the wrong scale.
    const std::size_t d = static_cast<std::size_t>(s.flowDir);
    for (std::uint64_t k = 0; k < s.nz; ++k)
        for (std::uint64_t j = 0; j < s.ny; ++j)
            for (std::uint64_t i = 0; i < s.nx; ++i) {
                const std::uint64_t l = i + s.nx * (j + s.ny * k);
                *s.u.at(l) = plan.velocity(*s.u.at(l));
                *s.v.at(l) = plan.velocity(*s.v.at(l));
                *s.w.at(l) = plan.velocity(*s.w.at(l));
                *s.p.at(l) = plan.pressure(*s.p.at(l), d == 0 ? i : (d == 1 ? j : k));
            }
    // Rebuilds the upper half along the mirror axis from the lower half. It follows the conversion
    // because the pressure conversion depends on position: the image has to copy finished values.
    if (s.mirrorDomain >= 1 && s.mirrorDomain <= 3) {
        const std::array<std::uint64_t, 3> current{s.nx, s.ny, s.nz};
        const std::size_t m = static_cast<std::size_t>(s.mirrorDomain - 1);
        Vector* comp[3] = {&s.u, &s.v, &s.w};
        for (std::uint64_t k = 0; k < s.nz; ++k)
            for (std::uint64_t j = 0; j < s.ny; ++j)
                for (std::uint64_t i = 0; i < s.nx; ++i) {
                    std::array<std::uint64_t, 3> x{i, j, k};
                    if (x[m] < current[m] / 2)
                        continue;
                    std::array<std::uint64_t, 3> y = x;
                    // Reflects the index about the middle: with 8 cells, 4 takes from 3 and 7 from
                    // 0. Sources lie in the lower half, which this loop does not write.
                    y[m] = current[m] - 1 - x[m];
                    const std::uint64_t to = x[0] + s.nx * (x[1] + s.ny * x[2]);
                    const std::uint64_t from = y[0] + s.nx * (y[1] + s.ny * y[2]);
                    // The velocity along the mirror axis is even across the middle plane, while
                    // the other two components and the pressure are odd and change sign.
                    for (std::size_t c = 0; c < 3; ++c)
                        *comp[c]->at(to) = c == m ? *comp[c]->at(from) : -*comp[c]->at(from);
                    *s.p.at(to) = -*s.p.at(from);
                }
    }
    if (rescale == 1 || rescale == 2)
        for (Vector* f : {&s.u, &s.v, &s.w}) {
            if (rescale == 1)
                f->scale(scaleFactor);
            else
                f->scaleInverse(scaleFactor);
        }
    logDebug("############## End of reading restart file ##############\n");
}

// Lets a running solve pick up new factors. The current values serve as defaults, so a key that is
// absent leaves its factor as it was.
void readControlFile(EFVsimple& /*solver*/, const std::string& fileName, double& relaxVelocity,
                     double& relaxPressure)
{
    std::FILE* file = std::fopen(fileName.c_str(), "r");
    if (!file) {
        logDebug("Couldn't open control file: %s\n", fileName.c_str());
        logDebug("RelaxationVelocity and RelaxationPressure are not changed.\n");
        logDebug("Please try again.\n");
        return;
    }
    logDebug("################ The Information of Control File ################\n");
    StringMap map;
    map.read(file, true);
    std::fclose(file);
    solverInput input(map, fileName);
    const double velocity = input.getDouble(keys::text::RelaxationVelocity, false, relaxVelocity);
    const double pressure = input.getDouble(keys::text::RelaxationPressure, false, relaxPressure);
    // A factor outside (0, 2] would stall or blow up the running solve.
    auto take = [](const char* key, double value, double& factor) {
        if (std::isfinite(value) && value > 0.0 && value <= 2.0)
            factor = value;
        else
            logDebug("%s %g of the control file is ignored: it must lie in (0, 2].\n", key, value);
    };
    // The factors are judged one by one: a velocity factor of 2.5 is ignored while a pressure
    // factor of 0.3 from the same file is still taken.
    take(keys::text::RelaxationVelocity, velocity, relaxVelocity);
    take(keys::text::RelaxationPressure, pressure, relaxPressure);
}

// Gathers the run's settings next to the fields and leaves the writing to FlowOutput. An empty
// file name means that no restart is wanted.
void EFVsimple::saveRestart(Vector& pf, const Vector& uf, const Vector& vf, const Vector& wf,
                            const std::string& fileName, const s_field& grid) const
{
    if (fileName.empty())
        return;
    FlowOutput::Inputs in;
    in.creatorName = solverName;
    // Inputs holds addresses, not copies, so the fields and the grid must stay alive until
    // writeFlowField has returned.
    in.p = &pf;
    in.u = &uf;
    in.v = &vf;
    in.w = &wf;
    in.stoppingFlag = flag;
    in.iterations = static_cast<std::int32_t>(iterations);
    in.runtime = runtime;
    in.memoryUsage = MemoryTracker::instance().peak();
    in.structure = &grid;
    in.force = {forceX, forceY, forceZ};
    in.voxelLength = voxelLength;
    in.viscosity = viscosity;
    in.density = density;
    in.pressureDifference = pressureDifference;
    in.boxel = {dx, dy, dz}; // relative lengths; the writer multiplies by voxelLength
    in.forceFile.assign(1, ' '); // one blank: no force file
    in.mirrorAxis = mirrorDomain;
    in.symmetric = {symmetricX, symmetricY, symmetricZ};
    in.vinPout = {vinPoutX, vinPoutY, vinPoutZ};
    in.noSlip = {noSlipX, noSlipY, noSlipZ};
    in.inletOutlet = addInletOut;
    in.inletLength = static_cast<std::uint32_t>(inletLength);
    in.outletLength = static_cast<std::uint32_t>(outletLength);
    FlowOutput output(in);
    output.writeFlowField(fileName, outputPrecisionFloat != 0, velocityInterpolation, false, meanVelocity,
                          meanVelocityGiven, false, 0);
}

// K is mean * L * L / f times a correction for the units, which is 1 when f = rho * dp * L * L /
// (N * mu * mu). With mu = 1e-3, rho = 1000, L = 1e-6, N = 100 and dp = 1000 that force is 0.01,
// and K is mean * 1e-10. N, f, mean, mu, rho, L and dp appear in divisors or under roots on the
// way, so a run without force or pressure difference has no meaningful result.
double checkQuantity(const CheckQuantityInputs& in, const std::function<double()>& pressureDrop)
{
    const double N = in.cells;
    const double f = in.force;
    const double mean = in.meanVelocity;
    const double L = in.voxelLength;
    const double mu = in.viscosity;
    const double rho = in.density;
    const double dp = in.pressureDifference;
    // The scale from the numerical mean velocity to m^2.
    const double K = std::sqrt(mu * f * mu / rho / L / L / dp) * std::sqrt(N) * mean * L * L / f;
    if (in.stoppingToleranceType == 7) {
        // Density times the squared ratio of given to numerical velocity turns the numerical
        // pressure into a physical one: 0.002 given against 0.001 computed multiplies by 4 * rho.
        if (in.meanVelocityGiven)
            return pressureDrop() * in.numericalViscosity * in.givenMeanVelocity * rho * in.givenMeanVelocity / mean
                   / mean;
        // Darcy's law solved for the velocity: K times the pressure gradient dp / (N * L), divided
        // by the viscosity.
        return dp / N / L * K / mu;
    }
    // The added layers count in N but hardly resist the flow, so the length is cut to the porous
    // part: 120 cells with 10 added at either end scale K by 100 / 120. Type 7 has returned before
    // this point.
    if (in.addInletOutlet)
        return K * (N - in.outletLength - in.inletLength) / N;
    return K;
}

} // namespace tessaro::pdesolver
