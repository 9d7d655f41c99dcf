#include "core/results/ResultInfo.h"
#include "modules/flow/commands/tests/RamixDesktopMacros.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro::ramixdesktop::cases {
namespace {

// Known flows and the failures a user meets, each run by the desktop
// application from a macro: it loads a generated structure, its command
// writes the deck, the dispatcher starts the real solver, and the test
// reads the command's result file.

constexpr double kVoxel = 1e-6;

SettingsMap resultMap(const QString& folder, const QString& name)
{
    const ResultInfo info(folder + "/" + name + ".tsr");
    EXPECT_TRUE(info.isValid()) << name.toStdString();
    return info.getResultMap();
}

// The expert settings file that the command reads just before it runs:
// the expert key values under the command's name.
QString expertSettings(const QString& command, const std::vector<std::pair<QString, QString>>& values)
{
    QString text = "Tessaro:SetExpertSettings {\n  NumberOfParameters " + QString::number(values.size()) + "\n";
    for (std::size_t i = 0; i < values.size(); ++i)
        text += QStringLiteral("  Key%1 Hydrelo:%2:%3\n  Value%1 %4\n")
                    .arg(i + 1)
                    .arg(command, values[i].first, values[i].second);
    return text + "}\n";
}

// A regular grid to a tight error bound: the discrete answer of the voxels.
const QString kRegular = QStringLiteral("    ErrorBound 0.0001\n    GridType RegularGrid\n    Refinement DISABLED\n");

// Plane Poiseuille flow along x between "NoSlip" sides across y, periodic
// along z: a gap of h = 32 voxels, 4 voxels along the flow and along z.
// All pore, so phi = 1 and k = h^2/12; the scheme puts the wall half a cell
// beyond the face velocities, which gives (h^2 + 2)/12, 0.2 % above. The
// expert settings select both block forms and both index widths (the deck
// of each run holds them); the four runs give the same permeability.
TEST(RamixDesktopCasesTest, SlitBetweenNoSlipSidesGivesThePlatePermeabilityForEveryBlockFormAndIndexWidth)
{
    const QString folder = makeFolder("slit");
    const int h = 32;
    ASSERT_TRUE(writeStructure(folder + "/slit.tst", 4, h, 4, [](int, int, int) { return 0; }));
    struct Variant
    {
        const char* name;
        const char* sparse;
        const char* longIndex;
    };
    const Variant variants[] = {
        {"FullShort", "0", "0"}, {"SparseShort", "1", "0"}, {"FullLong", "0", "1"}, {"SparseLong", "1", "1"}};
    QString macro = "Tessaro:LoadFile {\n  FileName slit.tst\n}\n";
    for (const Variant& v : variants)
        macro += expertSettings("SolveRamixStokes", {{"UseSparseBlocks", v.sparse}, {"UseLongIndex", v.longIndex}})
                 + ramixBlock("SolveRamixStokes", v.name, false, kRegular + "    TangentialBcYInX NoSlip\n",
                              solidMaterials(), 2);
    const testing::AppProgramRun run = runMacro(folder, macro, 280000);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();

    const double plates = h * h / 12.0 * kVoxel * kVoxel;
    const double discrete = (h * h + 2) / 12.0 * kVoxel * kVoxel;
    double first = 0.0;
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        const QString deck = readText(folder + "/" + v.name + "/" + v.name + "_x.pde");
        EXPECT_TRUE(deck.contains(QRegularExpression(QStringLiteral("\nUseSparseBlocks +%1\n").arg(v.sparse))))
            << deck.toStdString();
        EXPECT_TRUE(deck.contains(QRegularExpression(QStringLiteral("\nUseLongIndex +%1\n").arg(v.longIndex))))
            << deck.toStdString();
        SettingsMap r = resultMap(folder, v.name);
        const double k = r.getDouble("Permeability11");
        EXPECT_NEAR(k, plates, 0.01 * plates);
        EXPECT_NEAR(k, discrete, 1e-3 * discrete);
        EXPECT_LT(std::abs(r.getDouble("Permeability21")), 1e-3 * k);
        EXPECT_LT(std::abs(r.getDouble("Permeability31")), 1e-3 * k);
        if (first == 0.0)
            first = k;
        EXPECT_NEAR(k, first, 1e-3 * first) << "the block forms and index widths agree";
    }
}

