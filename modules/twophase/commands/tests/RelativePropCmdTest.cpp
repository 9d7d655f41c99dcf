#include "modules/twophase/commands/CapillaryPressureCmd.h"
#include "modules/twophase/commands/RelativeConductCmd.h"
#include "modules/twophase/commands/RelativeDiffCmd.h"
#include "modules/twophase/commands/RelativePermCmd.h"
#include "modules/twophase/commands/SaturationSelection.h"

#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "core/startup/Config.h"
#include "core/startup/SettingsStore.h"
#include "core/testsupport/TestDir.h"
#include "core/TSTufLib/TufFile.h"
#include "structure/grid/VG.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace tessaro {
namespace {

namespace fs = std::filesystem;

void setStructure(int nx, int ny, int nz, const std::function<int(int, int, int)>& id)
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

// Air in ID 0, a manual solid in ID 1; water invades.
std::string materials(const char* wettability)
{
    return std::string("<ConstituentMaterials>\nMaterial00:Type Fluid\nMaterial00:Name Air\n"
                       "Material01:Type Solid\nMaterial01:Name Manual\n"
                       "InvadingFluid:Fluid Water\nReplacedFluid:Fluid Air\nInvadingFluid:Wettability ") +
           wettability + "\n</ConstituentMaterials>\n";
}

SettingsMap parameters(const std::string& text)
{
    SettingsMap map;
    EXPECT_TRUE(map.readString(QString::fromStdString(text))) << map.errorText().toStdString();
    return map;
}

// Two straight ducts along z in solid: 8 x 8 and 3 x 3 voxels of 16 x 16.
int twoDucts(int x, int y, int)
{
    const bool large = x >= 1 && x < 9 && y >= 1 && y < 9;
    const bool small = x >= 11 && x < 14 && y >= 11 && y < 14;
    return large || small ? 0 : 1;
}

class RelativeProperty : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Config::instance().setMode(false, false);
        static int counter = 0;
        project = tessaro::testing::testDir() / ("relative" + std::to_string(++counter));
        fs::create_directories(project);
        static bool pathSet = false;
        if (!pathSet) {
            qputenv("PATH", QByteArray(TESSARO_PDESOLVER_DIR) + ':' + qgetenv("PATH"));
            pathSet = true;
        }
        setProjectFolder(QString::fromStdString(project.string()));
        QDir::setCurrent(QString::fromStdString(project.string()));
    }

    fs::path project;
};

