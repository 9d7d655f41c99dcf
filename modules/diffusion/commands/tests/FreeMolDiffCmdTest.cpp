#include "modules/diffusion/commands/FreeMolDiffCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "core/TSTufLib/TufFile.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace tessaro {
namespace {

void setGrid(int nx, int ny, int nz, const std::function<int(int, int, int)>& id)
{
    auto vg = std::make_unique<VG>();
    vg->resize(nx, ny, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                vg->set(x, y, z, static_cast<unsigned char>(id(x, y, z)));
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1e-6);
}

// A square channel of side a along z: walls of one voxel, periodic.
constexpr int side = 8;
int channel(int x, int y, int)
{
    return x == side || y == side ? 1 : 0;
}

std::string parameters(int walks, double travel, bool trajectories, const char* file)
{
    return "NumberOfWalks " + std::to_string(walks) + "\nRandomSeed 7\nTravelDistanceMode 1\nTravelDistance " +
           std::to_string(travel) + " [m]\nTrajectoriesFile " + (trajectories ? "1" : "0") + "\nFileName " + file +
           "\n<ConstituentMaterials>\n<ChosenFluid>\nFluid Manual\n</ChosenFluid>\n<Material00>\nType Fluid\n"
           "Name Manual\n</Material00>\n<Material01>\nType Solid\nName Manual\n</Material01>\n</ConstituentMaterials>\n";
}

class FreeMolDiffCmdTest : public testing::DefaultsProjectTest
{
protected:
    SettingsMap run(const std::string& text, const char* file)
    {
        SettingsMap& current = SettingsStore::instance().current;
        current.setPrefix("Osmivar:KnudsenDiffusion");
        EXPECT_TRUE(current.readString(QString::fromStdString(text))) << current.errorText().toStdString();
        current.resetPrefix();
        FreeMolDiffCmd cmd;
        EXPECT_TRUE(cmd.prepare(false)) << cmd.getErrorMessage().toStdString();
        EXPECT_TRUE(cmd.execute()) << cmd.getErrorMessage().toStdString();
        return ResultInfo(QDir(project).absoluteFilePath(QString::fromLatin1(file))).getResultMap();
    }
};

// Diffuse walls of a long square channel: the mean chord is Cauchy's 4V/S = a
// and the pore diffusivity along it 1.11 a v / 3, so D33 = 1.11 porosity.
TEST_F(FreeMolDiffCmdTest, SquareChannelMeetsCauchyAndTheChannelDiffusivity)
{
    setGrid(side + 1, side + 1, 4, channel);
    SettingsMap results = run(parameters(8000, 300.0 * side * 1e-6, false, "Channel.tsr"), "Channel.tsr");
    const double porosity = double(side * side) / double((side + 1) * (side + 1));
    EXPECT_NEAR(results.getDouble("CharacteristicLength"), side * 1e-6, 0.01 * side * 1e-6);
    EXPECT_NEAR(results.getDouble("Diffusivity33"), 1.11 * porosity, 0.04 * 1.11 * porosity);
    // Across the channel the displacement stays bounded.
    EXPECT_LT(results.getDouble("Diffusivity11"), 0.01);
    EXPECT_NEAR(results.getDouble("TortuosityFactorZ"), porosity / results.getDouble("Diffusivity33"), 1e-6);
}

TEST_F(FreeMolDiffCmdTest, SameSeedSameResultAndOneTrajectoryRowPerPoint)
{
    setGrid(side + 1, side + 1, 4, channel);
    SettingsMap first = run(parameters(50, 40e-6, true, "A.tsr"), "A.tsr");
    SettingsMap second = run(parameters(50, 40e-6, false, "B.tsr"), "B.tsr");
    EXPECT_EQ(first.getString("Diffusivity33"), second.getString("Diffusivity33"));
    EXPECT_EQ(first.getString("CharacteristicLength"), second.getString("CharacteristicLength"));

    // Start, every hit and end: hits + 2 rows per walk.
    TufFile tuf(QDir(project).absoluteFilePath("A/trajectories.tpt"));
    ASSERT_NE(tuf.openTyped(TufFile::readMode, "TPT1"), nullptr) << tuf.getErrorMessage();
    const long long rows = std::stoll(tuf.get("Array2:NumberOfRows"));
    EXPECT_EQ(std::string(tuf.get("Array1:NumberOfRows")), "50");
    // Mean hits: path over the characteristic length, 40 voxel lengths in all.
    const double hits = 40.0 / (first.getDouble("CharacteristicLength") / 1e-6) * 50.0;
    EXPECT_NEAR(double(rows - 100), hits, 0.05 * hits + 2.0);

    // The particle radius comes from the domain's side lengths, which need
    // not be the voxel counts times h.
    auto domain = std::make_unique<Domain>();
    domain->setAll(Vec3<double>(0.0, 0.0, 0.0), Vec3<double>(18e-6, 20e-6, 12e-6), side + 1, side + 1, 4, 1e-6,
                   {true, true, true});
    TS::instance().setDomain(std::move(domain));
    run(parameters(5, 10e-6, true, "C.tsr"), "C.tsr");
    TufFile sized(QDir(project).absoluteFilePath("C/trajectories.tpt"));
    ASSERT_NE(sized.openTyped(TufFile::readMode, "TPT1"), nullptr) << sized.getErrorMessage();
    EXPECT_NEAR(std::stod(sized.get("Info:ParticleType1:Radius")), 12e-6 / 400.0, 1e-15);
}

// No wall hit, no walk or no travel leaves the averages undefined: the
// command still runs and reports them as unknown, never as NaN.
TEST_F(FreeMolDiffCmdTest, UndefinedAveragesAreReportedAsUnknown)
{
    setGrid(4, 4, 4, [](int, int, int) { return 0; });
    const struct
    {
        int walks;
        double travel;
        const char* file;
    } cases[] = {{20, 20e-6, "Open.tsr"}, {0, 20e-6, "None.tsr"}, {5, 0.0, "Still.tsr"}, {5, -1e-6, "Back.tsr"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const SettingsMap results = run(parameters(c.walks, c.travel, false, c.file), c.file);
        EXPECT_FALSE(results.contains("CharacteristicLength"));
        const QString page = ResultInfo(QDir(project).absoluteFilePath(c.file)).getInfoPage();
        EXPECT_TRUE(page.contains("unknown")) << page.toStdString();
        EXPECT_FALSE(page.contains("nan")) << page.toStdString();
    }
}

}  // namespace
}  // namespace tessaro
