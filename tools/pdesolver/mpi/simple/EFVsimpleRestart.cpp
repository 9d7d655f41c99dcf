// Restart input and output of the distributed solver. The files are the
// serial solver's. Rank 0 checks a restart file's header with the serial
// solver's code and sends every process the cells of its own planes, one z
// plane at a time; each process converts its slab with the serial
// arithmetic. Checkpoints are written from the slabs by the distributed flow
// writer, rank 0 receiving one z plane at a time.

#include "tools/pdesolver/mpi/simple/EFVsimple.h"

#include "core/TSTufLib/StringMap.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/settings/vocabulary/KeyVocabularyText.h"
#include "tools/generators/input/solverInput.h"
#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/TimerScope.h"
#include "tools/pdesolver/mpi/core/CollectiveChecks.h"
#include "tools/pdesolver/mpi/core/CollectiveError.h"
#include "tools/pdesolver/mpi/core/MpiMessages.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"
#include "tools/pdesolver/mpi/output/FlowOutput.h"
#include "tools/pdesolver/output/FlowOutput.h"
#include "tools/pdesolver/simple/RestartInput.h"

#include <mpi.h>

#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace tessaro::pdesolver::mpi {

namespace {

// Fills u, v, w and p from a .vap file or from a text restart set, and writes the fields back as a
// checkpoint. Both loaders keep one order: rank 0 opens and checks the input, its verdict and
// conversion plan are shared, the raw values reach the own planes, and only then are they
// converted, rescaled and exchanged. Mirroring, for .vap input, sits between conversion and
// rescaling. The methods that load or save are collective, so every process must enter them and
// take the same branches. Overlap planes count as valid only after the closing exchange.
constexpr int mirrorTag = 8;

// Runs work on rank 0 alone; a fault there (thrown, or reported by a
// logError that returned) ends every process alike with rank 0's text.
void onRootOrFailEverywhere(int rank, const std::function<bool()>& work)
{
    // The other ranks keep failed = 0 and wait in the broadcast, so every process has to reach
    // this call, even though work runs on rank 0 only.
    int failed = 0;
    std::string text;
    if (rank == 0) {
        try {
            // A false result carries no text, so the error thrown below is then empty.
            failed = work() ? 0 : 1;
        } catch (const std::exception& error) {
            failed = 1;
            text = error.what();
        }
    }
    MPI_Bcast(&failed, 1, MPI_INT, 0, MPI_COMM_WORLD);
    if (failed == 0)
        return;
    // The length goes first because the other ranks must size their string before the characters
    // arrive.
    int length = static_cast<int>(text.size());
    MPI_Bcast(&length, 1, MPI_INT, 0, MPI_COMM_WORLD);
    text.resize(static_cast<std::size_t>(length));
    MPI_Bcast(text.data(), length, MPI_CHAR, 0, MPI_COMM_WORLD);
    throw CollectiveError(text);
}

// Rank 0's value of a plain record on every process.
template <typename T>
void broadcastRecord(T& value)
{
    // The value travels as raw bytes, so a type owning memory, such as a std::string, cannot be
    // sent this way. That is why text has its own function below.
    static_assert(std::is_trivially_copyable_v<T>);
    broadcastBytes(&value, sizeof value, 0);
}

void broadcastText(std::string& text)
{
    // A fixed 64-bit length is sent first; afterwards resize leaves rank 0's text as it is and
    // makes room for it on the others.
    std::uint64_t length = text.size();
    broadcastRecord(length);
    text.resize(length);
    broadcastBytes(text.data(), length, 0);
}

std::string shorterThanHeader(const std::string& fileName, const char*, std::uint32_t)
{
    // Handed to scatterBlock as the maker of its message for a file that ends early. Only the file
    // name is used.
    return "Error reading " + fileName + ": the file is shorter than its header says.\n";
}

} // namespace