TEST(SaturationSelectionTest, GuessSplitsTheWidestGapsOfTheStoredCurve)
{
    const struct
    {
        const char* what;
        std::vector<double> rows;
        int count;
        std::vector<double> expected;
    } cases[] = {
        {"three rows: only the middle one", {0.0, 0.4, 1.0}, 5, {0.4}},
        {"two rows: none", {0.0, 1.0}, 3, {}},
        // Row 0.5 splits [0, 1] best; then 0.25 and 0.75 tie and the later wins.
        {"widest gap first, a tie to the later row", {0.0, 0.25, 0.5, 0.75, 1.0}, 2, {0.5, 0.75}},
        {"every inner row when count allows", {0.0, 0.1, 0.3, 1.0}, 9, {0.1, 0.3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SaturationSelection s;
        s.fromFile = true;
        s.mode = SaturationSelection::Guess;
        s.count = c.count;
        for (double v : c.rows)
            s.rowsFinite.emplace_back(v, 100.0 * v);
        s.updateSaturations();
        EXPECT_EQ(s.saturations, c.expected);
        ASSERT_EQ(s.matchedRows.size(), c.expected.size());
    }

    // Without file rows GUESS spaces evenly; MANUAL keeps the sorted list.
    SaturationSelection s;
    s.mode = SaturationSelection::Guess;
    s.count = 3;
    s.updateSaturations();
    EXPECT_EQ(s.saturations, (std::vector<double>{0.25, 0.5, 0.75}));
    s.count = 0;
    s.updateSaturations();
    EXPECT_TRUE(s.saturations.empty());
    s.mode = SaturationSelection::Manual;
    s.setSaturations({0.7, 0.2, 0.2});
    EXPECT_EQ(s.saturations, (std::vector<double>{0.2, 0.2, 0.7}));
    // In GUESS a handed list does not last: the even spacing replaces it.
    s.mode = SaturationSelection::Guess;
    s.count = 1;
    s.setSaturations({0.9, 0.1});
    EXPECT_EQ(s.saturations, std::vector<double>{0.5});
    // A missing result file leaves no rows; GUESS falls back to even spacing.
    s.mode = SaturationSelection::Guess;
    s.count = 1;
    s.setResultFile("missing.tsr");
    EXPECT_TRUE(s.fromFile);
    EXPECT_TRUE(s.rowsAll.empty());
    EXPECT_EQ(s.saturations, std::vector<double>{0.5});
}

TEST_F(RelativeProperty, ParametersReadBackAsWrittenForEveryCommand)
{
    setStructure(4, 4, 4, [](int x, int, int) { return x == 0 ? 1 : 0; });
    std::vector<std::unique_ptr<RelativePropCmd>> commands;
    commands.push_back(std::make_unique<RelativePermCmd>());
    commands.push_back(std::make_unique<RelativeDiffCmd>());
    commands.push_back(std::make_unique<RelativeConductCmd>(false));
    commands.push_back(std::make_unique<RelativeConductCmd>(true));
    const std::string text = "<WettingParameters>\nSaturationMode MANUAL\nSaturation 0.2,0.6\n"
                             "WettingPhaseEnabled 1\nNonWettingPhaseEnabled 1\n</WettingParameters>\n" +
                             materials("Wetting") +
                             "<SolverParameters>\nTolerance 0.002\nUseResidual 1\nDirectionEnabledX 1\n"
                             "DirectionEnabledZ 0\nFileName Rel.tsr\n</SolverParameters>\nSolver Ramix\n";
    for (auto& cmd : commands) {
        SCOPED_TRACE(cmd->name().toStdString());
        SettingsMap map = parameters(text);
        ASSERT_TRUE(cmd->readParameters(map));
        EXPECT_EQ(cmd->getResultFileName(), "Rel.tsr");
        EXPECT_DOUBLE_EQ(cmd->tolerance, 0.002);
        EXPECT_TRUE(cmd->useResidual);
        EXPECT_EQ(cmd->directionEnabled, (std::array<bool, 3>{true, false, false}));
        const bool twoPhase = cmd->property().twoPhase;
        EXPECT_EQ(cmd->phaseEnabled, (std::array<bool, 2>{true, twoPhase}));
        EXPECT_EQ(cmd->saturations[0], (std::vector<double>{0.2, 0.6}));
        // The wetting invader takes the lowest free ID; the air keeps ID 0.
        EXPECT_EQ(cmd->wettingId, 2);
        EXPECT_EQ(cmd->nonWettingId, 0);
        EXPECT_EQ(cmd->invadingId, 2);
        EXPECT_TRUE(cmd->isPhase[0] && cmd->isPhase[2] && !cmd->isPhase[1]);
        EXPECT_EQ(cmd->solverMaterials[2].fluidName, "Water");
        EXPECT_EQ(cmd->solverMaterials[2].information, "Wetting");

        SettingsMap written;
        ASSERT_TRUE(cmd->writeParameters(written));
        const QString first = written.toText(false, false);
        ASSERT_TRUE(cmd->readParameters(written));
        SettingsMap again;
        ASSERT_TRUE(cmd->writeParameters(again));
        EXPECT_EQ(again.toText(false, false), first);
    }
    auto& perm = dynamic_cast<RelativePermCmd&>(*commands[0]);
    EXPECT_EQ(perm.solver, 2);
    EXPECT_EQ(perm.refinement, 1);
}

TEST_F(RelativeProperty, OlderReleasesGetTheFixedFluidsAndStoppingRules)
{
    // ID 15 holds no voxels, so the wetting water takes it.
    setStructure(4, 4, 4, [](int x, int, int) { return x == 0 ? 1 : 0; });
    RelativeDiffCmd cmd;
    cmd.setRelease(Release2014);
    SettingsMap map = parameters("<WettingParameters>\nSaturation 0.3\nWettingPhaseEnabled 0\n</WettingParameters>\n"
                                 "<SolverParameters>\nAccuracy 0.05\nUseTolerance 0\n</SolverParameters>\n");
    ASSERT_TRUE(cmd.readParameters(map));
    EXPECT_EQ(cmd.selection.mode, SaturationSelection::Manual);
    EXPECT_EQ(cmd.phaseEnabled, (std::array<bool, 2>{true, false}));
    EXPECT_EQ(cmd.saturations[0], std::vector<double>{0.3});
    EXPECT_DOUBLE_EQ(cmd.tolerance, 0.05);
    EXPECT_DOUBLE_EQ(cmd.residual, 0.05);
    EXPECT_TRUE(cmd.useTolerance);
    EXPECT_EQ(cmd.materials[0].fluidName, "Air");
    EXPECT_EQ(cmd.materials[15].fluidName, "Water");
    EXPECT_EQ(cmd.wettingId, 2);
    EXPECT_EQ(cmd.nonWettingId, 0);
}

TEST_F(RelativeProperty, PreconditionsRefuseWithTheirTexts)
{
    const struct
    {
        const char* what;
        bool structure;
        std::string text;
        const char* message;
    } cases[] = {
        {"no structure", false, materials("NonWetting"), "No object created yet."},
        {"undefined wettability", true, materials("Undefined"),
         "Invalid material IDs for the non-wetting and wetting phase."},
        {"no phase", true,
         materials("NonWetting") + "<WettingParameters>\nNonWettingPhaseEnabled 0\n</WettingParameters>\n",
         "Choose at least one active phase."},
        {"porous material", true,
         materials("NonWetting") + "<ConstituentMaterials>\nMaterial01:Type Porous\nMaterial01:Name Manual\n"
                                   "Material01:Fluid Air\n</ConstituentMaterials>\n",
         "Porous materials are not allowed."},
        {"saturation file missing", true,
         materials("NonWetting") + "<WettingParameters>\nFromFile 1\nSaturationResultFile nothing.tsr\n"
                                   "</WettingParameters>\n",
         "Saturation result file 'nothing.tsr' not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.structure)
            setStructure(4, 4, 4, [](int x, int, int) { return x == 0 ? 1 : 0; });
        else
            TS::instance().deleteVG();
        RelativeDiffCmd cmd;
        SettingsMap map = parameters(c.text);
        ASSERT_TRUE(cmd.readParameters(map));
        EXPECT_FALSE(cmd.checkPreconditions());
        EXPECT_EQ(cmd.getErrorMessage().toStdString(), c.message);
    }
    setStructure(4, 4, 4, [](int x, int, int) { return x == 0 ? 1 : 0; });
    RelativeDiffCmd cmd;
    SettingsMap map = parameters(materials("NonWetting"));
    ASSERT_TRUE(cmd.readParameters(map));
    EXPECT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
    EXPECT_EQ(cmd.nonWettingId, 2);
    EXPECT_EQ(cmd.wettingId, 0);
}

TEST(RelativePropRunTest, SaturationListsRunFromEachPhasesOwnFullState)
{
    RelativeDiffCmd cmd;
    cmd.phaseEnabled = {true, true};
    cmd.saturations[0] = cmd.saturations[1] = {0.25, 0.5, 0.75};
    cmd.prepareSaturationLists();
    EXPECT_EQ(cmd.saturations[1], (std::vector<double>{1, 0.75, 0.5, 0.25, 0}));
    // Non-wetting saturations 0 .. 1: the wetting phase starts full.
    EXPECT_EQ(cmd.saturations[0], (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));

    // Thresholds between stored rows: a drainage takes a quarter towards
    // the next row, an imbibition towards the previous one.
    cmd.selection.rowsAll = {{0.1, 0}, {0.3, 0}, {0.7, 0}};
    cmd.saturations[1] = {0.0, 0.32, 0.7, 1.0};
    const struct
    {
        bool drainage;
        int index;
        double expected;
    } cases[] = {{true, 0, 0.0},   {true, 1, 0.4},   {true, 2, 0.775}, {true, 3, 1.0},
                 {false, 1, 0.25}, {false, 2, 0.6}, {false, 3, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        cmd.selection.drainage = c.drainage;
        EXPECT_NEAR(cmd.fileThreshold(1, c.index), c.expected, 1e-12);
    }
    // Between two equally near rows a drainage takes the first, an
    // imbibition the last; an imbibition from the first row goes a quarter
    // towards 0.
    cmd.selection.rowsAll = {{0.25, 0}, {0.75, 0}};
    cmd.saturations[1] = {0.5, 0.1};
    const struct
    {
        bool drainage;
        int index;
        double expected;
    } ties[] = {{true, 0, 0.375}, {false, 0, 0.625}, {false, 1, 0.1875}};
    for (const auto& c : ties) {
        SCOPED_TRACE(c.index);
        cmd.selection.drainage = c.drainage;
        EXPECT_EQ(cmd.fileThreshold(1, c.index), c.expected);
    }
}

TEST(RelativePropRunTest, StateFileNamesCarryTheShortestFormOfTheReachedSaturation)
{
    RelativeDiffCmd cmd;
    cmd.achieved[0] = {0.1, 1.0 / 3.0, 1.0};
    EXPECT_TRUE(cmd.stateFileBase(0, 0, 0).endsWith("_p0_s0.1_x")) << cmd.stateFileBase(0, 0, 0).toStdString();
    EXPECT_TRUE(cmd.stateFileBase(0, 1, 2).endsWith("_p0_s0.3333333333333333_z"))
        << cmd.stateFileBase(0, 1, 2).toStdString();
    EXPECT_TRUE(cmd.stateFileBase(0, 2, 1).endsWith("_p0_s1_y")) << cmd.stateFileBase(0, 2, 1).toStdString();
}

TEST(RelativePropRunTest, OpeningFillsTheCoresOfTheWidePoresFirst)
{
    setStructure(16, 16, 4, twoDucts);
    RelativeDiffCmd cmd;
    std::array<bool, 16> phase{};
    phase[0] = true;
    const VG& structure = *TS::instance().getVG();
    for (double target : {0.0, 1.0}) {
        VG state(structure);
        EXPECT_EQ(cmd.fillByRadius(state, phase, target, 3, 2), target);
        state.gatherStatistics();
        EXPECT_EQ(state.voxelCount(target == 0.0 ? 2 : 3), 73u * 4u);
    }
    // A target within 0.005 of 0 makes no bisection step: every phase voxel wets.
    {
        VG near(structure);
        EXPECT_EQ(cmd.fillByRadius(near, phase, 0.003, 3, 2), 0.0);
        near.gatherStatistics();
        EXPECT_EQ(near.voxelCount(2), 73u * 4u);
    }
    // Radii of 3 to 4 voxels all centre their balls in the 2 x 2 core of the
    // wide duct (squared distance 16 to the wall); the bisection ends at
    // r = 3.8125, whose balls reach all of that duct but its four corner
    // voxels (squared distance 18 from the core). The narrow duct holds no
    // centre, so the target 0.5 is missed and 60 of 73 voxels per slice are
    // non-wetting.
    VG state(structure);
    const double s = cmd.fillByRadius(state, phase, 0.5, 3, 2);
    state.gatherStatistics();
    EXPECT_DOUBLE_EQ(s, 60.0 / 73.0);
    EXPECT_EQ(state.voxelCount(3), 60u * 4u);
    EXPECT_EQ(state.voxelCount(1), structure.voxelCount(1));
    // The narrow duct stays wetting, the centre of the wide one is not, and
    // every slice is the same.
    for (int z = 0; z < 4; ++z) {
        EXPECT_EQ(state.get(12, 12, z), 2);
        EXPECT_EQ(state.get(4, 4, z), 3);
        EXPECT_EQ(state.get(1, 1, z), 2);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(state.get(x, y, z), state.get(x, y, 0));
    }
}

// Three tubes along z (radii 4, 7 and 11 voxels) in solid, asked for the
// widest tube's share of the pore volume. The fill is an opening by balls of
// one radius (centres on the voxels whose squared distance to the solid
// exceeds floor(r^2)), counted here by brute force, all slices alike. On the
// lattice the covered share does not shrink steadily with the radius: it
// falls below the target for radii of 7.1 to 9.9 voxels, a rim of the tube
// left out, and meets it again at 10 and 11. The bisection, which takes a
// share below the target for balls too large, turns away from those radii
// and ends on its quarter-voxel bound, short of the target: what it
// reports is the share it reached, an opening of one radius.
TEST(RelativePropRunTest, ByRadiusFillOfTheWidestTubeEndsOnTheRadiusBoundShortOfItsShare)
{
    const int nx = 54, ny = 25;
    const auto tube = [](int x, int y) {
        const int radii[3] = {4, 7, 11};
        const int centres[3] = {6, 20, 41};
        for (int t = 0; t < 3; ++t)
            if ((x - centres[t]) * (x - centres[t]) + (y - 12) * (y - 12) <= radii[t] * radii[t])
                return t;
        return -1;
    };
    setStructure(nx, ny, 4, [&](int x, int y, int) { return tube(x, y) < 0 ? 1 : 0; });
    std::vector<std::array<int, 2>> pore, solid;
    int widest = 0;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            (tube(x, y) < 0 ? solid : pore).push_back({x, y});
            widest += tube(x, y) == 2;
        }
    std::vector<int> toSolid;
    int largest = 0;
    for (const auto& p : pore) {
        int d = std::numeric_limits<int>::max();
        for (const auto& q : solid)
            d = std::min(d, (p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]));
        toSolid.push_back(d);
        largest = std::max(largest, d);
    }
    // Squared distances are whole numbers, so the covered share depends on
    // k = floor(r^2) alone.
    std::vector<double> share(std::size_t(largest) + 1, 0.0);
    for (int k = 1; k <= largest; ++k) {
        int covered = 0;
        for (const auto& p : pore) {
            bool reached = false;
            for (std::size_t c = 0; c < pore.size() && !reached; ++c)
                reached = toSolid[c] > k && (p[0] - pore[c][0]) * (p[0] - pore[c][0]) +
                                                    (p[1] - pore[c][1]) * (p[1] - pore[c][1]) <= k;
            covered += reached;
        }
        share[std::size_t(k)] = double(covered) / double(pore.size());
    }
    const double target = double(widest) / double(pore.size());
    EXPECT_DOUBLE_EQ(share[100], target);
    EXPECT_DOUBLE_EQ(share[121], target);
    for (int k = 51; k < 100; ++k)
        EXPECT_LT(share[std::size_t(k)], target - 0.005) << "k = " << k;

    RelativeDiffCmd cmd;
    std::array<bool, 16> phase{};
    phase[0] = true;
    VG state(*TS::instance().getVG());
    const double s = cmd.fillByRadius(state, phase, target, 3, 2);
    EXPECT_LT(s, target - 0.005);
    EXPECT_NE(std::find(share.begin() + 1, share.end(), s), share.end()) << s;
    // Every non-wetting voxel lies in the widest tube.
    state.gatherStatistics();
    EXPECT_EQ(state.voxelCount(3), std::uint64_t(std::llround(s * double(pore.size()))) * 4u);
    for (int z = 0; z < 4; ++z)
        for (const auto& p : pore) {
            if (state.get(p[0], p[1], z) == 3) {
                ASSERT_EQ(tube(p[0], p[1]), 2) << p[0] << " " << p[1];
            }
        }
}

// A saturation state file of an nx x ny grid: per voxel the pressure and
// the non-wetting saturation at which it changed phase.
QString writeLevels(const char* name, int nx, const std::vector<float>& levels, int ny = 1)
{
    const QString path = QString::fromStdString((tessaro::testing::testDir() / name).string());
    SettingsMap header;
    header.put("Nx", nx);
    header.put("Ny", ny);
    header.put("Nz", int(levels.size()) / (nx * ny));
    header.put("NumberOfImages", 2);
    header.put("EntriesOfImages", "1,1");
    header.put("Image1:Types", "float");
    header.put("Image2:Types", "float");
    TufFile tuf(path);
    tuf.setHeader(header);
    std::FILE* out = tuf.openTyped(TufFile::writeMode, "PAS1");
    EXPECT_NE(out, nullptr);
    const std::vector<float> pressures(levels.size(), 100.0f);
    std::fwrite(pressures.data(), sizeof(float), pressures.size(), out);
    std::fwrite(levels.data(), sizeof(float), levels.size(), out);
    EXPECT_TRUE(tuf.close());
    return path;
}

TEST(RelativePropRunTest, SolutionFileLevelsSplitThePhaseSpaceAtTheThreshold)
{
    // x = 0 is solid; the six pore voxels changed phase at these levels.
    setStructure(4, 1, 2, [](int x, int, int) { return x == 0 ? 1 : 0; });
    const QString file = writeLevels("levels.pas", 4, {9, 0.2f, 0.5f, 0.9f, 9, 0.1f, 0.5f, 1.0f});
    RelativeDiffCmd cmd;
    std::array<bool, 16> phase{};
    phase[0] = true;
    VG state(*TS::instance().getVG());
    // Voxels at or below the threshold are non-wetting.
    EXPECT_DOUBLE_EQ(cmd.fillFromSolutionFile(state, file, phase, 0.5, 3, 2), 4.0 / 6.0);
    const int expected[2][4] = {{1, 3, 3, 2}, {1, 3, 3, 2}};
    for (int z = 0; z < 2; ++z)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(state.get(x, 0, z), expected[z][x]) << x << z;

    // A file of another grid is refused rather than read voxel by voxel.
    const QString other = writeLevels("other.pas", 2, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f});
    VG again(*TS::instance().getVG());
    EXPECT_THROW(cmd.fillFromSolutionFile(again, other, phase, 0.5, 3, 2), CmdError);
    EXPECT_THROW(cmd.fillFromSolutionFile(again, "missing.pas", phase, 0.5, 3, 2), CmdError);
}

// A stored capillary pressure result: its parameters name the fluids, its
// results the curve, the phase IDs and the state file.
class StoredCurve : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Imbuvar:CapillaryPressure"); }
    bool run() override { return true; }
    bool checkPreconditions() override { return true; }
    bool readParameters(SettingsMap&) override { return true; }
    bool writeParameters(SettingsMap& map) override
    {
        return map.readString("Mode 3\n" + QString::fromStdString(materials("NonWetting")));
    }
};

