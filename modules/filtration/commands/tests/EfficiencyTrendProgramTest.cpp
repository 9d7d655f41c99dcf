/*
 * Runs one generated macro through the application program and checks the physics of the filter
 * efficiency and flow results it leaves behind. The string builders at the top each return a block
 * of that macro, and the suite setup joins them for three media, starts the program and keeps its
 * exit code, output and folder in static members. Both tests first assert the exit code and then
 * read result files from that folder, so neither starts the program again. One test compares
 * efficiencies over fibre fraction and particle size and checks the counts with a Python script;
 * the other holds the pressure drop against Darcy's law and a rescaled run.
 */
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/testsupport/AppProgramRun.h"
#include "core/testsupport/TestDir.h"
#include "core/testsupport/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace tessaro {
namespace {

// Generated fibre media: a periodic box of 1 um voxels filled with straight
// fibres 4 voxels thick up to a solid percentage, then an empty inflow
// region added in front. The same seed draws the same first fibres, so the
// denser media hold the thinner ones.
constexpr int kNx = 40;
// Depth before the inflow is added. The full flow length is kNz + kInflow = 56 voxels, which the
// Darcy check relies on.
constexpr int kNz = 40;
constexpr int kInflow = 16;
// Sets the statistical noise the trend test must allow for: at an efficiency of 0.5 the standard
// deviation is sqrt(0.25 / 300), about 0.029.
constexpr int kPerType = 300;
// Diameters in metres, in rising order. The order matters, because the trend test takes
// neighbouring indices as neighbouring sizes when it looks for the minimum.
const std::array<double, 6> kDiameters{0.03e-6, 0.1e-6, 0.3e-6, 1e-6, 3e-6, 10e-6};

QString fibreMedium(int percentage)
{
    // Each arg call replaces all places of the lowest marker left, so the calls must keep their
    // order: %1 fills NX and NY, %2 fills NZ, %3 the percentage and %4 the inflow depth. The
    // percentage also goes into the result name, so the three media write Created5, Created10 and
    // Created15 and do not overwrite each other.
    return QStringLiteral(
               "Nemavo:CreateTAD {\n"
               "<Domain>\nDomainMode VoxelNumber\nNX %1\nNY %1\nNZ %2\nVoxelLength 1e-06\nPeriodicX true\n"
               "PeriodicY true\nPeriodicZ true\nOverlapMode OverlapMaterial\n<Material>\nName Air\nType Fluid\n"
               "</Material>\n</Domain>\n"
               "MaximalTime 60\nOverlapMode AllowOverlap\nStoppingCriterion SolidVolumePercentage\n"
               "SolidVolumePercentage %3\nRandomSeed 7\nSaveStructure false\nResultFileName Created%3.tsr\n"
               "NumberOfGenerators 1\n"
               "<Generator1>\n<Material>\nName Glass\nType Solid\n</Material>\nProbability 1\n"
               "SpecificWeight 2.58\nType ShortCircularFiberGenerator\nUseDTex false\n"
               "DiameterLengthCoupling false\nIsRounded false\n"
               "<DiameterDistribution>\nType 0\nValue 4e-06\n</DiameterDistribution>\n"
               "<LengthDistribution>\nType 0\nValue 0.0001\n</LengthDistribution>\n"
               "<OrientationDistribution>\nType Isotropic\n</OrientationDistribution>\n"
               "<CenterDistribution>\nType 0\n</CenterDistribution>\n</Generator1>\n}\n"
               "Morvane:Embed {\n  XMinus 0\n  XPlus 0\n  YMinus 0\n  YPlus 0\n  ZMinus %4\n  ZPlus 0\n"
               "  MaterialID 0\n}\n")
        .arg(kNx)
        .arg(kNz)
        .arg(percentage)
        .arg(kInflow);
}

// Used by the permeability and the efficiency blocks alike, so both describe the same fluid. The
// viscosity 1.8e-05 appears again as a number in the Darcy check and has to change together with
// it.
const char* const kAir =
    "  <ConstituentMaterials>\n    Temperature 293.15\n    <Material00>\n      Type Fluid\n      Name Manual\n"
    "      <FluidProperties>\n        Density 1.2\n        Viscosity 1.8e-05\n      </FluidProperties>\n"
    "    </Material00>\n    <Material01>\n      Type Solid\n      Name Manual\n    </Material01>\n"
    "    <Material02>\n      Type Solid\n      Name Manual\n    </Material02>\n"
    "    <ChosenFluid>\n      Fluid Manual\n      Density 1.2\n      Viscosity 1.8e-05\n    </ChosenFluid>\n"
    "  </ConstituentMaterials>\n";

// Gives every size the same share and turns diameters into radii. Numbers are written with 17
// significant digits so that a double survives the way through text: six sizes give a share of
// 0.1666..., and the diameter 0.03e-6 becomes the radius 1.5e-8.
QString particles(const std::vector<double>& diameters)
{
    QString text = QStringLiteral("  <ParticleDistribution>\n    NumberOfParticleTypes %1\n    ProbabilityType COUNT\n"
                                  "    MaterialIDs 1,2\n    ParticleMaterialID 14\n    Charge NONE\n    Density CONST\n"
                                  "    DensityValue 1000\n    Radius PER_TYPE\n    CollisionRadius CALCULATED\n"
                                  "    CollisionRadiusFactor 1\n    DepositionRadius NONE\n    Diffusivity CALCULATED\n")
                       .arg(diameters.size());
    // Both IDs announced in MaterialIDs need their own block. The marker occurs in the opening and
    // the closing tag, and one arg call fills both.
    for (int id : {1, 2})
        text += QStringLiteral("    <MaterialID%1>\n      CollisionModel COLLISION_CAUGHT\n      CollisionParameters NONE\n"
                               "      PassThroughModel IMPASSABLE\n    </MaterialID%1>\n")
                    .arg(id);
    // The blocks count from 1 while the vector counts from 0, so diameters[0] is written as
    // ParticleType1.
    for (std::size_t k = 0; k < diameters.size(); ++k)
        text += QStringLiteral("    <ParticleType%1>\n      Probability %2\n      Radius %3\n    </ParticleType%1>\n")
                    .arg(k + 1)
                    .arg(1.0 / double(diameters.size()), 0, 'g', 17)
                    .arg(diameters[k] / 2.0, 0, 'g', 17);
    return text + "  </ParticleDistribution>\n";
}

// Asks for an end at residual 1e-6 or after 50000 iterations; the tolerance and the time limit are
// switched off.
const char* const kEjSolver =
    "    <Parallelization>\n      Mode SEQUENTIAL\n    </Parallelization>\n"
    "    <EJ>\n      UseResidual true\n      Residual 1e-6\n      UseTolerance false\n"
    "      MaxNumberOfIterations 50000\n      MaximalSolverRunTime 1\n      UseMaxTime false\n"
    "      UseMaxIterations true\n    </EJ>\n";

// Air at U through the medium, Brownian motion and slip correction on.
QString efficiency(const QString& result, const QString& flow, const std::vector<double>& diameters, int perType)
{
    // The caller's flow text goes inside the FlowSolver block, so the same function serves a
    // computed flow and one loaded from an earlier result. The fixed seed keeps the particle
    // counts repeatable.
    return "Colamer:Efficiency {\n  ResultFileName " + result + "\n  ParticlesPerType " + QString::number(perType)
           + "\n  RandomSeed 5\n  BrownianMotion true\n  InitialParticlePosition 1e-06\n  <FlowSolver>\n" + flow
           + "  </FlowSolver>\n  <FilterSolver>\n    <Parallelization>\n      Mode SEQUENTIAL\n    </Parallelization>\n"
             "    MaximalTime 1\n    CunninghamCorrection true\n  </FilterSolver>\n"
           + particles(diameters) + kAir + "}\n";
}

// Enables the z direction alone, because Permeability33 is the value read later. No inlet or
// outlet is added, so the length stays the 56 voxels of the medium with its inflow region.
QString permeabilityZ(const QString& result)
{
    return "Hydrelo:SolveDORizize {\n  <SolverData>\n    DirectionEnabledX 0\n    DirectionEnabledY 0\n"
           "    DirectionEnabledZ 1\n    AddInletOutlet false\n    UseResidual true\n    Residual 1e-6\n"
           "    UseTolerance false\n    MaxNumberOfIterations 50000\n    FileName " + result + "\n"
           "    <Parallelization>\n      Mode SEQUENTIAL\n    </Parallelization>\n  </SolverData>\n" + kAir + "}\n";
}

// An unreadable file is a non-fatal failure here, since ASSERT cannot be used in a function that
// returns a value. The lookup still runs, so callers check the size before they index.
std::vector<double> resultVector(const QString& file, const char* key)
{
    const ResultInfo info(file);
    EXPECT_TRUE(info.isValid()) << file.toStdString();
    return info.getResultMap().getDoubleVector(key);
}

// Three media of 5, 10 and 15 % fibres, six particle sizes from 0.03 to
// 10 um, and on the 10 % medium the permeability and a rescaled second run.
class EfficiencyTrendProgramTest : public ::testing::Test
{
protected:
    // GoogleTest calls this once before the first test of the suite. If the macro file cannot be
    // opened, the ASSERT leaves with exitCode still -1, and the check that opens each test cannot
    // pass.
    static void SetUpTestSuite()
    {
        folder = QString::fromStdString((testing::testDir() / "efftrend").string());
        QDir().mkpath(folder);
        const std::vector<double> sizes(kDiameters.begin(), kDiameters.end());
        const QString ej = QStringLiteral("    Solver EJ\n    MeanVelocity 0.1\n") + kEjSolver;
        QString macro = "<Header>\n  Release 2017\n  Revision 21112\n</Header>\n<Macro>\n";
        // The order of the commands is part of the setup: a medium comes before the commands that
        // work on it, and the run that loads Eff10.tsr comes after the one that writes it.
        for (int p : {5, 10, 15}) {
            macro += fibreMedium(p);
            if (p == 10)
                macro += permeabilityZ("Permeability.tsr");
            macro += efficiency(QStringLiteral("Eff%1.tsr").arg(p), ej, sizes, kPerType);
            // One size and ten particles are enough, because the tests look at this run's pressure
            // drop and flow field and not at its efficiency. The velocity 0.2 is twice the 0.1 of
            // the computed flow.
            if (p == 10)
                macro += efficiency("Rescaled.tsr",
                                    "    Solver LOAD\n    TSRFileName Eff10.tsr\n    Rescale true\n"
                                    "    RescaledVelocity 0.2\n",
                                    {1e-6}, 10);
        }
        macro += "</Macro>\n";
        QFile file(folder + "/Trend.tmc");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
        file.write(macro.toUtf8());
        file.close();
        const testing::AppProgramRun run = testing::runAppProgram(
            QString::fromUtf8(TESSARO_APP_PROGRAM), folder, {"-s", "Trend.tmc"}, folder + "/settings", 600000);
        exitCode = run.exitCode;
        output = run.output;
    }