pdesolver::RestartRun EFVsimple::restartRun() const
{
    // Snapshot of this run's set-up in the form the serial restart code takes. It is built from
    // members alone, without messages, so any process may call it.
    pdesolver::RestartRun run;
    run.extents = {nx, ny, nz};
    run.flowDir = flowDirection;
    run.force = bodyForce;
    run.pressureDifference = pressureDifference;
    run.density = density;
    run.viscosity = viscosity;
    run.voxelLength = voxelLength;
    run.meanVelocity = meanVelocityValue;
    run.meanVelocityGiven = meanVelocityGiven;
    run.mirrorDomain = mirrorDomain;
    run.vinPout = {vinPoutX, vinPoutY, vinPoutZ};
    run.noSlip = {noSlipX, noSlipY, noSlipZ};
    run.addInletOut = addInletOutlet;
    run.inletLength = inletLength;
    run.outletLength = outletLength;
    // These last three values are fixed for this solver and not taken from its settings.
    run.lengthKeysReplaceOffsets = true;
    run.extentsMessagePrefix = "0 ";
    run.requiredTag = "VAP1";
    return run;
}

void EFVsimple::loadRestart(const std::string& fileName, int rescale, double scaleFactor)
{
    TimerScope timer("EFVsimple::loadRestart");
    // Only rank 0 looks at the file system. The answer is broadcast so that all processes fail or
    // go on together.
    int exists = rank == 0 && pdesolver::fileExists(fileName) ? 1 : 0;
    MPI_Bcast(&exists, 1, MPI_INT, 0, MPI_COMM_WORLD);
    if (exists == 0)
        failOnEveryRank(rank, "%s file does not exist!\n", fileName.c_str());
    // The length test comes first because size() - 4 would wrap round for shorter names. The
    // comparison is case-sensitive, so "a.vap" takes the .vap path while "a.VAP" is read as a text
    // set.
    if (fileName.size() < 4 || fileName.compare(fileName.size() - 4, 4, ".vap") != 0)
        loadRestartText(fileName, rescale, scaleFactor);
    else
        loadRestartVap(fileName, rescale, scaleFactor);
}

namespace {

// The stored values of the own planes in this run's scaling, cell by cell
// as the serial reader converts them (c: the coordinate along the flow
// axis).
template <typename Plan>
void convertOwnPlanes(const Plan& plan, const std::array<OverlapVolumeD*, 4>& fields, int flowDirection)
{
    // The order of fields is u, v, w, p. Values are converted in place, so this must run exactly
    // once per load, and after all raw values, including those of inlet and outlet layers, are in
    // the slab.
    OverlapVolumeD& u = *fields[0];
    const std::uint64_t ny = u.ny(), nz = u.nz();
    for (std::uint64_t i = 0; i < u.ownPlanes(); ++i) {
        const std::uint64_t l = u.lowerOverlap() + i;
        // The pressure conversion needs the position in the whole grid, not in the slab: with
        // firstPlane() = 16 the own plane i = 2 has x = 18.
        const std::uint64_t x = u.firstPlane() + i;
        for (std::uint64_t j = 0; j < ny; ++j)
            for (std::uint64_t k = 0; k < nz; ++k) {
                const std::uint64_t e = u.index(l, j, k);
                for (int f = 0; f < 3; ++f)
                    (*fields[f])[e] = plan.velocity((*fields[f])[e]);
                const std::uint64_t c = flowDirection == 0 ? x : (flowDirection == 1 ? j : k);
                (*fields[3])[e] = plan.pressure((*fields[3])[e], c);
            }
    }
}

// The rescale of the deck on the own planes, as Vector::scale and
// Vector::scaleInverse do it.
void rescaleVelocities(const std::array<OverlapVolumeD*, 3>& velocity, int rescale, double scaleFactor)
{
    // Any other value leaves the velocities as converted. Pressure is not touched in either mode.
    if (rescale != 1 && rescale != 2)
        return;
    // Mode 1 multiplies and mode 2 divides: a scaleFactor of 4 gives the factors 4 and 0.25.
    const double factor = rescale == 1 ? scaleFactor : 1.0 / scaleFactor;
    for (OverlapVolumeD* f : velocity) {
        // The own planes lie one after another in memory, so a single flat loop from the first of
        // them covers the slab without its overlap.
        double* own = f->data() + f->index(f->lowerOverlap(), 0, 0);
        for (std::uint64_t e = 0; e < f->ownPlanes() * f->planeSize(); ++e)
            own[e] *= factor;
    }
}

} // namespace