// The rows of a stored curve: ascending, one per saturation, as many as the
// shorter list; a pressure that is not finite keeps its row out of the
// finite rows only.
TEST_F(RelativeProperty, StoredCurveRowsKeepNonFinitePressuresInTheFullListOnly)
{
    StoredCurve curve;
    curve.setResultFileName("Rows.tsr");
    SettingsMap rows;
    const double inf = std::numeric_limits<double>::infinity();
    rows.put("Saturation", std::vector<double>{0.6, 0.2, 0.9, 0.2, 0.4});
    rows.put("Pressure", std::vector<double>{150.0, 300.0, inf, 300.0, 250.0, 99.0});
    ASSERT_TRUE(curve.writeResultFile(rows, "rows"));
    SaturationSelection s;
    s.mode = SaturationSelection::All;
    s.setResultFile(QString::fromStdString((project / "Rows.tsr").string()));
    const auto saturationsOf = [](const std::vector<SaturationSelection::Row>& list) {
        std::vector<double> out;
        for (const auto& row : list)
            out.push_back(row.first);
        return out;
    };
    EXPECT_EQ(saturationsOf(s.rowsAll), (std::vector<double>{0.2, 0.4, 0.6, 0.9}));
    EXPECT_TRUE(std::isinf(s.rowsAll.back().second));
    EXPECT_EQ(saturationsOf(s.rowsFinite), (std::vector<double>{0.2, 0.4, 0.6}));
    EXPECT_EQ(s.saturations, (std::vector<double>{0.2, 0.4, 0.6}));
    EXPECT_TRUE(s.drainage);
}

