/*
 * Builds the particle balance of one batch by streaming particle files record by record.
 * computeFromTwoFiles clears the counters with reset, lets balanceVisit feed each usable record to
 * two classifiers, one for where the particle came from and one for how it ended, and then turns
 * the counts into efficiencies and a mass change. compute takes the same path with a single file
 * serving both classifiers. writeResults only reads the finished numbers, so it has to come after
 * one of the two.
 */
#include "modules/filtration/FilterEfficiencyData.h"

#include "core/errors/CmdError.h"
#include "core/settings/SettingsMap.h"
#include "core/TSUtilityLib/Logger.h"
#include "modules/particles/ParticleDistribution.h"
#include "modules/particles/ParticleFile.h"

#include <numbers>

namespace tessaro {

namespace {

double balanceParticleMass(const ParticleType& type)
{
    return 4.0 / 3.0 * std::numbers::pi * type.radius * type.radius * type.radius * type.density;
}

// Running totals of the whole batch, weighted by multiplicity.
struct BalanceTotals
{
    double newMultiplicity = 0.0;
    double newMass = 0.0;
    double outflowMultiplicity = 0.0;
    double outflowMass = 0.0;
};

// Zero outflow is tested first, so a type with neither inflow nor outflow counts as fully filtered
// (1.0), while outflow without inflow gives 0.0. The result turns negative when more leaves than
// newly entered, which particles from the previous batch can cause: 12 out against 10 in gives
// -0.2.
double balanceEfficiency(std::uint64_t outflow, std::uint64_t inflow)
{
    if (outflow == 0)
        return 1.0;
    if (inflow == 0)
        return 0.0;
    return 1.0 - double(outflow) / double(inflow);
}

}  // namespace

void FilterEfficiencyData::reset(std::size_t types)
{
    // The loop can only hold pointers of one type, so the double vectors are assigned separately
    // below.
    for (auto* list : {&outflow, &toNextBatch, &deposited, &newInflow, &fromPreviousBatch, &virtualOutflow,
                       &virtualToNextBatch, &virtualDeposited, &virtualNewInflow, &virtualFromPreviousBatch})
        list->assign(types, 0);
    efficiencyPerType.assign(types, 0.0);
    virtualEfficiencyPerType.assign(types, 0.0);
    efficiencyCount = 0.0;
    efficiencyWeight = 0.0;
    virtualEfficiencyCount = 0.0;
    virtualEfficiencyWeight = 0.0;
}

namespace {

// Reads every record of a file; checkTypes throws for a type outside
// 0 .. types - 1, otherwise such records are skipped.
template <typename Visit>
void balanceVisit(const QString& fileName, std::size_t types, bool checkTypes, const Visit& visit)
{
    ParticleFile file(fileName);
    file.open(ParticleFile::readMode, false);
    ParticleRecord p{};
    while (file.readParticle(p) == 1) {
        const std::int32_t type = p.type;
        // After this check the visitors can use the type as an index into the per-type vectors
        // without testing it again.
        if (type < 0 || std::size_t(type) >= types) {
            if (!checkTypes)
                continue;
            file.close();
            throw FileReadError(fileReadErrorText(
                fileName,
                QString("Efficiency: found particle with type no %1 (but only %2 types defined)").arg(type).arg(types)));
        }
        const ParticleRecord record = p;
        visit(record);
    }
    file.close();
}

}  // namespace

void FilterEfficiencyData::computeFromTwoFiles(bool twoFiles, const QString& initialFile, const QString& finalFile,
                                               const ParticleDistribution& distribution, double& massChange,
                                               std::int64_t firstNewId)
{
    logDebug("calculating efficiencies...\n");
    massChange = 0.0;
    const std::size_t n = distribution.types.size();
    reset(n);
    BalanceTotals totals;
    const auto inflow = [&](const ParticleRecord& p) {
        const std::size_t k = std::size_t(p.type);
        const double mass = balanceParticleMass(distribution.types[k]) * p.multiplicity;
        // Carried-over mass was already in the domain at the start, so it is subtracted here and
        // added back in outcome if the particle is still there. A particle that stays thus changes
        // nothing, and one that flows out lowers massChange by its mass.
        if (p.id < firstNewId) {
            fromPreviousBatch[k] += std::uint64_t(p.multiplicity);
            virtualFromPreviousBatch[k] += 1;
            massChange -= mass;
        } else {
            newInflow[k] += std::uint64_t(p.multiplicity);
            virtualNewInflow[k] += 1;
            totals.newMultiplicity += p.multiplicity;
            totals.newMass += mass;
        }
    };
    const auto outcome = [&](const ParticleRecord& p) {
        const std::size_t k = std::size_t(p.type);
        const double mass = balanceParticleMass(distribution.types[k]) * p.multiplicity;
        // Outflow adds nothing to massChange; the two other branches add the mass that stays. A
        // record with a status outside the three branches enters no outcome count, so inflow and
        // outcome counts need not match.
        if (p.status == 8) {
            outflow[k] += std::uint64_t(p.multiplicity);
            virtualOutflow[k] += 1;
            totals.outflowMultiplicity += p.multiplicity;
            totals.outflowMass += mass;
        } else if (p.status == 12) {
            toNextBatch[k] += std::uint64_t(p.multiplicity);
            virtualToNextBatch[k] += 1;
            massChange += mass;
        } else if (p.status >= 32) {
            deposited[k] += std::uint64_t(p.multiplicity);
            virtualDeposited[k] += 1;
            massChange += mass;
        }
    };
    // With two files, records of an unknown type are skipped in both; the single file throws for
    // them instead. In the single file each record carries both answers, its ID for the origin and
    // its status for the outcome.
    if (twoFiles) {
        balanceVisit(initialFile, n, false, inflow);
        balanceVisit(finalFile, n, false, outcome);
    } else {
        balanceVisit(finalFile, n, true, [&](const ParticleRecord& p) {
            inflow(p);
            outcome(p);
        });
    }

    const std::vector<double> w = distribution.numberFractions();
    const double mean = distribution.massPerParticle();
    for (std::size_t k = 0; k < n; ++k) {
        efficiencyPerType[k] = balanceEfficiency(outflow[k], newInflow[k]);
        virtualEfficiencyPerType[k] = balanceEfficiency(virtualOutflow[k], virtualNewInflow[k]);
        const double wk = k < w.size() ? w[k] : 0.0;
        // The virtual totals average the per-type values with the distribution's number fractions
        // instead of dividing summed record counts. Fractions 0.75 and 0.25 with efficiencies 0.4
        // and 0.8 give 0.3 + 0.2 = 0.5.
        virtualEfficiencyCount += virtualEfficiencyPerType[k] * wk;
        // The weight here is the type's share of the mean particle mass. Without a positive mean
        // the total keeps the 0.0 from reset.
        if (mean > 0.0)
            virtualEfficiencyWeight += wk * virtualEfficiencyPerType[k] * balanceParticleMass(distribution.types[k]) / mean;
        const ParticleType& t = distribution.types[k];
        logDebug("Particle type %d (mobility radius = %g, collision radius = %g):\n", int(k), t.radius,
                 t.collisionRadius);
        logDebug("  In:  # new inflow = %llu, # from prev batch = %llu\n", (unsigned long long)newInflow[k],
                 (unsigned long long)fromPreviousBatch[k]);
        logDebug("  Out: # deposited  = %llu, # to next batch   = %llu, # outflow = %llu\n",
                 (unsigned long long)deposited[k], (unsigned long long)toNextBatch[k], (unsigned long long)outflow[k]);
    }
    // These two pool all types by multiplicity and mass. Without new inflow they are 0.0, unlike
    // the per-type values, which are 1.0 whenever nothing flowed out.
    efficiencyCount = totals.newMultiplicity > 0.0 ? 1.0 - totals.outflowMultiplicity / totals.newMultiplicity : 0.0;
    efficiencyWeight = totals.newMass > 0.0 ? 1.0 - totals.outflowMass / totals.newMass : 0.0;
    logDebug("done.\n");
}

void FilterEfficiencyData::compute(const QString& particleFile, const ParticleDistribution& distribution,
                                   double& massChange, std::int64_t firstNewId)
{
    computeFromTwoFiles(false, QString(), particleFile, distribution, massChange, firstNewId);
}

void FilterEfficiencyData::writeResults(SettingsMap& map, bool withRecords) const
{
    const auto write = [&map](double count, double weight, const std::vector<double>& perType,
                              const std::vector<std::uint64_t>& dep, const std::vector<std::uint64_t>& next,
                              const std::vector<std::uint64_t>& out, const std::vector<std::uint64_t>& in,
                              const std::vector<std::uint64_t>& previous) {
        map.put("FilterEfficiencyCount", count);
        map.put("FilterEfficiencyWeight", weight);
        map.put("FilterEfficiencyPerType", perType);
        map.put("NoOfDepositedParticles", dep);
        map.put("NoOfTimeoutParticles", next);
        map.put("NoOfOutflowParticles", out);
        map.put("NoOfInflowParticles", in);
        map.put("NoOfInMediaParticles", previous);
    };
    write(efficiencyCount, efficiencyWeight, efficiencyPerType, deposited, toNextBatch, outflow, newInflow,
          fromPreviousBatch);
    if (withRecords) {
        // Both sets use the same keys and differ only by this prefix, so the push needs its
        // matching pop, or later entries of the caller would land under it.
        map.push("Virtual");
        write(virtualEfficiencyCount, virtualEfficiencyWeight, virtualEfficiencyPerType, virtualDeposited,
              virtualToNextBatch, virtualOutflow, virtualNewInflow, virtualFromPreviousBatch);
        map.pop(1);
    }
}

}  // namespace tessaro