void EFVsimple::loadRestartVap(const std::string& fileName, int rescale, double scaleFactor)
{
    logDebug("################ Start of reading restart File ################\n");
    const pdesolver::RestartRun run = restartRun();
    // Only rank 0 ever fills tuf and file; on the other ranks both stay null through the scatter.
    std::unique_ptr<TufFile> tuf;
    std::FILE* file = nullptr;
    pdesolver::VapRestartPlan plan;
    onRootOrFailEverywhere(rank, [&] {
        tuf = std::make_unique<TufFile>(fileName);
        return pdesolver::openVapRestart(*tuf, file, fileName, run, plan);
    });
    // Every process needs the plan, not just for the conversion: the branches below lead to
    // collective calls, so all ranks must decide alike.
    broadcastRecord(plan);
    logDebug("%-30s: %7.5e\n", "scaleFactor  was", plan.velocityScale);
    logDebug("%-30s: %7.5e\n", "scaleFactorP was ", plan.pressureScale);
    // The stored extents at the start corner (along the mirror axis only the
    // stored half, unfolded after the conversion).
    scatterBlock(file, fileName, !plan.velocityDouble, !plan.pressureDouble, plan.stored, plan.start, false,
                 shorterThanHeader, false);
    // The file must stay open until the block has been scattered, since rank 0 reads through it
    // there.
    if (tuf)
        tuf->close();
    tuf.reset();
    const std::size_t d = static_cast<std::size_t>(flowDirection);
    // Entry d of offsets belongs to the inlet side and d + 3 to the outlet side. For flow along y
    // these are offsets[1] and offsets[4]; a zero offset means there is no layer to read on that
    // side.
    if (plan.readRegions) {
        if (plan.offsets[d] != 0)
            loadRestartRegion(fileName, true);
        if (plan.offsets[d + 3] != 0)
            loadRestartRegion(fileName, false);
    } else if (plan.extrapolate) {
        // The layers are filled with values still in the stored scaling, so that the conversion
        // below treats them like the rest of the slab.
        fillInletLayers();
        fillOutletLayers();
    }

    convertOwnPlanes(plan, {u.get(), v.get(), w.get(), p.get()}, flowDirection);
    // Mirroring copies converted values, so the image half must not pass through convertOwnPlanes
    // again.
    if (mirrorDomain >= 1 && mirrorDomain <= 3)
        mirrorRestartFields();
    rescaleVelocities({u.get(), v.get(), w.get()}, rescale, scaleFactor);
    // Conversion, mirroring and rescaling write own planes only; the neighbours' copies are
    // brought up to date once, at the end.
    for (OverlapVolumeD* f : {u.get(), v.get(), w.get(), p.get()})
        f->exchangeOverlap();
    logDebug("############## End of reading restart file ##############\n");
}