// Keys a command has no use for stay out of its written parameters, and a
// structure without a free ID gives the invading fluid none.
TEST_F(RelativeProperty, UnknownSolversSinglePhaseKeysAndAFullStructureAreHandled)
{
    setStructure(4, 4, 4, [](int x, int, int) { return x == 0 ? 1 : 0; });
    RelativePermCmd perm;
    SettingsMap map = parameters(materials("Wetting") + "Solver durozozuv\n");
    ASSERT_TRUE(perm.readParameters(map));
    EXPECT_EQ(perm.solver, -1);
    SettingsMap written;
    ASSERT_TRUE(perm.writeParameters(written));
    EXPECT_TRUE(written.contains("Solver"));
    EXPECT_EQ(written.getString("Solver"), "");
    EXPECT_TRUE(written.contains("SolverParameters:RelativeStoppingCriterion"));
    for (const char* key : {"RelaxationVelocity", "UseErrorBound", "ErrorBound", "Relaxation", "Refinement"})
        EXPECT_FALSE(written.contains(QStringLiteral("SolverParameters:") + QLatin1String(key))) << key;

    RelativeConductCmd conduct(true);
    SettingsMap single = parameters(materials("Wetting") + "<WettingParameters>\nWettingPhaseEnabled 0\n"
                                                            "NonWettingPhaseEnabled 1\n</WettingParameters>\n");
    ASSERT_TRUE(conduct.readParameters(single));
    EXPECT_EQ(conduct.phaseEnabled, (std::array<bool, 2>{true, false}));
    SettingsMap conductWritten;
    ASSERT_TRUE(conduct.writeParameters(conductWritten));
    EXPECT_FALSE(conductWritten.contains("WettingParameters:NonWettingPhaseEnabled"));
    EXPECT_FALSE(conductWritten.contains("WettingParameters:WettingPhaseEnabled"));

    setStructure(16, 1, 1, [](int x, int, int) { return x; });
    RelativeDiffCmd full;
    SettingsMap fullMap = parameters(materials("Wetting"));
    ASSERT_TRUE(full.readParameters(fullMap));
    EXPECT_EQ(full.wettingId, -1);
    EXPECT_EQ(full.invadingId, -1);
    EXPECT_EQ(full.nonWettingId, 0);
    EXPECT_FALSE(full.checkPreconditions());
    EXPECT_EQ(full.getErrorMessage(), "Invalid material IDs for the non-wetting and wetting phase.");
}

// Two equal ducts; the stored state fills one with the non-wetting phase at
// the level 0.5. Each phase then has about half the permeability of the
// pore space, and the first state of each phase (all its own) the whole.
TEST_F(RelativeProperty, StatesFromAStoredCurveSplitTwoEqualDuctsInHalves)
{
    setStructure(9, 4, 4, [](int x, int y, int) { return (x >= 1 && x < 4) || (x >= 5 && x < 8) ? (y >= 1 && y < 3 ? 0 : 1) : 1; });
    StoredCurve curve;
    curve.setResultFileName("Curve.tsr");
    SettingsMap rows;
    rows.put("Saturation", std::vector<double>{0.0, 0.5, 1.0});
    rows.put("Pressure", std::vector<double>{300.0, 200.0, 100.0});
    rows.put("SolutionFile", "Curve.pas");
    rows.put("WettingPhaseID", 0);
    rows.put("NonWettingPhaseID", 2);
    ASSERT_TRUE(curve.writeResultFile(rows, "curve"));
    std::vector<float> levels;
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 9; ++x)
                levels.push_back(x < 4 ? 0.5f : 1.0f);
    const QString pas = writeLevels("Curve.pas", 9, levels, 4);
    const QString folder = QString::fromStdString((project / "Curve").string());
    QDir().mkpath(folder);
    QFile::remove(folder + "/Curve.pas");
    ASSERT_TRUE(QFile::copy(pas, folder + "/Curve.pas"));

    SettingsMap& current = SettingsStore::instance().current;
    current.clear();
    current.setPrefix("Imbuvar:RelativePermeability");
    ASSERT_TRUE(current.readString(QString::fromStdString(
        materials("NonWetting") +
        "<WettingParameters>\nFromFile 1\nSaturationResultFile " + (project / "Curve.tsr").string() +
        "\nSaturationMode ALL\nWettingPhaseEnabled 1\nNonWettingPhaseEnabled 1\n</WettingParameters>\n"
        "Solver EJ\n<SolverParameters>\nUseResidual 1\nResidual 1e-10\nMaxNumberOfIterations 20000\n"
        "MaximalSolverRunTime 1\nDirectionEnabledX 0\nDirectionEnabledY 0\nDirectionEnabledZ 1\n"
        "FileName Perm.tsr\nRelativeStoppingCriterion 0\n"
        "<Parallelization>\nMode SEQUENTIAL\n</Parallelization>\n</SolverParameters>\n")))
        << current.errorText().toStdString();
    current.resetPrefix();
    RelativePermCmd cmd;
    ASSERT_TRUE(cmd.prepare(false)) << cmd.getErrorMessage().toStdString();
    EXPECT_TRUE(cmd.phaseInfoFromFile);
    EXPECT_EQ(cmd.selection.saturations, (std::vector<double>{0.0, 0.5, 1.0}));
    ASSERT_TRUE(cmd.execute()) << cmd.getErrorMessage().toStdString();

    SettingsMap results = ResultInfo(QString::fromStdString((project / "Perm.tsr").string())).getResultMap();
    EXPECT_EQ(results.getDoubleVector("SaturationNWP"), (std::vector<double>{1.0, 0.5, 0.0}));
    const std::vector<double> full = results.getDoubleVector("RelativePermeabilityNWP1");
    const std::vector<double> half = results.getDoubleVector("RelativePermeabilityNWP2");
    ASSERT_EQ(full.size(), 9u);
    ASSERT_GT(full[8], 0.0);
    // The open inlet layers the solver adds stay in series with the ducts,
    // so the share is a little below one half.
    EXPECT_NEAR(half[8] / full[8], 0.5, 0.01);
    EXPECT_NEAR(results.getDoubleVector("NormalizedRelativePermeabilityNWP2")[2], half[8] / full[8], 1e-5);
    // The wetting phase holds the mirror duct of the same state: equal to the
    // non-wetting value by symmetry.
    const std::vector<double> wetHalf = results.getDoubleVector("RelativePermeabilityWP2");
    EXPECT_NEAR(wetHalf[8], half[8], 1e-6 * half[8]);
    EXPECT_EQ(results.getDoubleVector("RelativePermeabilityNWP3")[8], 0.0);
}