// Flow along x through a square duct of side a = 32 voxels, "NoSlip" across
// y and z, 4 voxels along the flow: k = phi (a^2/12) (1 - (192/pi^5) sum over
// odd n of tanh(n pi/2)/n^5) with phi = 1, within 2 %.
TEST(RamixDesktopCasesTest, SquareDuctGivesItsSeriesPermeability)
{
    const QString folder = makeFolder("duct");
    const int a = 32;
    ASSERT_TRUE(writeStructure(folder + "/duct.tst", 4, a, a, [](int, int, int) { return 0; }));
    const testing::AppProgramRun run =
        runMacro(folder,
                 "Tessaro:LoadFile {\n  FileName duct.tst\n}\n"
                     + ramixBlock("SolveRamixStokes", "Duct", false,
                                  kRegular + "    TangentialBcYInX NoSlip\n    TangentialBcZInX NoSlip\n",
                                  solidMaterials(), 2),
                 280000);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    double sum = 0.0;
    for (int n = 1; n < 200; n += 2)
        sum += std::tanh(n * kPi / 2.0) / std::pow(n, 5);
    const double series = a * a / 12.0 * (1.0 - 192.0 / std::pow(kPi, 5) * sum) * kVoxel * kVoxel;
    EXPECT_NEAR(series / (a * a * kVoxel * kVoxel), 0.03514, 1e-5) << "the series itself";
    SettingsMap r = resultMap(folder, "Duct");
    const double k = r.getDouble("Permeability11");
    EXPECT_NEAR(k, series, 0.02 * series);
    EXPECT_LT(std::abs(r.getDouble("Permeability21")), 1e-3 * k);
    EXPECT_LT(std::abs(r.getDouble("Permeability31")), 1e-3 * k);
}

// A simple-cubic array of spheres at solid fraction 0.125 in a 32^3 unit
// cell (R = 9.93 voxels): k = 2 R^2 / (9 phi_s K) with the published
// periodic-array drag K = 4.292, within 2 %, on the refined tree and on the
// regular grid; no cross flow by symmetry.
TEST(RamixDesktopCasesTest, DiluteSphereArrayGivesThePublishedDrag)
{
    const QString folder = makeFolder("dilute");
    const int n = 32;
    const double solid = 0.125;
    const double radius = std::cbrt(3.0 * solid * n * n * n / (4.0 * kPi));
    ASSERT_TRUE(writeStructure(folder + "/spheres.tst", n, [&](int x, int y, int z) {
        const double dx = x + 0.5 - n / 2.0;
        const double dy = y + 0.5 - n / 2.0;
        const double dz = z + 0.5 - n / 2.0;
        return dx * dx + dy * dy + dz * dz < radius * radius ? 1 : 0;
    }));
    const testing::AppProgramRun run =
        runMacro(folder,
                 "Tessaro:LoadFile {\n  FileName spheres.tst\n}\n"
                     + ramixBlock("SolveRamixStokes", "Refined", false, kRefined, solidMaterials(), 2)
                     + ramixBlock("SolveRamixStokes", "Regular", false, kRegular, solidMaterials(), 2),
                 280000);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const double published = 2.0 * radius * radius / (9.0 * solid * 4.292) * kVoxel * kVoxel;
    for (const char* name : {"Refined", "Regular"}) {
        SCOPED_TRACE(name);
        SettingsMap r = resultMap(folder, name);
        const double k = r.getDouble("Permeability11");
        EXPECT_NEAR(k, published, 0.02 * published);
        EXPECT_LT(std::abs(r.getDouble("Permeability21")), 1e-3 * k);
        EXPECT_LT(std::abs(r.getDouble("Permeability31")), 1e-3 * k);
    }
}

}  // namespace
}  // namespace tessaro::ramixdesktop::cases