void EFVsimple::loadRestartRegion(const std::string& fileName, bool inflow)
{
    // Reads one inlet or outlet layer block as raw stored values. The caller converts them later
    // together with the main block.
    const std::string name = pdesolver::restartRegionName(fileName, inflow);
    std::unique_ptr<TufFile> tuf;
    std::FILE* file = nullptr;
    int found = 0;
    if (rank == 0) {
        tuf = std::make_unique<TufFile>(name);
        // The file is opened only after the existence test, so a region file that is not there
        // leads to extrapolation instead of an error.
        file = pdesolver::fileExists(name) ? tuf->open(TufFile::readMode) : nullptr;
        found = file != nullptr ? 1 : 0;
    }
    MPI_Bcast(&found, 1, MPI_INT, 0, MPI_COMM_WORLD);
    // Decided from the broadcast value, so that either all processes extrapolate or all join the
    // scatter.
    if (found == 0) {
        logDebug(inflow ? ".ivap from the restat files is not read. Extrapolation is made for inflow region.\n"
                        : ".ovap from the restat files is not read. Extrapolation is made for outflow region.\n");
        if (inflow)
            fillInletLayers();
        else
            fillOutletLayers();
        return;
    }
    // Plain members only, as broadcastRecord demands.
    struct Region
    {
        std::array<std::uint64_t, 3> stored{}, start{}, size{};
        bool velocityDouble = true, pressureDouble = true;
    } region;
    // A header value that cannot be read may throw on rank 0; the wrapper turns that into the same
    // error on every process.
    onRootOrFailEverywhere(rank, [&] {
        region.stored = {pdesolver::restartHeaderCount(*tuf, "Nx", name),
                         pdesolver::restartHeaderCount(*tuf, "Ny", name),
                         pdesolver::restartHeaderCount(*tuf, "Nz", name)};
        // Image1 holds the velocity and Image2 the pressure; each may have its own precision.
        region.velocityDouble = pdesolver::restartImageIsDouble(*tuf, "Image1:Types");
        region.pressureDouble = pdesolver::restartImageIsDouble(*tuf, "Image2:Types");
        return true;
    });
    broadcastRecord(region);
    // Start and size are worked out by each process from its own run settings. Only the stored
    // extents and the precisions come from the file.
    pdesolver::restartRegionBox(restartRun(), inflow, region.start, region.size);
    // The block reader's check and text: a region of other extents ends the run.
    if (region.stored != region.size)
        failOnEveryRank(rank, "The data size in .vap does not fit the asked domain!");
    scatterBlock(file, name, !region.velocityDouble, !region.pressureDouble, region.size, region.start, false,
                 shorterThanHeader, false);
    if (tuf)
        tuf->close();
}

void EFVsimple::mirrorRestartFields()
{
    // mirrorDomain counts the axes from 1, so the value must be 1 to 3 here; the caller checks
    // this.
    const std::size_t m = static_cast<std::size_t>(mirrorDomain - 1);
    OverlapVolumeD* velocity[3] = {u.get(), v.get(), w.get()};
    const std::uint64_t own = u->ownPlanes();
    if (m != 0) {
        // Within every plane: cell (y, z) of the upper half of y (or z) from
        // its image.
        const std::uint64_t n = m == 1 ? ny : nz;
        for (std::uint64_t i = 0; i < own; ++i) {
            const std::uint64_t l = lowerOverlapWidth + i;
            for (std::uint64_t j = 0; j < ny; ++j)
                for (std::uint64_t k = 0; k < nz; ++k) {
                    const std::uint64_t t = m == 1 ? j : k;
                    // The lower half is the source and stays as it was read. With n = 8, cells 4
                    // to 7 are filled from 3 to 0.
                    if (t < n / 2)
                        continue;
                    const std::uint64_t to = u->index(l, j, k);
                    const std::uint64_t from = m == 1 ? u->index(l, ny - 1 - j, k) : u->index(l, j, nz - 1 - k);
                    // The component along the mirror axis keeps its sign; the two others and the
                    // pressure change theirs. The x branch below applies the same rule with axis
                    // 0.
                    for (std::size_t c = 0; c < 3; ++c)
                        (*velocity[c])[to] = c == m ? (*velocity[c])[from] : -(*velocity[c])[from];
                    (*p)[to] = -(*p)[from];
                }
        }
        return;
    }
    // Along x, the slab axis: plane x of the upper half from plane nx - 1 - x,
    // sent by its owner. Every process walks the planes in the same order, so
    // each pair meets at its plane.
    const std::vector<std::uint64_t>& bounds = u->bounds();
    // Holds one plane of each of the four fields, packed one after another, so that a single
    // message carries them all.
    std::vector<double> planes(4 * planeSize);
    OverlapVolumeD* fields[4] = {u.get(), v.get(), w.get(), p.get()};
    for (std::uint64_t x = nx / 2; x < nx; ++x) {
        // With nx = 8, plane 5 is filled from plane 2.
        const std::uint64_t image = nx - 1 - x;
        const int target = ownerOf(bounds, x);
        const int source = ownerOf(bounds, image);
        if (rank == source)
            for (int f = 0; f < 4; ++f)
                std::copy_n(fields[f]->data() + fields[f]->index(lowerOverlapWidth + image - slabFirst, 0, 0),
                            planeSize, planes.data() + f * planeSize);
        // When one process owns both planes, the packed buffer is used directly and no message is
        // sent.
        if (source != target) {
            if (rank == source)
                sendBytes(planes.data(), planes.size() * sizeof(double), target, mirrorTag);
            else if (rank == target)
                receiveBytes(planes.data(), planes.size() * sizeof(double), source, mirrorTag);
        }
        if (rank != target)
            continue;
        for (int f = 0; f < 4; ++f) {
            // The local plane number is the global x less slabFirst, moved up by the lower
            // overlap.
            double* to = fields[f]->data() + fields[f]->index(lowerOverlapWidth + x - slabFirst, 0, 0);
            const double* from = planes.data() + f * planeSize;
            for (std::uint64_t e = 0; e < planeSize; ++e)
                to[e] = f == 0 ? from[e] : -from[e];
        }
    }
}