// A stored curve must come from a saturation command, belong to the
// structure in memory and name the same phase IDs.
TEST_F(RelativeProperty, PreconditionsRefuseASaturationFileThatDoesNotFit)
{
    class OtherCurve : public StoredCurve
    {
    public:
        QString name() override { return QStringLiteral("Imbuvar:Porosimetry"); }
    };
    const auto solid = [](int x, int, int) { return x == 0 ? 1 : 0; };
    const struct
    {
        const char* what;
        bool otherCommand;
        bool otherStructure;
        int wettingId;
        int nonWettingId;
        const char* message;
    } cases[] = {
        {"fitting file", false, false, 0, 2, ""},
        {"other command", true, false, 0, 2,
         "Saturation result file is not from Command 'Imbuvar:DynamicSaturation' or 'Imbuvar:CapillaryPressure'"},
        {"other structure", false, true, 0, 2, "Saturation result file belongs to different structure."},
        {"other wetting ID", false, false, 5, 2, "Wetting Fluid ID is '0' but has to be '5'."},
        {"other non-wetting ID", false, false, 0, 7, "Non-Wetting Fluid ID is '2' but has to be '7'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setStructure(4, 4, 4, c.otherStructure ? [](int x, int y, int) { return x == 0 || y == 0 ? 1 : 0; }
                                               : std::function<int(int, int, int)>(solid));
        std::unique_ptr<StoredCurve> curve =
            c.otherCommand ? std::make_unique<OtherCurve>() : std::make_unique<StoredCurve>();
        curve->setResultFileName("Fit.tsr");
        SettingsMap rows;
        rows.put("Saturation", std::vector<double>{0.0, 0.5, 1.0});
        rows.put("Pressure", std::vector<double>{300.0, 200.0, 100.0});
        rows.put("SolutionFile", "Fit.pas");
        rows.put("WettingPhaseID", c.wettingId);
        rows.put("NonWettingPhaseID", c.nonWettingId);
        ASSERT_TRUE(curve->writeResultFile(rows, "curve"));
        setStructure(4, 4, 4, solid);

        RelativeDiffCmd cmd;
        SettingsMap map = parameters(materials("NonWetting") + "<WettingParameters>\nFromFile 1\n"
                                     "SaturationResultFile " + (project / "Fit.tsr").string() +
                                     "\n</WettingParameters>\n");
        ASSERT_TRUE(cmd.readParameters(map));
        ASSERT_EQ(cmd.wettingId, 0);
        ASSERT_EQ(cmd.nonWettingId, 2);
        EXPECT_EQ(cmd.checkPreconditions(), *c.message == 0);
        EXPECT_EQ(cmd.getErrorMessage().toStdString(), c.message);
    }
}

// Tubes of radii 4, 7 and 11 voxels along z (squared distance to the axis at
// most R^2); `only` keeps one of them open.
int tubeBundle(int x, int y, int only)
{
    const int radii[3] = {4, 7, 11};
    const int centresX[3] = {6, 20, 41};
    for (int t = 0; t < 3; ++t) {
        const int dx = x - centresX[t], dy = y - 12;
        if ((only < 0 || only == t) && dx * dx + dy * dy <= radii[t] * radii[t])
            return 0;
    }
    return 1;
}