    static inline QString folder;
    // Starts at a value that is not success, so a setup that stopped early cannot pass for a good
    // run.
    static inline int exitCode = -1;
    static inline QString output;
};

// Runs a helper script of this folder with numpy; its standard output.
QString runPython(const QString& script, const QStringList& arguments)
{
    // Waits up to 60 seconds. The streamed messages are evaluated only when their check fails, so
    // after a good run the standard output is still unread when it is returned; after a failing
    // one it has gone into the message.
    QProcess python;
    python.start(QString::fromUtf8(TESSARO_PYTHON),
                 QStringList{QString::fromUtf8(TESSARO_SOURCE_DIR) + "/modules/filtration/commands/tests/" + script}
                     + arguments);
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardOutput().toStdString()
                                    << python.readAllStandardError().toStdString();
    return QString::fromUtf8(python.readAllStandardOutput());
}

// Per size, efficiency does not fall as the fibres get denser (within two
// binomial standard deviations) and rises where it is not near 1; over size
// it falls to one minimum, the most penetrating size, and rises above it.
// numpy counts the fates in the final particle files: every particle that
// entered (all but those that diffused back out through the inlet) ends
// deposited, out of time or in the outflow, as the result says.
TEST_F(EfficiencyTrendProgramTest, EfficiencyRisesWithFibreFractionAndHasOneMostPenetratingSize)
{
    ASSERT_EQ(exitCode, 0) << output.toStdString();
    // Comes after the exit code check, so the program run has to succeed even where numpy is
    // absent.
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "numpy counts the particle files";
    const QList<int> fractions{5, 10, 15};
    QStringList finals;
    for (int p : fractions)
        finals << folder + QStringLiteral("/Eff%1/TrackerFinalParticles.tpp").arg(p);
    const QStringList lines = runPython("particle_fates.py", finals).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), fractions.size() * qsizetype(kDiameters.size()));
    std::vector<std::vector<double>> eff;
    for (qsizetype f = 0; f < fractions.size(); ++f) {
        SCOPED_TRACE(fractions[f]);
        const QString file = folder + QStringLiteral("/Eff%1.tsr").arg(fractions[f]);
        const std::vector<double> deposited = resultVector(file, "NoOfDepositedParticles");
        const std::vector<double> timeout = resultVector(file, "NoOfTimeoutParticles");
        const std::vector<double> outflow = resultVector(file, "NoOfOutflowParticles");
        eff.push_back(resultVector(file, "FilterEfficiencyPerType"));
        ASSERT_EQ(eff.back().size(), kDiameters.size());
        ASSERT_EQ(deposited.size(), kDiameters.size());
        for (std::size_t k = 0; k < kDiameters.size(); ++k) {
            const QStringList v = lines[f * qsizetype(kDiameters.size()) + qsizetype(k)].split(' ');
            ASSERT_EQ(v.size(), 7);
            ASSERT_EQ(v[1].toInt(), int(k));
            EXPECT_EQ(v[2].toInt(), kPerType) << k;
            // Column 2 holds all particles of the size and column 3 those that left through the
            // inlet. These do not count as entered, so they are taken off before the balance and
            // the efficiency are checked.
            const double inflow = v[2].toDouble() - v[3].toDouble();
            // Counts are whole numbers well within a double's exact range, so they are compared
            // without a tolerance.
            EXPECT_EQ(deposited[k], v[4].toDouble()) << k;
            EXPECT_EQ(timeout[k], v[5].toDouble()) << k;
            EXPECT_EQ(outflow.at(k), v[6].toDouble()) << k;
            EXPECT_EQ(deposited[k] + timeout[k] + outflow[k], inflow) << k;
            EXPECT_NEAR(eff.back()[k], 1.0 - outflow[k] / inflow, 1e-9) << k;  // stored to 10 digits
        }
    }
    // Binomial standard deviation of an efficiency, with the variance kept at 1/300 or more.
    // Without that floor an efficiency of exactly 0 or 1 would get no band at all; with it, e = 1
    // gives 1/300, about 0.003.
    const auto sigma = [](double e) { return std::sqrt(std::max(e * (1.0 - e), 1.0 / kPerType) / kPerType); };
    for (std::size_t k = 0; k < kDiameters.size(); ++k) {
        for (std::size_t f = 1; f < eff.size(); ++f) {
            // The two runs' variances add, which is what hypot does with the deviations. With both
            // efficiencies at 0.5 the band is 2 x 0.041, about 0.082.
            const double band = 2.0 * std::hypot(sigma(eff[f][k]), sigma(eff[f - 1][k]));
            EXPECT_GE(eff[f][k], eff[f - 1][k] - band) << "size " << k << " fraction " << f;
        }
        // A strict rise from 5 to 15 % is asked for, without a band, but not where the thinnest
        // medium already catches 90 % and leaves little room.
        if (eff[0][k] < 0.9) {
            EXPECT_GT(eff[2][k], eff[0][k]) << "size " << k;
        }
    }
    for (std::size_t f = 0; f < eff.size(); ++f) {
        const std::vector<double>& e = eff[f];
        // On equal values min_element returns the first one. The minimum has to lie inside the
        // range, since at either end there would be no fall or no rise to test.
        const std::size_t m = std::size_t(std::min_element(e.begin(), e.end()) - e.begin());
        EXPECT_GT(m, 0u) << "the smallest particles diffuse to the fibres";
        EXPECT_LT(m, e.size() - 1) << "the largest are intercepted";
        for (std::size_t k = 1; k < e.size(); ++k) {
            const double band = 2.0 * std::hypot(sigma(e[k]), sigma(e[k - 1]));
            if (k <= m)
                EXPECT_LE(e[k], e[k - 1] + band) << "fraction " << f << " size " << k;
            else
                EXPECT_GE(e[k], e[k - 1] - band) << "fraction " << f << " size " << k;
        }
    }
}