namespace {

// Rank 0's part of the text restart set: the earlier deck, its result keys
// and its field file. Faults are recorded (the first one, with its code)
// rather than reported, so that every process meets them in one collective
// check. Returns 0 or the code of the recorded fault.
int openTextRestartOnRoot(const std::string& path, const pdesolver::RestartRun& run,
                          pdesolver::LegacyRestartPlan& plan, std::string& fault)
{
    int code = 0;
    // Keeps the first fault only. Reading carries on after it with substitute values, and the
    // results are dropped at the check of code further down.
    const auto record = [&](int c, const std::string& text) {
        if (code == 0) {
            code = c;
            fault = text;
        }
    };
    StringMap map;
    // The deck named after the restart path has priority; pde.txt is the fallback, in the same
    // order as the test in loadRestartText.
    if (!readRestartKeyFile(map, restartSetFileName(path, ".pde")))
        readRestartKeyFile(map, "pde.txt");
    logDebug("################ The Information of Restart File ################\n");
    solverInput input(map, restartSetFileName(path, ".pde"));

    double dp = 1.0;
    const bool withMean = map.contains(keys::text::MeanVelocity);
    if (!map.contains(keys::text::PressureDifference)) {
        logDebug("No PressureDifference is given in restart file: either in non-PhysicalScaling mode or file is "
                 "modified.\n");
    } else {
        dp = map.getDouble(keys::text::PressureDifference, 0.0);
        if (dp == 0.0)
            logDebug("PressureDifference in restart file is zero!!!\n");
        else
            logDebug("%-30s: %7.5e\n", withMean ? "Used PressureDifference" : "PressureDifference", dp);
    }
    // Without MeanVelocity mean is NaN, so every use of it has to be guarded by withMean or by a
    // set-up that requires the key.
    const double mean = withMean ? map.getDouble(keys::text::MeanVelocity, 0.0) : std::nan("");
    if (withMean)
        logDebug("%-30s: %7.5e\n", "MeanVelocity", mean);

    const bool asFloat = input.getInt(keys::text::OutputPrecisionFloat, false, 0) != 0;
    // One VinPout axis is enough to set the flag, and upper or lower case does not matter.
    bool vinPout = false;
    for (const char* key : {"NormalBoundaryX", "NormalBoundaryY", "NormalBoundaryZ"})
        vinPout = QString::fromUtf8(input.getString(key, false, "Periodic"))
                          .compare(QStringLiteral("VinPout"), Qt::CaseInsensitive) == 0 ||
                  vinPout;
    const auto physical = [&](const char* key) {
        if (map.contains(key))
            return input.getDouble(key);
        record(2, std::string("solverInput error for restart: no key ") + key + "\n");
        // The value 1.0 only lets the arithmetic below finish; the recorded fault already prevents
        // its use.
        return 1.0;
    };
    const double rho = physical(keys::text::PhysicalDensity);
    const double mu = physical(keys::text::PhysicalViscosity);
    const bool layeredPressure = input.getBool(keys::text::WriteLayeredPressure, false, false);
    int b = 0;
    if (!map.contains(keys::text::FlowDirection)) {
        record(2, "Flow direction is not given for physical input scaling. \n");
    } else {
        const QString direction = QString::fromUtf8(input.getString(keys::text::FlowDirection)).toLower();
        b = direction == QStringLiteral("x") ? 0 : direction == QStringLiteral("y") ? 1
                                             : direction == QStringLiteral("z") ? 2 : -1;
        if (b < 0) {
            record(2, "solverInput error: error with FlowDirection");
            // Put back to a legal axis because b indexes the extents below. The run still ends
            // through the recorded fault.
            b = 0;
        }
    }
    std::string outputName;
    if (map.contains(keys::text::SolutionOutputFile))
        outputName = input.getString(keys::text::SolutionOutputFile);
    else
        record(2, std::string("solverInput error: no key ") + keys::text::SolutionOutputFile + "\n");
    const double h = input.getDouble(keys::text::VoxelLength, false, 1.0);

    const double nb = static_cast<double>(run.extents[static_cast<std::size_t>(b)]);
    // Reference velocity of the earlier run: its mean velocity if given, otherwise derived from
    // the pressure drop. For dp = 0.02, rho = 1 and nb = 2 this is sqrt(2 / 1 / 2) = 1.
    const double U = withMean ? mean : std::sqrt(std::fabs(dp / 0.01) / rho / nb);
    // Viscosity made dimensionless with U, the voxel length and the density.
    const double nu = mu / U / h / rho;
    logDebug("%-30s: %7.5e\n", "Used Viscosity", nu);
    // Inverse of the formula for U: a mean of 1 with rho = 1 and nb = 2 gives back a drop of 0.02.
    const double storedDrop = withMean ? rho * 0.01 * nb * mean * mean : dp;

    double physicalDrop = 0.0;
    const std::string resultName = restartSetFileName(path, ".txt");
    // The result file is read into the same map as the deck, so the deck's values are taken out
    // before this point.
    if (!readRestartKeyFile(map, resultName)) {
        char text[1024];
        std::snprintf(text, sizeof text, "Error in solver: restart input file %s not found!\n", resultName.c_str());
        record(4, text);
    } else if (!map.contains("PhysicalPressureDifference")) {
        record(5, "error happens when reading .txt file for restart file.\n");
    } else {
        physicalDrop = map.getDouble("PhysicalPressureDifference", 0.0);
        logDebug("%-30s: %7.5e\n", "Calculate PressureDifference", physicalDrop);
    }
    // Outside VinPout both scales follow the ratio of the computed physical drop to the stored
    // one: 0.06 over 0.02 gives 3 for the pressure and 3 * U for the velocity. VinPout scales with
    // the mean velocity instead.
    const double pressureScale = vinPout ? mean * rho * mean : physicalDrop / storedDrop;
    const double velocityScale = vinPout ? mean : U * (physicalDrop / storedDrop);
    logDebug("%-30s: %7.5e\n", "scaleFactor  was", velocityScale);
    logDebug("%-30s: %7.5e\n", "scaleFactorP was ", pressureScale);
    if (code != 0)
        return code;

    // The last four characters of the earlier output name serve as the ending: "flow.ppc" leads to
    // the set's file ending in ".ppc". If that cannot be opened, "_end.ppc" is tried.
    std::string fieldName =
        restartSetFileName(path, outputName.size() >= 4 ? outputName.substr(outputName.size() - 4) : outputName);
    std::FILE* file = std::fopen(fieldName.c_str(), "rb");
    if (!file) {
        fieldName = restartSetFileName(path, "_end.ppc");
        file = std::fopen(fieldName.c_str(), "rb");
    }
    if (!file) {
        record(3, "No moment file found for restart!\n");
        return code;
    }
    // A header of three 16-bit extents, then p, u, v, w per cell of this grid.
    const std::uint64_t cells = run.extents[0] * run.extents[1] * run.extents[2];
    // For 1000 cells this is 16006 bytes in single and 32006 bytes in double precision.
    const std::uint64_t needed = 6 + 4 * (asFloat ? 4 : 8) * cells;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(fieldName, ec);
    // The size must match exactly, so a longer file is refused just like a shorter one, or one
    // whose size cannot be found.
    if (ec || size != needed) {
        std::fclose(file);
        char text[1024];
        std::snprintf(text, sizeof text,
                      "Error reading %s: the restart field file holds %llu bytes, but %llu are needed for %llu "
                      "cells.\n",
                      fieldName.c_str(), static_cast<unsigned long long>(ec ? 0 : size),
                      static_cast<unsigned long long>(needed), static_cast<unsigned long long>(cells));
        record(3, text);
        return code;
    }
    // Leaves the file at the first cell record, past the six header bytes.
    std::fseek(file, 6, SEEK_SET);
    // The open file passes to the caller, which closes it after the records are read. The error
    // returns above hand over no file.
    plan.file = file;
    plan.fieldName = fieldName;
    plan.asFloat = asFloat;
    plan.layeredPressure = layeredPressure;
    plan.vinPout = vinPout;
    plan.pressureScale = pressureScale;
    plan.velocityScale = velocityScale;
    plan.viscosity = nu;
    plan.pressureDifference = storedDrop;
    // Extent and force are taken along this run's flow axis, whereas the scales above use the axis
    // b of the earlier deck.
    plan.flowExtent = run.extents[static_cast<std::size_t>(run.flowDir)];
    plan.flowForce = run.force[static_cast<std::size_t>(run.flowDir)];
    return 0;
}

} // namespace