// Drainage I of the bundle from z- fills the widest tube whole at r = 11
// before any other; the state of that step has the non-wetting phase in just
// that tube, so its relative permeability is the tube's own permeability (a
// run on the structure with only that tube open) over the bundle's. The
// state comes from the stored curve: the by-radius fill at the same target
// ends its bisection near radius 7.1, whose balls leave the voxels of the
// widest tube's lattice rim wetting (the opening of a round voxel tube by
// smaller voxel balls is not the whole tube); slits fill exactly (below).
TEST_F(RelativeProperty, WidestTubeDrainedFirstCarriesItsOwnShareOfTheBundlePermeability)
{
    const auto setBundle = [](int only) {
        setStructure(54, 25, 8, [only](int x, int y, int) { return tubeBundle(x, y, only); });
    };
    const std::string fluids =
        "<ConstituentMaterials>\n<Material00>\nType Fluid\nName Water\n</Material00>\n"
        "<Material01>\nType Solid\nName Manual\n</Material01>\n"
        "ContactAngleMode CONSTANT_CA\nContactAngle 40\nSurfaceTension 0.07275\n"
        "<InvadingFluid>\nFluid Air\nWettability NonWetting\n</InvadingFluid>\n"
        "<ReplacedFluid>\nFluid Water\n</ReplacedFluid>\n</ConstituentMaterials>\n";
    const std::string solverKeys =
        "Solver EJ\n<SolverParameters>\nUseResidual 1\nResidual 1e-9\nMaxNumberOfIterations 20000\n"
        "MaximalSolverRunTime 1\nDirectionEnabledX 0\nDirectionEnabledY 0\nDirectionEnabledZ 1\n"
        "RelativeStoppingCriterion 0\n<Parallelization>\nMode SEQUENTIAL\n</Parallelization>\n";
    const auto relativePermeability = [&](const std::string& wetting, const char* file) {
        SettingsMap& current = SettingsStore::instance().current;
        current.clear();
        current.setPrefix("Imbuvar:RelativePermeability");
        EXPECT_TRUE(current.readString(QString::fromStdString(
            fluids + "<WettingParameters>\n" + wetting +
            "WettingPhaseEnabled 0\nNonWettingPhaseEnabled 1\n</WettingParameters>\n" + solverKeys +
            "FileName " + file + "\n</SolverParameters>\n")))
            << current.errorText().toStdString();
        current.resetPrefix();
        RelativePermCmd cmd;
        EXPECT_TRUE(cmd.prepare(false)) << cmd.getErrorMessage().toStdString();
        EXPECT_TRUE(cmd.execute()) << cmd.getErrorMessage().toStdString();
        return ResultInfo(QString::fromStdString((project / file).string())).getResultMap();
    };

    double tube = 0.0, pore = 0.0;
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 54; ++x) {
            pore += tubeBundle(x, y, -1) == 0;
            tube += tubeBundle(x, y, 2) == 0;
        }
    setBundle(-1);
    {
        CapillaryPressureCmd drainage;
        SettingsMap map = parameters(
            "Mode 3\nCurvatureMethod Classic\nFileName CP.tsr\nNeighborhoodMode 26\n"
            "NonWettingPhaseReservoir 0,0,0,0,1,0\nWettingPhaseReservoir 0,0,0,0,0,1\n"
            "SaturationRadiusEnabled 0\nSaturationRadiusMin 1\nSaturationRadiusMax 10\n"
            "ExtendDomain false\nMinimalPressure 150\nStepSize 1\nWriteAllTstFiles false\n" + fluids);
        drainage.setRelease(Release2017);
        ASSERT_TRUE(drainage.readParameters(map));
        ASSERT_TRUE(drainage.run()) << drainage.getErrorMessage().toStdString();
    }
    SettingsMap bundle = relativePermeability(
        "FromFile 1\nSaturationResultFile " + (project / "CP.tsr").string() + "\nSaturationMode MANUAL\n"
        "Saturation " + std::to_string(tube / pore) + "\n", "Bundle.tsr");
    const std::vector<double> reached = bundle.getDoubleVector("SaturationNWP");
    ASSERT_EQ(reached.size(), 3u);
    EXPECT_NEAR(reached[1], tube / pore, 1e-9);
    const double kBundle = bundle.getDoubleVector("RelativePermeabilityNWP1")[8];
    const double kState = bundle.getDoubleVector("RelativePermeabilityNWP2")[8];

    setBundle(2);
    const double kTube =
        relativePermeability("SaturationMode MANUAL\nSaturation 0.5\n", "Tube.tsr")
            .getDoubleVector("RelativePermeabilityNWP1")[8];
    ASSERT_GT(kBundle, 0.0);
    ASSERT_GT(kTube, 0.0);
    EXPECT_NEAR(kState / kBundle, kTube / kBundle, 0.02 * kTube / kBundle);
    EXPECT_NEAR(bundle.getDoubleVector("NormalizedRelativePermeabilityNWP2")[2], kState / kBundle, 1e-5);
    // The narrower tubes add their share: the widest alone is not all of it.
    EXPECT_LT(kTube / kBundle, 0.95);
}

// Slits of gaps 3, 6 and 12 voxels between one-voxel walls, open along y and
// z (the solver wraps x, so the last wall meets the first); `widestOnly`
// closes the two narrow ones.
int slitBundle(int x, bool widestOnly)
{
    return x == 0 || x == 4 || x == 11 || x == 24 || (widestOnly && x < 11) ? 1 : 0;
}

// The by-radius fill of a slit is exact: balls of any radius up to half the
// gap reach both walls. At the widest slit's share of the pore space the
// state holds just that slit, so its relative permeability is that slit's
// own permeability (a run with the narrow slits closed) over the bundle's.
// (The cube share of the gaps, 0.877, is approached only as the slits grow
// long against the 16 open inlet layers the solver adds in series: 1.8 %
// low at 128 voxels.)
TEST_F(RelativeProperty, WidestSlitFilledByRadiusCarriesItsOwnShareOfTheBundlePermeability)
{
    const double share = 12.0 / 21.0;
    const auto run = [&](bool widestOnly, double target, const char* file) {
        setStructure(25, 2, 16, [widestOnly](int x, int, int) { return slitBundle(x, widestOnly); });
        SettingsMap& current = SettingsStore::instance().current;
        current.clear();
        current.setPrefix("Imbuvar:RelativePermeability");
        EXPECT_TRUE(current.readString(QString::fromStdString(
            materials("NonWetting") + "<WettingParameters>\nSaturationMode MANUAL\nSaturation " +
            std::to_string(target) +
            "\nWettingPhaseEnabled 0\nNonWettingPhaseEnabled 1\n</WettingParameters>\n"
            "Solver EJ\n<SolverParameters>\nUseResidual 1\nResidual 1e-9\nMaxNumberOfIterations 20000\n"
            "MaximalSolverRunTime 1\nDirectionEnabledX 0\nDirectionEnabledY 0\nDirectionEnabledZ 1\n"
            "RelativeStoppingCriterion 0\nFileName " + file +
            "\n<Parallelization>\nMode SEQUENTIAL\n</Parallelization>\n</SolverParameters>\n")))
            << current.errorText().toStdString();
        current.resetPrefix();
        RelativePermCmd cmd;
        EXPECT_TRUE(cmd.prepare(false)) << cmd.getErrorMessage().toStdString();
        EXPECT_TRUE(cmd.execute()) << cmd.getErrorMessage().toStdString();
        return ResultInfo(QString::fromStdString((project / file).string())).getResultMap();
    };

    setStructure(25, 2, 16, [](int x, int, int) { return slitBundle(x, false); });
    {
        std::array<bool, 16> phase{};
        phase[0] = true;
        VG state(*TS::instance().getVG());
        RelativeDiffCmd fill;
        EXPECT_EQ(fill.fillByRadius(state, phase, share, 3, 2), share);
        for (int z = 0; z < 16; ++z)
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 25; ++x)
                    ASSERT_EQ(state.get(x, y, z), slitBundle(x, false) ? 1 : x > 11 ? 3 : 2) << x;
    }
    SettingsMap bundle = run(false, share, "Slits.tsr");
    const std::vector<double> reached = bundle.getDoubleVector("SaturationNWP");
    ASSERT_EQ(reached.size(), 3u);
    EXPECT_NEAR(reached[1], share, 1e-9);
    const double kBundle = bundle.getDoubleVector("RelativePermeabilityNWP1")[8];
    const double kState = bundle.getDoubleVector("RelativePermeabilityNWP2")[8];
    const double kWidest = run(true, 0.5, "Widest.tsr").getDoubleVector("RelativePermeabilityNWP1")[8];
    ASSERT_GT(kBundle, 0.0);
    ASSERT_GT(kWidest, 0.0);
    EXPECT_NEAR(kState / kBundle, kWidest / kBundle, 0.02 * kWidest / kBundle);
    EXPECT_LT(kWidest / kBundle, 0.95);
}

