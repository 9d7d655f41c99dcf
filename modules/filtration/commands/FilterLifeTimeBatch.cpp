// The particles of a life-time batch: new test dust at the inlet plus the
// particles carried over, the deposit of the trapped ones, and the tidying
// of batch folders.

#include "modules/filtration/commands/FilterLifeTimeCmd.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "modules/filtration/FilterExperiment.h"
#include "modules/filtration/VolumeFractionField.h"
#include "modules/particles/ParticleFile.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG8.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

namespace tessaro {

namespace {

// Distance along one axis from b to the interval [i, i + 1].
double ltGap(double b, int i)
{
    // The result is in the units of b. For i = 3, b = 2.5 gives 0.5, b = 3.4 gives 0 and b = 4.75
    // gives 0.75.
    if (b < i)
        return i - b;
    if (b > i + 1)
        return b - (i + 1);
    return 0.0;
}

}  // namespace

// Tests a sphere against the voxels of the deposit field. With a list it collects each blocked
// voxel it meets; with a null list it only answers yes or no and stops at the first hit. A sphere
// that just touches a voxel counts as blocked.
bool FilterLifeTimeCmd::findBlockedVoxels(std::vector<Vec3<std::int32_t>>* list, const Vec3<double>& centre,
                                          double radius) const
{
    if (list != nullptr)
        list->clear();
    // Without a field nothing blocks. The list has already been emptied, so no old entries survive
    // this return.
    if (!volumeFractionField)
        return false;
    const double h = domain.voxelLength();
    // From here on lengths are in voxels from the domain origin, so that voxel i covers the
    // interval from i to i + 1.
    const Vec3<double> b{(centre.x - domain.origin.x) / h, (centre.y - domain.origin.y) / h,
                         (centre.z - domain.origin.z) / h};
    const double rr = radius / h;
    bool found = false;
    // The loops run over the box around the sphere: b.z = 5.2 and rr = 1.5 give k from 3 to 6.
    // floor is needed because a plain conversion to int would turn -0.3 into 0 and miss voxel -1
    // beyond the border.
    for (int k = int(std::floor(b.z - rr)); k <= int(std::floor(b.z + rr)); ++k)
        for (int j = int(std::floor(b.y - rr)); j <= int(std::floor(b.y + rr)); ++j)
            for (int i = int(std::floor(b.x - rr)); i <= int(std::floor(b.x + rr)); ++i) {
                // Only this copy is wrapped. The gaps below use the unwrapped i, j, k, since the
                // wrapped voxel can lie on the opposite side of the domain, far from the centre.
                Vec3<std::int32_t> w{i, j, k};
                if (!domain.wrapIndex(w))
                    continue;
                // State 0 means that the voxel does not block.
                if (volumeFractionField->collisionStateAt(w.x, w.y, w.z) == 0)
                    continue;
                const double gx = ltGap(b.x, i);
                const double gy = ltGap(b.y, j);
                const double gz = ltGap(b.z, k);
                // Drops the voxels in the corners of the box that the sphere does not reach.
                // Comparing squares saves the root.
                if (gx * gx + gy * gy + gz * gz > rr * rr)
                    continue;
                if (list == nullptr)
                    return true;
                // The wrapped index is stored, so it can be used directly on the grid. A sphere
                // wider than a periodic domain can meet the same voxel more than once.
                list->push_back(w);
                found = true;
            }
    return found;
}

// Works in stages: draw the number of particles per type, bundle them by multiplicity, top up with
// ghosts, then write the carried over particles followed by the new ones. Returns false, with the
// file removed, if a new particle finds no free place. Ids handed out by then are not taken back.
bool FilterLifeTimeCmd::writeBatchParticles(const QString& file, double duration, double time,
                                            const std::vector<ParticleRecord>& carriedOver)
{
    if (!experiment)
        throw CmdError("No filter experiment defined.");
    const ParticleDistribution dist = experiment->particleDistribution();
    // A run's checks refuse an empty table first; this guards direct calls,
    // before the count divides by the mean particle mass.
    if (QString message; !dist.checkParticleTypes(message))
        throw CmdError(message);
    const std::vector<double> fractions = dist.numberFractions();
    const std::size_t types = dist.types.size();
    std::vector<std::uint64_t> count(types, 0);
    std::vector<std::int32_t> multiplicity(types, 1);
    std::vector<std::uint64_t> ghosts(types, 0);

    const std::uint64_t total = experiment->particlesForDuration(duration);
    // Each particle draws its type from the cumulated fractions. With fractions 0.2, 0.5 and 0.3,
    // u = 0.6 passes 0.2 and stops at 0.7, which is type 1.
    for (std::uint64_t n = 0; n < total; ++n) {
        const double u = randomUnit();
        double sum = 0.0;
        std::size_t t = 0;
        // The loop ends before the last type, which thus takes whatever is left. A sum that
        // rounding keeps slightly below 1 therefore cannot lead past the end of the table.
        for (; t + 1 < types; ++t) {
            sum += fractions[t];
            if (u <= sum)
                break;
        }
        ++count[t];
    }
    for (std::size_t t = 0; t < types; ++t)
        logDebug(" Type %d, ParticleNumber %llu \n", int(t), static_cast<unsigned long long>(count[t]));

    // One written particle can stand for several real ones. This lowers the number of trajectories
    // without giving up the deposited amount they represent.
    if (particleMultiplicity) {
        const double h = voxelLength;
        for (std::size_t t = 0; t < types; ++t) {
            const double r = dist.types[t].radius;
            // The number of such particles that fill 5 % of a voxel.
            const double sphere = 4.0 / 3.0 * std::numbers::pi * r * r * r;
            // Example: a voxel length of 10 and a radius of 1 give 0.05 * 1000 / 4.19 = 11.9, so
            // 11. A radius of 0 gives 1 and avoids the division by zero.
            std::uint64_t small = sphere > 0.0 ? std::uint64_t(std::floor(0.05 * h * h * h / sphere)) : 1;
            small = std::max<std::uint64_t>(small, 1);
            const std::uint64_t limit = std::uint64_t(std::max(maxNumberOfTrajectoriesPerType, 1));
            // Rounded up, so that the limit holds: 2500 particles with a limit of 1000 give 3,
            // which leaves 833 positions. With a count of 0 the cap is 1, never 0, because the
            // multiplicity is a divisor below.
            const std::uint64_t cap = count[t] == 0 ? 1 : (count[t] + limit - 1) / limit;
            // The fixed value bypasses both bounds; otherwise the smaller bound wins. Either way
            // the result is at least 1.
            multiplicity[t] = useFixedParticleMultiplicity ? std::max(fixedParticleMultiplicity, 1)
                                                           : std::int32_t(std::min(small, cap));
            count[t] /= std::uint64_t(multiplicity[t]);
            logDebug("Multiplicity for type %d: %d\n", int(t), multiplicity[t]);
        }
    }
    // Ghosts fill a type up to the wanted number of positions: with 100 wanted and 30 drawn, 70
    // ghosts are added and the count becomes 100. This has to follow the multiplicity step, which
    // reduces the counts.
    if (useGhostParticles) {
        const std::uint64_t wanted = std::uint64_t(std::max(numberOfGhostParticles, 0));
        for (std::size_t t = 0; t < types; ++t) {
            if (count[t] >= wanted)
                continue;
            // With checkPercolate, ghosts are given only to types whose diameter is smaller than
            // percolationDiameter.
            if (!checkPercolate || percolationDiameter > 2.0 * dist.types[t].radius) {
                ghosts[t] = wanted - count[t];
                count[t] = wanted;
            }
        }
    }
    // This sum is used for the log only.
    std::uint64_t all = carriedOver.size();
    for (const std::uint64_t c : count)
        all += c;
    logDebug("Writing %llu Particles to file:\n", static_cast<unsigned long long>(all));
    logDebug(" Continued from prev batch: %llu\n", static_cast<unsigned long long>(carriedOver.size()));
    for (std::size_t t = 0; t < types; ++t)
        logDebug(" Type %d, %llu Positions, Multiplicity: %d, Ghosts: %d\n", int(t),
                 static_cast<unsigned long long>(count[t]), multiplicity[t], int(ghosts[t]));

    // The writer lives in its own block below, so it is closed and destroyed before the file may
    // be removed.
    bool placed = true;
    {
        ParticleFile out(file, dist);
        out.open(ParticleFile::writeMode, reEntrainment);
        for (ParticleRecord p : carriedOver) {
            // The status that marked the particle as carried over is reset, so it starts the new
            // batch as a moving one. Id, type, position and multiplicity are kept.
            if (p.status > 0)
                p.status = 0;
            p.time = time;
            out.writeParticle(p);
        }
        const double h = domain.voxelLength();
        const double width = domain.getNX() * h;
        const double depth = domain.getNY() * h;
        for (std::size_t t = 0; t < types && placed; ++t) {
            const double radius = dist.types[t].collisionRadius;
            for (std::uint64_t k = 0; k < count[t]; ++k) {
                Vec3<double> position;
                bool free = false;
                // Each trial draws a new x and y, while z stays on the inlet plane. The test looks
                // at the deposit field only, not at the other new particles. With zero trials no
                // new particle can be placed.
                for (int trial = 0; trial < particlePositioningTrials && !free; ++trial) {
                    // x before y: the order of the draws is part of a
                    // reproducible run.
                    position.x = domain.origin.x + randomUnit() * width;
                    position.y = domain.origin.y + randomUnit() * depth;
                    position.z = initialParticlePosition;
                    free = !findBlockedVoxels(nullptr, position, radius);
                }
                if (!free) {
                    // The break leaves only the loop over the positions; the flag in the outer
                    // loop's condition stops the remaining types.
                    placed = false;
                    break;
                }
                ParticleRecord p{};
                // The counter is a member, so the ids go on from one batch to the next.
                p.id = std::int64_t(nextParticleId++);
                p.type = std::int32_t(t);
                p.position[0] = position.x;
                p.position[1] = position.y;
                p.position[2] = position.z;
                p.time = time;
                p.status = -1;
                // The first ghosts[t] positions of a type get multiplicity 0: they are tracked but
                // stand for no real particle.
                p.multiplicity = k < ghosts[t] ? 0 : multiplicity[t];
                out.writeParticle(p);
            }
        }
        out.close();
    }
    // A partial file must not be left for the tracker to pick up.
    if (!placed)
        QFile::remove(file);
    return placed;
}

// Sorts the tracker's final particles by status. Above 31 they are trapped and go into the deposit
// field; those with 12 are appended to carriedOver for the next writeBatchParticles; the others
// are dropped. The caller's list is not cleared here.
void FilterLifeTimeCmd::depositParticles(const QString& file, std::vector<ParticleRecord>& carriedOver)
{
    if (!volumeFractionField)
        throw CmdError("No deposit field: the run has not been set up.");
    const std::size_t types = particleDistribution.types.size();
    ParticleFile in(file);
    in.open(ParticleFile::readMode, reEntrainment);
    ParticleRecord p{};
    while (in.readParticle(p) == 1) {
        // The type from the file is used as an index right below, so it has to be checked first.
        if (p.type < 0 || std::size_t(p.type) >= types) {
            in.close();
            throw FileReadError(fileReadErrorText(
                file, QString("Update volume fractions: found particle with type no %1 (but only %2 types defined)")
                          .arg(p.type)
                          .arg(types)));
        }
        const ParticleType& type = particleDistribution.types[std::size_t(p.type)];
        if (p.status > 31) {
            // The plug-in replaces the built-in deposit: it gets the fraction array itself and is
            // expected to change it in place.
            if (useEnterParticleUDF && enterParticleUDF.enterParticle != nullptr) {
                ParticleRecordUDF particle{};
                // The type table holds radii, while the plug-in's record takes diameters.
                particle.diameter = 2.0 * type.radius;
                particle.collisionDiameter = 2.0 * type.collisionRadius;
                particle.depositionDiameter = 2.0 * type.depositionRadius;
                particle.density = type.density;
                for (int c = 0; c < 3; ++c) {
                    particle.position[c] = p.position[c];
                    particle.velocity[c] = p.velocity[c];
                }
                particle.multiplicity = p.multiplicity;
                particle.status = p.status;
                DomainRecordUDF region{};
                const double h = domain.voxelLength();
                region.voxelLength = h;
                const Vec3<double> lengths = domain.lengths();
                // In a domain mode other than 0 the counts come from the lengths. Rounding is
                // needed, because a quotient such as 99.9999999 would be cut to 99.
                const bool byLength = domain.DomainMode != 0;
                region.voxelCount[0] = byLength ? std::int32_t(std::lround(lengths.x / h)) : domain.getNX();
                region.voxelCount[1] = byLength ? std::int32_t(std::lround(lengths.y / h)) : domain.getNY();
                region.voxelCount[2] = byLength ? std::int32_t(std::lround(lengths.z / h)) : domain.getNZ();
                region.origin[0] = domain.origin.x;
                region.origin[1] = domain.origin.y;
                region.origin[2] = domain.origin.z;
                enterParticleUDF.enterParticle(&particle, &region, volumeFractionField->fractions.data(),
                                               enterParticleGrid ? enterParticleGrid->data() : nullptr);
            } else {
                volumeFractionField->addParticle({p.position[0], p.position[1], p.position[2]}, type.radius,
                                                 p.multiplicity);
            }
        } else if (p.status == 12) {
            carriedOver.push_back(p);
        }
    }
    in.close();
}

// Picks the same status as depositParticles but leaves the deposit field alone, so a file can be
// read again without being deposited twice. The two conditions have to stay in step.
void FilterLifeTimeCmd::readCarriedOverParticles(const QString& file, std::vector<ParticleRecord>& list) const
{
    ParticleFile in(file);
    in.open(ParticleFile::readMode, reEntrainment);
    ParticleRecord p{};
    while (in.readParticle(p) == 1)
        if (p.status == 12)
            list.push_back(p);
    in.close();
}

// Joins the particles trapped in this batch with those still deposited from before. Both inputs
// are read completely before the output is opened, so the output may even have the name of one of
// them.
void FilterLifeTimeCmd::updateDepositedParticleFiles(const QString& finalFile, const QString& stillFile,
                                                     const QString& allFile) const
{
    std::vector<ParticleRecord> records;
    {
        ParticleFile in(finalFile);
        in.open(ParticleFile::readMode, reEntrainment);
        ParticleRecord p{};
        while (in.readParticle(p) == 1)
            if (p.status > 31)
                records.push_back(p);
        in.close();
    }
    // The file is optional. Its records are taken without a status test, unlike those of the final
    // file.
    if (QFileInfo::exists(stillFile)) {
        ParticleFile in(stillFile);
        in.open(ParticleFile::readMode, reEntrainment);
        ParticleRecord p{};
        while (in.readParticle(p) == 1)
            records.push_back(p);
        in.close();
    }
    ParticleFile out(allFile, particleDistribution);
    out.open(ParticleFile::writeMode, reEntrainment);
    for (const ParticleRecord& p : records)
        out.writeParticle(p);
    out.close();
}

// Finds the range of slices that took the bulk of the new deposit and returns the pore space left
// there. The inputs are deposit sums per slice before and after.
double FilterLifeTimeCmd::activeFilterVolume(const std::vector<double>& before, const std::vector<double>& after) const
{
    // Uses the shorter length, so vectors of unequal size are not read past their end.
    const std::size_t nz = std::min(before.size(), after.size());
    std::vector<double> c(nz, 0.0);
    double running = 0.0;
    for (std::size_t z = 0; z < nz; ++z) {
        running += after[z] - before[z];
        c[z] = running;
    }
    // Without new deposit the shares are undefined: the whole filter counts.
    std::size_t zmin = 0;
    // The test keeps nz - 1 from wrapping around for empty input.
    std::size_t zmax = nz == 0 ? 0 : nz - 1;
    if (running != 0.0) {
        bool haveMin = false;
        bool haveMax = false;
        for (std::size_t z = 0; z < nz; ++z) {
            // Example: new deposits 0, 10, 80, 10 give shares 0, 0.1, 0.9, 1.0, hence zmin = 1 and
            // zmax = 3, and the sum below takes slices 1 and 2.
            const double share = c[z] / running;
            if (!haveMin && share > 0.05) {
                zmin = z;
                haveMin = true;
            }
            if (!haveMax && share > 0.95) {
                zmax = z;
                haveMax = true;
            }
        }
    }
    const double h = domain.voxelLength();
    const Vec3<double> lengths = domain.lengths();
    // The base term as the design has it: h times the y-z extent.
    double volume = h * lengths.y * lengths.z;
    for (std::size_t z = zmin; z < zmax; ++z) {
        // Material 0 is the pore space. Without a structure or a field the respective term is 0.
        const double pore = structure ? double(structure->sliceCount('Z', std::int64_t(z), 0)) : 0.0;
        const double deposit = volumeFractionField ? volumeFractionField->sliceSum(std::int32_t(z)) : 0.0;
        volume += h * h * h * (pore - deposit);
    }
    logDebug("Active Filter Volume is %g  zmin=%u zmax=%u \n", volume, unsigned(zmin), unsigned(zmax));
    return volume;
}

// Deletes the files of a finished batch that no mode asks to keep. The working directory is
// switched for the whole process meanwhile and set back at the end.
void FilterLifeTimeCmd::cleanBatchFolder(int batch, int vapMode, int estMode, int tvfMode, int initTppMode,
                                         int tppMode, int tstMode)
{
    if (keepAllFiles || batch < 1)
        return;
    const QString previous = QDir::currentPath();
    enterBatchFolder(batch);
    const bool first = batch == 1;
    const bool tenth = batch % 10 == 0;
    // Mode 0 keeps the file in each batch, 2 in the first and every tenth, 3 in the first only;
    // other values drop it. With mode 2, batch 20 keeps its file and batch 15 does not.
    const auto keeps = [first, tenth](int mode) { return mode == 0 || (mode == 2 && (first || tenth)) || (mode == 3 && first); };
    std::set<QString> kept{"FlowResults.txt", "Trajectories.tpt"};
    if (keeps(vapMode))
        kept.insert({"FlowField.vap", "Flow.tst", "FlowResults.txt"});
    if (keeps(estMode))
        kept.insert("Derozuv.est");
    if (keeps(tvfMode))
        kept.insert("VolumeFractions.tvf");
    if (keeps(initTppMode))
        kept.insert("TrackerInitialParticles.tpp");
    if (keeps(tppMode))
        kept.insert({"TrackerFinalParticles.tpp", "StillDepositedParticles.tpp", "AllDepositedParticles.tpp",
                     "CollisionCount.dci"});
    if (keeps(tstMode))
        kept.insert("Tracker.tst");
    // Independent of the mode for the flow field. Names inserted twice do no harm in a set.
    if (keepFlowInputFiles)
        kept.insert({"Flow.tst", "Flow.pde", "Flow.tfr"});
    QDir here(QDir::currentPath());
    // Whatever is not in the set is deleted, hidden files included, so a new output file has to be
    // added above to survive. Subfolders are not listed and stay.
    for (const QString& name : here.entryList(QDir::Files | QDir::Hidden))
        if (kept.count(name) == 0)
            here.remove(name);
    QDir::setCurrent(previous);
}

}  // namespace tessaro