void EFVsimple::loadRestartText(const std::string& fileName, int rescale, double scaleFactor)
{
    int missing = 0;
    if (rank == 0) {
        // Opened only to learn whether a deck exists; the keys are read later by
        // openTextRestartOnRoot.
        std::FILE* deck = std::fopen(restartSetFileName(fileName, ".pde").c_str(), "r");
        if (!deck)
            deck = std::fopen("pde.txt", "r");
        if (deck)
            std::fclose(deck);
        missing = deck ? 0 : 1;
    }
    mpiCheckError(rank, missing, "Couldn't open restart file: %s\n", fileName.c_str());

    pdesolver::LegacyRestartPlan plan;
    int code = 0;
    std::string fault;
    if (rank == 0) {
        // A value that is no number is fatal in the key reader; here it is
        // one more recorded fault, so that no process waits for rank 0.
        try {
            code = openTextRestartOnRoot(fileName, restartRun(), plan, fault);
        } catch (const std::exception& error) {
            code = 2;
            fault = error.what();
        }
    }
    // Passed by all processes before any plan data is sent, so nobody waits for a broadcast that a
    // failed rank 0 would not start.
    mpiCheckError(rank, code, "%s", fault.c_str());
    // The plan itself holds a file handle and a string and cannot be sent as bytes, so its plain
    // values travel in this record and are copied back on every process. A new value in the plan
    // that the conversion needs must be added here as well.
    struct Conversion
    {
        bool asFloat, layeredPressure, vinPout;
        double pressureScale, velocityScale, viscosity, pressureDifference;
        std::uint64_t flowExtent;
        double flowForce;
    } conversion{plan.asFloat,       plan.layeredPressure, plan.vinPout,    plan.pressureScale, plan.velocityScale,
                 plan.viscosity,     plan.pressureDifference, plan.flowExtent, plan.flowForce};
    broadcastRecord(conversion);
    broadcastText(plan.fieldName);
    plan.asFloat = conversion.asFloat;
    plan.layeredPressure = conversion.layeredPressure;
    plan.vinPout = conversion.vinPout;
    plan.pressureScale = conversion.pressureScale;
    plan.velocityScale = conversion.velocityScale;
    plan.viscosity = conversion.viscosity;
    plan.pressureDifference = conversion.pressureDifference;
    plan.flowExtent = conversion.flowExtent;
    plan.flowForce = conversion.flowForce;
    // Works from the file open on rank 0, which therefore may be closed only afterwards.
    readRestartRecords(plan);
    if (rank == 0)
        std::fclose(plan.file);

    // Same closing steps as for .vap input, except that no mirroring is done here.
    convertOwnPlanes(plan, {u.get(), v.get(), w.get(), p.get()}, flowDirection);
    rescaleVelocities({u.get(), v.get(), w.get()}, rescale, scaleFactor);
    for (OverlapVolumeD* f : {u.get(), v.get(), w.get(), p.get()})
        f->exchangeOverlap();
    logDebug("############## The End of Restart File Information ##############\n");
}