TEST(RelativePropResultsTest, OnlyZGivesNanColumnsUnknownCellsAndOnePlot)
{
    RelativeConductCmd cmd(true);
    cmd.directionEnabled = {false, false, true};
    cmd.phaseEnabled = {true, false};
    cmd.achievedUnique[0] = {1.0, 0.5, 0.25};
    cmd.tensors[0] = {{0, 0, 0, 0, 0, 0, 0, 0, 2.0}, {0, 0, 0, 0, 0, 0, 0, 0, 0.5}, {0, 0, 0, 0, 0, 0, 0, 0, 0.0}};
    cmd.stateInfo[0].resize(3);
    SettingsMap results;
    cmd.collectResults(results);
    // Wetting states are numbered so that entry m of the list is state m.
    EXPECT_EQ(results.getDoubleVector("SaturationWP"), (std::vector<double>{0.25, 0.5, 1.0}));
    EXPECT_EQ(results.getString("RelativeConductivityWP3"), "nan,nan,0,nan,nan,0,nan,nan,2");
    EXPECT_EQ(results.getUnit("RelativeConductivityWP3"), "S/m");
    EXPECT_EQ(results.getString("NormalizedRelativeConductivityWP2"), "nan,nan,0.25");
    EXPECT_EQ(results.getString("ResistivityIndexWP2"), "nan,nan,4");
    EXPECT_EQ(results.getString("ResistivityIndexWP1"), "nan,nan,inf");

    SettingsMap plots;
    QString page;
    ASSERT_TRUE(cmd.postProcess(results, plots, page));
    EXPECT_EQ(plots.getInt("Plots:NumberOfPlots"), 1);
    EXPECT_EQ(plots.getString("Plots:Plot1:PlotTitle"), "ElectricalConductivity Z-Direction");
    EXPECT_EQ(plots.getString("Plots:Plot1:YAxisLabel"), "ResistivityIndex");
    // The infinite index of the non-conducting state is left out; x is the
    // non-wetting saturation 1 - s_w.
    EXPECT_EQ(plots.getDoubleVector("Plots:Plot1:Graph1:XValues"), (std::vector<double>{0.5, 0.0}));
    EXPECT_EQ(plots.getDoubleVector("Plots:Plot1:Graph1:YValues"), (std::vector<double>{4.0, 1.0}));
    EXPECT_TRUE(page.startsWith("<h3> Resistivity Index </h3>\n")) << page.toStdString();
    EXPECT_TRUE(page.contains("<h3> Relative ElectricalConductivity </h3>\n"));
    EXPECT_TRUE(page.contains("unknown"));
    EXPECT_TRUE(page.contains("Remark: ElectricalConductivity values are given in S/m </br>"));
}

// Both phases of the permeability along x, plotted as relative values over
// the wetting saturation in percent with the axes exchanged; the report
// leads with the normalized tables and names the phases.
TEST(RelativePropResultsTest, ExchangedAxesPlotRelativeValuesOverTheSelectedSaturation)
{
    RelativePermCmd cmd;
    cmd.directionEnabled = {true, false, false};
    cmd.phaseEnabled = {true, true};
    // Computation order: each phase from its own full state.
    cmd.achievedUnique[0] = {1.0, 0.4};
    cmd.tensors[0] = {{4.0, 0, 0, 0, 0, 0, 0, 0, 0}, {1.0, 0, 0, 0, 0, 0, 0, 0, 0}};
    cmd.achievedUnique[1] = {1.0, 0.5};
    cmd.tensors[1] = {{2.0, 0, 0, 0, 0, 0, 0, 0, 0}, {0.5, 0, 0, 0, 0, 0, 0, 0, 0}};
    cmd.stateInfo[0].resize(2);
    cmd.stateInfo[1].resize(2);
    SettingsMap results;
    cmd.collectResults(results);
    EXPECT_EQ(results.getString("NormalizedRelativePermeabilityWP1"), "0.25,nan,nan");
    EXPECT_EQ(results.getString("NormalizedRelativePermeabilityNWP2"), "0.25,nan,nan");

    SettingsMap parameters;
    ASSERT_TRUE(parameters.readString("PostProcessingFile p.tsr\nPermeabilityUnit RELATIVE\nGraphType 1\n"
                                      "PhaseSelection WP\nSaturationUnit %\n"));
    ASSERT_TRUE(cmd.readPostProcessingParameters(parameters));
    SettingsMap plots;
    QString page;
    ASSERT_TRUE(cmd.postProcess(results, plots, page));
    EXPECT_EQ(plots.getString("Parameters:PermeabilityUnit"), "RELATIVE");
    EXPECT_EQ(plots.getString("Parameters:SaturationUnit"), "%");
    EXPECT_FALSE(plots.contains("Parameters:PostProcessingFile"));
    EXPECT_EQ(plots.getInt("Plots:NumberOfPlots"), 1);
    EXPECT_EQ(plots.getString("Plots:Plot1:PlotTitle"), "Permeability X-Direction");
    EXPECT_EQ(plots.getString("Plots:Plot1:XAxisLabel"), "RelativePermeability");
    EXPECT_EQ(plots.getString("Plots:Plot1:XAxisUnit"), "1");
    EXPECT_EQ(plots.getString("Plots:Plot1:YAxisLabel"), "Saturation (WP)");
    EXPECT_EQ(plots.getString("Plots:Plot1:YAxisUnit"), "%");
    EXPECT_EQ(plots.getInt("Plots:Plot1:NumberOfGraphs"), 2);
    const struct
    {
        const char* graph;
        const char* title;
        std::vector<double> x, y;
    } graphs[] = {
        {"Plots:Plot1:Graph1:", "wetting phase", {0.25, 1.0}, {40.0, 100.0}},
        {"Plots:Plot1:Graph2:", "non-wetting phase", {1.0, 0.25}, {0.0, 50.0}},
    };
    for (const auto& g : graphs) {
        const QString at = QLatin1String(g.graph);
        EXPECT_EQ(plots.getString(at + "GraphTitle"), g.title);
        const std::vector<double> x = plots.getDoubleVector(at + "XValues");
        const std::vector<double> y = plots.getDoubleVector(at + "YValues");
        ASSERT_EQ(x.size(), g.x.size()) << g.graph;
        ASSERT_EQ(y.size(), g.y.size()) << g.graph;
        for (std::size_t i = 0; i < x.size(); ++i) {
            EXPECT_NEAR(x[i], g.x[i], 1e-9) << g.graph << i;
            EXPECT_NEAR(y[i], g.y[i], 1e-9) << g.graph << i;
        }
    }
    EXPECT_TRUE(page.startsWith("<h3> Normalized Relative Permeability (wetting phase)</h3>\n")) << page.toStdString();
    const qsizetype tensors = page.indexOf("<h3> Relative Permeability (wetting phase)</h3>\n");
    ASSERT_GT(tensors, 0);
    EXPECT_EQ(page.lastIndexOf("<br>", tensors), tensors - 4);
    EXPECT_TRUE(page.contains("<b>K<sub>11</sub></b>"));
    EXPECT_TRUE(page.contains("K<sub>12</sub>"));
    EXPECT_TRUE(page.contains("Saturation (non-wetting phase)"));
}

// Inline conductivities name a phase only when the material's value table is
// the phase's row by row; no tolerance and no look-up at a temperature.
TEST(RelativePropResultsTest, ManualConductivitiesNameAPhaseByTheirValueTable)
{
    using Table = ConductivityProperty::Table;
    const Table two{{293.15, {0.5, 0.5, 0.5}}, {313.15, {0.7, 0.7, 0.7}}};
    const Table three{{293.15, {0.5, 0.5, 0.5}}, {313.15, {0.7, 0.7, 0.7}}, {333.15, {0.9, 0.9, 0.9}}};
    const Table one{{293.15, {0.5, 0.5, 0.5}}};
    const Table shifted{{300.0, {0.5, 0.5, 0.5}}, {313.15, {0.7, 0.7, 0.7}}};
    const Table nearly{{293.15, {0.5 * (1.0 + 1e-9), 0.5, 0.5}}, {313.15, {0.7, 0.7, 0.7}}};
    struct Case {
        const char* what;
        Table material;
        Table phase;
        bool same;
    } cases[] = {
        {"equal tables", two, two, true},
        {"phase table longer", two, three, true},
        {"phase table shorter", two, one, false},
        {"other temperatures", two, shifted, false},
        {"value off by 1e-9", two, nearly, false},
        {"empty material table", {}, one, true},
    };
    for (const Case& c : cases) {
        RelativeConductCmd cmd(false);
        cmd.conductivities[3].setTable(c.material);
        cmd.invadingConductivity.setTable(c.phase);
        cmd.replacedConductivity.setTable(c.phase);
        EXPECT_EQ(cmd.matchesInvadingManual(3), c.same) << c.what;
        EXPECT_EQ(cmd.matchesReplacedManual(3), c.same) << c.what;
    }
}