// The run's pressure drop is Darcy's mu U L / k with the permeability the
// flow command finds on the same medium; loading that run's field rescaled
// to 2U doubles the pressure drop and, per numpy, every value of the field.
TEST_F(EfficiencyTrendProgramTest, PressureDropIsDarcysAndARescaledFieldDoublesIt)
{
    ASSERT_EQ(exitCode, 0) << output.toStdString();
    const ResultInfo perm(folder + "/Permeability.tsr");
    ASSERT_TRUE(perm.isValid()) << output.toStdString();
    const double k = perm.getResultMap().getDouble("Permeability33");
    ASSERT_GT(k, 0.0);
    const ResultInfo eff(folder + "/Eff10.tsr");
    const double dp = eff.getResultMap().getDouble("PressureDrop");
    // (40 + 16) x 1e-6 = 56e-6 m, so the expected drop is 1.008e-10 / k; a permeability of 1e-12
    // would give about 101 Pa.
    const double length = double(kNz + kInflow) * 1e-6;
    const double darcy = 1.8e-5 * 0.1 * length / k;
    // One percent, because k and dp come from two separate iterative solves.
    EXPECT_NEAR(dp, darcy, 0.01 * darcy);

    const ResultInfo rescaled(folder + "/Rescaled.tsr");
    ASSERT_TRUE(rescaled.isValid()) << output.toStdString();
    // Far tighter than the Darcy check: the loaded field is multiplied by 0.2 / 0.1 = 2 and not
    // solved again.
    EXPECT_NEAR(rescaled.getResultMap().getDouble("PressureDrop"), 2.0 * dp, 1e-6 * dp);

    // The rescaled field is where the second run took its flow from.
    const QString field = rescaled.getResultMap().getString("MomentsFile");
    ASSERT_TRUE(QFileInfo::exists(field)) << field.toStdString();
    // The script's exit code, checked inside runPython, is the verdict here, so its output is not
    // used.
    if (TESSARO_PYTHON_HAS_NUMPY)
        runPython("vap_ratio.py", {folder + "/Eff10/FlowField.vap", field, "2"});
}

}  // namespace
}  // namespace tessaro
