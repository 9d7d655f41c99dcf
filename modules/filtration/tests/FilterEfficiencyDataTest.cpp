/*
 * Writes small particle files record by record and checks what FilterEfficiencyData derives from
 * them against values worked out by hand. The helpers turn plain records into a particle file and
 * supply a matching size distribution and particle mass, so the expected masses don't come from
 * the code under test. The ID limit passed as the last argument splits new particles from
 * carried-over ones. Two sets of numbers run side by side: one weighted by multiplicity, the
 * other, called virtual, counting records. The last test follows both into the settings map.
 */
#include "modules/filtration/FilterEfficiencyData.h"

#include "core/errors/CmdError.h"
#include "core/settings/SettingsMap.h"
#include "modules/particles/ParticleDistribution.h"
#include "modules/particles/ParticleFile.h"

#include <gtest/gtest.h>

#include <numbers>

namespace tessaro {
namespace {

// The fields of a particle record that these tests vary. Status decides the outcome and
// multiplicity is how many real particles the record stands for, which may be 0.
struct BatchRecord
{
    std::int64_t id;
    int type;
    int status;
    int multiplicity;
};

void writeBatch(const QString& name, const std::vector<BatchRecord>& records)
{
    ParticleFile file(name);
    file.open(ParticleFile::writeMode, false);
    for (const BatchRecord& r : records) {
        // The braces initialise the fields not assigned below too, so no indeterminate values
        // reach the file.
        ParticleRecord p{};
        p.id = r.id;
        p.type = r.type;
        p.status = r.status;
        p.multiplicity = r.multiplicity;
        file.writeParticle(p);
    }
    file.close();
}

// Three types: radius 1, 1 and 2 um, density 1000 g/l, equal counts.
ParticleDistribution batchDistribution()
{
    ParticleDistribution d;
    d.probabilityType = ProbabilityType::Count;
    // Types 0 and 1 share a radius, so a particle booked under the wrong one shows in the per-type
    // vectors although the mass totals would still agree.
    for (const double r : {1e-6, 1e-6, 2e-6}) {
        ParticleType t;
        t.radius = r;
        t.collisionRadius = r;
        t.density = 1000.0;
        t.probability = 1.0;
        d.types.push_back(t);
    }
    return d;
}

// Radius in m and density in kg/m^3, numerically the same as g/l, give kg: about 4.19e-15 for 1 um
// and eight times that for 2 um.
double batchMass(double r)
{
    return 4.0 / 3.0 * std::numbers::pi * r * r * r * 1000.0;
}

TEST(FilterEfficiencyDataTest, BalancesNewCarriedAndOutgoingParticles)
{
    // IDs below 10 came from the previous batch.
    writeBatch("batch.tpp", {
                                {1, 0, 32, 2},   // carried over, deposited
                                {2, 0, 12, 1},   // carried over, still moving
                                {10, 0, 8, 3},   // new, out
                                {11, 0, 40, 1},  // new, deposited
                                {12, 0, 12, 0},  // new ghost, still moving
                                {3, 1, 8, 1},    // carried over, out: no new particle of type 2
                                {13, 2, 34, 2},  // new, deposited; no outflow
                                {14, 2, 5, 1},   // new, no outcome
                            });
    FilterEfficiencyData data;
    // Starts at a value that can't be right, so the final check fails if compute leaves it alone
    // or adds to it.
    double massChange = -1.0;
    data.compute("batch.tpp", batchDistribution(), massChange, 10);
    EXPECT_EQ(data.fromPreviousBatch, (std::vector<std::uint64_t>{3, 1, 0}));
    // Type 0: 3 + 1 + 0 from IDs 10, 11 and 12. Type 2: 2 + 1, as the particle without an outcome
    // still counts as inflow.
    EXPECT_EQ(data.newInflow, (std::vector<std::uint64_t>{4, 0, 3}));
    EXPECT_EQ(data.outflow, (std::vector<std::uint64_t>{3, 1, 0}));
    EXPECT_EQ(data.deposited, (std::vector<std::uint64_t>{3, 0, 2}));
    EXPECT_EQ(data.toNextBatch, (std::vector<std::uint64_t>{1, 0, 0}));
    // One per record whatever its multiplicity, so the ghost with multiplicity 0 counts here: IDs
    // 10, 11 and 12 make 3.
    EXPECT_EQ(data.virtualNewInflow, (std::vector<std::uint64_t>{3, 0, 2}));
    EXPECT_EQ(data.virtualToNextBatch, (std::vector<std::uint64_t>{2, 0, 0}));
    EXPECT_EQ(data.virtualFromPreviousBatch, (std::vector<std::uint64_t>{2, 1, 0}));
    // 1 - 3 / 4 by multiplicity. By records it is 1 - 1 / 3, because ID 10 is the one outgoing
    // record among three new ones.
    EXPECT_DOUBLE_EQ(data.efficiencyPerType[0], 0.25);
    EXPECT_DOUBLE_EQ(data.efficiencyPerType[1], 0.0) << "outflow without new particles";
    EXPECT_DOUBLE_EQ(data.efficiencyPerType[2], 1.0) << "no outflow";
    EXPECT_NEAR(data.virtualEfficiencyPerType[0], 2.0 / 3.0, 1e-15);
    // Totals: 7 new, 4 out (a carried-over particle that leaves counts too);
    // masses 4 m1 + 3 m2 in, 4 m1 out.
    const double m1 = batchMass(1e-6);
    const double m2 = batchMass(2e-6);
    EXPECT_DOUBLE_EQ(data.efficiencyCount, 1.0 - 4.0 / 7.0);
    EXPECT_NEAR(data.efficiencyWeight, 1.0 - 4.0 * m1 / (4.0 * m1 + 3.0 * m2), 1e-12);
    EXPECT_NEAR(data.virtualEfficiencyCount, (2.0 / 3.0 + 0.0 + 1.0) / 3.0, 1e-12);
    const double mean = (m1 + m1 + m2) / 3.0;
    EXPECT_NEAR(data.virtualEfficiencyWeight, (2.0 / 3.0 * m1 + 1.0 * m2) / 3.0 / mean, 1e-12);
    // Gained: deposited and moving (2 m1 + 1 m1 + 1 m1 + 0 + 2 m2), less the
    // carried-over mass (2 m1 + 1 m1 + 1 m1).
    EXPECT_NEAR(massChange, 2.0 * m2, 1e-24);
}

TEST(FilterEfficiencyDataTest, TwoFilesTakeTheInflowFromTheStartParticles)
{
    // ID 1 lies below the limit of 10 and is carried over. Type 7 doesn't exist in the
    // distribution, yet the two-file call gets through with it in both files.
    writeBatch("start.tpp", {{1, 0, -1, 1}, {10, 0, -1, 1}, {11, 0, -1, 1}, {12, 7, -1, 1}});
    writeBatch("final.tpp", {{1, 0, 8, 1}, {10, 0, 32, 1}, {11, 0, 12, 1}, {12, 7, 8, 1}});
    FilterEfficiencyData data;
    double massChange = 0.0;
    data.computeFromTwoFiles(true, "start.tpp", "final.tpp", batchDistribution(), massChange, 10);
    EXPECT_EQ(data.newInflow[0], 2u);
    EXPECT_EQ(data.fromPreviousBatch[0], 1u);
    EXPECT_EQ(data.outflow[0], 1u);
    // The outgoing particle is the carried-over ID 1, and it still counts against the two new
    // ones: 1 - 1 / 2.
    EXPECT_DOUBLE_EQ(data.efficiencyPerType[0], 0.5);

    try {
        data.compute("final.tpp", batchDistribution(), massChange, 10);
        FAIL() << "type 7 passed";
    } catch (const FileReadError& e) {
        EXPECT_EQ(e.getMessage(),
                  fileReadErrorText("final.tpp", "Efficiency: found particle with type no 7 (but only 3 types defined)"));
    }
}

TEST(FilterEfficiencyDataTest, WritesEightKeysAndTheRecordCountsUnderVirtual)
{
    writeBatch("w.tpp", {{10, 0, 8, 2}, {11, 1, 33, 1}});
    FilterEfficiencyData data;
    double massChange = 0.0;
    // With a limit of 0, both IDs count as new.
    data.compute("w.tpp", batchDistribution(), massChange, 0);
    for (const bool records : {false, true}) {
        SettingsMap map;
        data.writeResults(map, records);
        const QStringList keys{"FilterEfficiencyCount", "FilterEfficiencyWeight", "FilterEfficiencyPerType",
                               "NoOfDepositedParticles", "NoOfTimeoutParticles", "NoOfOutflowParticles",
                               "NoOfInflowParticles", "NoOfInMediaParticles"};
        for (const QString& key : keys) {
            EXPECT_TRUE(map.contains(key)) << key.toStdString();
            EXPECT_EQ(map.contains("Virtual:" + key), records) << key.toStdString();
        }
        // Type 0 has one outgoing record of multiplicity 2, so the plain key says 2 and the
        // virtual key says 1.
        EXPECT_EQ(map.getString("NoOfOutflowParticles"), "2,0,0");
        if (records) {
            EXPECT_EQ(map.getString("Virtual:NoOfOutflowParticles"), "1,0,0");
        }
    }
}

}  // namespace
}  // namespace tessaro