TEST(RelativePropResultsTest, AnyNonZeroSolveConductivityJoinsTheTransport)
{
    const struct
    {
        double value;
        bool transports;
    } cases[] = {{0.0, false}, {1e-30, true}, {-2.0, true}, {std::nan(""), true}};
    for (const auto& c : cases) {
        RelativeConductCmd cmd(true);
        cmd.solveConductivities[5].setIsotropic(c.value);
        // The first table is not the one asked.
        cmd.conductivities[5].setIsotropic(c.transports ? 0.0 : 1.0);
        EXPECT_EQ(cmd.isExtraZezizudor(5), c.transports) << c.value;
    }
}

// Straight ducts give z-invariant states, so the effective diffusivity of a
// phase along z is its area share of the cross-section: porosity times its
// saturation.
TEST_F(RelativeProperty, DiffusivityOfEachPhaseInStraightDuctsIsItsVolumeShare)
{
    setStructure(16, 16, 4, twoDucts);
    SettingsMap& current = SettingsStore::instance().current;
    current.clear();
    current.setPrefix("Imbuvar:RelativeDiffusivity");
    ASSERT_TRUE(current.readString(QString::fromStdString(
        materials("NonWetting") +
        "<WettingParameters>\nSaturationMode MANUAL\nSaturation 0.5\nWettingPhaseEnabled 1\n"
        "NonWettingPhaseEnabled 1\n</WettingParameters>\n"
        "<SolverParameters>\nUseResidual 1\nResidual 1e-11\nMaxNumberOfIterations 4000\nMaximalSolverRunTime 1\n"
        "DirectionEnabledX 0\nDirectionEnabledY 0\nDirectionEnabledZ 1\nFileName Ducts.tsr\nMirrorVolume 0\n"
        "<Parallelization>\nMode SEQUENTIAL\n</Parallelization>\n</SolverParameters>\n")))
        << current.errorText().toStdString();
    current.resetPrefix();
    RelativeDiffCmd cmd;
    ASSERT_TRUE(cmd.prepare(false)) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.execute()) << cmd.getErrorMessage().toStdString();

    const ResultInfo info(QString::fromStdString((project / "Ducts.tsr").string()));
    ASSERT_TRUE(info.isValid());
    SettingsMap results = info.getResultMap();
    const double porosity = 73.0 / 256.0;
    const std::vector<double> nwp = results.getDoubleVector("SaturationNWP");
    const std::vector<double> wp = results.getDoubleVector("SaturationWP");
    ASSERT_EQ(nwp.size(), 3u);
    ASSERT_EQ(wp.size(), 3u);
    EXPECT_EQ(nwp.front(), 1.0);
    EXPECT_EQ(nwp.back(), 0.0);
    for (std::size_t m = 0; m < 3; ++m) {
        SCOPED_TRACE(m);
        const std::vector<double> dn =
            results.getDoubleVector("RelativeDiffusivityNWP" + QString::number(m + 1));
        const std::vector<double> dw = results.getDoubleVector("RelativeDiffusivityWP" + QString::number(m + 1));
        ASSERT_EQ(dn.size(), 9u);
        EXPECT_NEAR(dn[8], porosity * nwp[m], 1e-3);
        EXPECT_NEAR(dw[8], porosity * wp[m], 1e-3);
        EXPECT_TRUE(std::isnan(dn[0]));
    }
    // The opening of the ducts (see above) reaches 60 of 73 voxels; the
    // wetting phase of that state holds the other 13.
    EXPECT_NEAR(nwp[1], 60.0 / 73.0, 1e-9);
    EXPECT_NEAR(wp[1], 13.0 / 73.0, 1e-9);
    EXPECT_TRUE(info.getInfoPage().contains("<h3> Relative Diffusivity (non-wetting phase)</h3>"));
    EXPECT_EQ(info.getPostProcessingMap().getInt("Plots:NumberOfPlots"), 1);
}

// A slit of six voxels between two walls normal to x: balls of every radius
// that fits reach both walls, so the targets 0.6 and 0.3 end on the whole
// slit, the state of the target 1. Those repeats are not computed and the
// report says so. The slit connects no two x faces: no solve, zero columns.
TEST_F(RelativeProperty, RepeatedStatesAreSkippedAndNotedAndClosedDirectionsStayZero)
{
    setStructure(8, 4, 4, [](int x, int, int) { return x == 0 || x == 7 ? 1 : 0; });
    SettingsMap& current = SettingsStore::instance().current;
    current.clear();
    current.setPrefix("Imbuvar:RelativeDiffusivity");
    ASSERT_TRUE(current.readString(QString::fromStdString(
        materials("NonWetting") +
        "<WettingParameters>\nSaturationMode MANUAL\nSaturation 0.3,0.6\nWettingPhaseEnabled 0\n"
        "NonWettingPhaseEnabled 1\n</WettingParameters>\n"
        "<SolverParameters>\nMaxNumberOfIterations 10\nMaximalSolverRunTime 1\nFileName Closed.tsr\n"
        "DirectionEnabledX 1\nDirectionEnabledY 0\nDirectionEnabledZ 0\n"
        "<Parallelization>\nMode SEQUENTIAL\n</Parallelization>\n</SolverParameters>\n")))
        << current.errorText().toStdString();
    current.resetPrefix();
    RelativeDiffCmd cmd;
    ASSERT_TRUE(cmd.prepare(false)) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.execute()) << cmd.getErrorMessage().toStdString();

    EXPECT_EQ(cmd.achieved[1], (std::vector<double>{1.0, 1.0, 1.0, 0.0}));
    EXPECT_EQ(cmd.targets[1], (std::vector<double>{1.0, 0.0}));
    EXPECT_EQ(cmd.achievedUnique[1], (std::vector<double>{1.0, 0.0}));
    ASSERT_EQ(cmd.tensors[1].size(), 2u);
    for (const auto& tensor : cmd.tensors[1])
        EXPECT_EQ(tensor, (std::array<double, 9>{}));
    const ResultInfo info(QString::fromStdString((project / "Closed.tsr").string()));
    ASSERT_TRUE(info.isValid());
    EXPECT_EQ(info.getResultMap().getDoubleVector("SaturationNWP"), (std::vector<double>{1.0, 0.0}));
    EXPECT_TRUE(info.getInfoPage().endsWith("<br><br><b>At least one saturation could not be approximated!</b>"));
    EXPECT_FALSE(info.getInfoPage().contains("Unfinished"));
}

}  // namespace
}  // namespace tessaro