void EFVsimple::saveRestart(const OverlapVolumeD& pf, const OverlapVolumeD& uf, const OverlapVolumeD& vf,
                            const OverlapVolumeD& wf, const std::string& fileName, const OverlapVolumeB& grid)
{
    TimerScope timer("EFVsimple::saveRestart");
    // An empty name means no checkpoint. The name has to be the same on every process, because
    // collective calls follow.
    if (fileName.empty())
        return;
    // Adds up the peaks of all processes, so the stored memory figure is for the whole run.
    std::uint64_t peak = MemoryTracker::instance().peak();
    std::uint64_t memory = 0;
    MPI_Allreduce(&peak, &memory, 1, MPI_UNSIGNED_LONG_LONG, MPI_SUM, MPI_COMM_WORLD);
    // The whole solved grid, as the serial solver writes it; "all pore" as
    // its reader would find the solved structure.
    int solid = 0;
    const std::uint8_t* own = grid.data() + grid.index(grid.lowerOverlap(), 0, 0);
    // Stops at the first cell that is not zero, as one is enough to answer the question for this
    // slab.
    for (std::uint64_t e = 0; e < grid.ownPlanes() * planeSize && solid == 0; ++e)
        solid = own[e] != 0 ? 1 : 0;
    // With the maximum, a solid cell in any slab sets solid to 1 everywhere, so all processes give
    // the writer the same answer.
    MPI_Allreduce(MPI_IN_PLACE, &solid, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
    pdesolver::FlowOutput::Inputs in;
    in.creatorName = solverName;
    in.stoppingFlag = stoppingFlag;
    in.iterations = iterationCount;
    in.runtime = runtime;
    in.memoryUsage = memory;
    in.force = bodyForce;
    in.voxelLength = voxelLength;
    in.viscosity = viscosity;
    in.density = density;
    in.pressureDifference = pressureDifference;
    in.boxel = {hx, hy, hz};
    // A checkpoint holds the whole solved grid (a mirrored one unfolded) of
    // a pressure-driven run: no force file, no mirror axis.
    in.forceFile.clear();
    in.mirrorAxis = 0;
    in.symmetric = {symmetricX, symmetricY, symmetricZ};
    in.vinPout = {vinPoutX, vinPoutY, vinPoutZ};
    in.noSlip = {noSlipX, noSlipY, noSlipZ};
    in.inletOutlet = addInletOutlet;
    in.inletLength = static_cast<std::uint32_t>(inletLength);
    in.outletLength = static_cast<std::uint32_t>(outletLength);
    // Without layered output the writer only reads the pressure.
    mpi::FlowOutput output(in, const_cast<OverlapVolumeD&>(pf), uf, vf, wf, grid, {nx, ny, nz}, solid == 0);
    // Single or double precision follows outputPrecisionFloat. All processes enter the writer,
    // since each holds only its own slab of the fields.
    output.writeFlow(fileName, outputPrecisionFloat != 0, velocityInterpolation, false, meanVelocityValue,
                     meanVelocityGiven, false, 0);
}

} // namespace tessaro::pdesolver::mpi
