/*
 * Exercises the field that holds the deposited volume fraction of each voxel: spheres are added,
 * and the resulting sums are compared with sphere volumes or with each other. Further tests set
 * fractions directly and check what the deposit model makes of them in clamping, structure files,
 * the resistivity file and the percolation path. Fixture ties a pore grid, its domain and a Linear
 * model (0.2, 0.6, 1e9) to one field. The file tests write to relative paths, so their output
 * lands in the working directory.
 */
#include "modules/filtration/VolumeFractionField.h"

#include "core/TSTufLib/TufFile.h"
#include "core/errors/CmdError.h"
#include "core/settings/SettingsMap.h"
#include "modules/filtration/ResistivityModel.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <numbers>

namespace tessaro {
namespace {

// Voxel edge length. Fixture::add takes positions and radii in voxels, so one voxel has volume 1
// and a sphere's volume equals the sum of its fractions.
constexpr double kH = 1e-6;

std::unique_ptr<ResistivityModel> linearModel(double rhoMin, double rhoMax, double sigmaMax)
{
    SettingsMap map;
    map.push("ResistivityModel");
    map.put("Type", "Linear");
    map.put("RhoMin", rhoMin);
    map.put("RhoMax", rhoMax);
    map.put("SigmaMax", sigmaMax);
    // fromMap expects the map at its top level, so the prefix pushed above has to go first.
    map.resetPrefix();
    return ResistivityModel::fromMap(map, 5);
}

// An empty (pore) structure of n voxels with its domain and deposit field.
struct Fixture
{
    Fixture(int nx, int ny, int nz, std::array<bool, 3> periodic) : model(linearModel(0.2, 0.6, 1e9))
    {
        grid.resize(nx, ny, nz);
        grid.clear();
        domain.setByVoxelNumber(Vec3<double>(0.0, 0.0, 0.0), nx, ny, nz, kH, periodic);
        field = std::make_unique<VolumeFractionField>(grid, domain, *model, VolumeFractionField::MaterialList{});
    }
    void add(double x, double y, double z, double r, int multiplicity = 1)
    {
        field->addParticle(Vec3<double>(x * kH, y * kH, z * kH), r * kH, multiplicity);
    }

    // The order matters: field is built on the other three and sees later changes to grid, and
    // members are destroyed in reverse, so it goes first.
    VG grid;
    Domain domain;
    std::unique_ptr<ResistivityModel> model;
    std::unique_ptr<VolumeFractionField> field;
};

double sphere(double r)
{
    return 4.0 / 3.0 * std::numbers::pi * r * r * r;
}

TEST(VolumeFractionFieldTest, SmallSpheresGoWholeIntoTheVoxelOfTheirCentre)
{
    Fixture f(4, 2, 2, {false, false, false});
    f.add(2.9, 0.5, 0.5, 0.2);  // reaches into voxel 3, but is below a quarter voxel
    EXPECT_NEAR(f.field->fraction(2, 0, 0), sphere(0.2), 1e-7);
    EXPECT_EQ(f.field->fraction(3, 0, 0), 0.0f);
    f.add(1.5, 1.5, 1.5, 0.4);  // inside one voxel
    EXPECT_NEAR(f.field->fraction(1, 1, 1), sphere(0.4), 1e-7);
    EXPECT_NEAR(f.field->sum(), sphere(0.2) + sphere(0.4), 1e-6);
    EXPECT_NEAR(f.field->totalVolume(), (sphere(0.2) + sphere(0.4)) * kH * kH * kH, 1e-24);
}

TEST(VolumeFractionFieldTest, SampledSpheresShareTheirVolumeAndScaleWithMultiplicity)
{
    Fixture f(4, 4, 4, {false, false, false});
    f.add(2.0, 2.0, 2.0, 0.4);  // on a corner: eight voxels, 5³ samples each
    const float corner = f.field->fraction(1, 1, 1);
    EXPECT_GT(corner, 0.0f);
    // The bits of n pick one of two voxels per axis: n = 5 gives (2, 1, 2). By symmetry all eight
    // hold exactly the same value.
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(f.field->fraction(1 + (n & 1), 1 + ((n >> 1) & 1), 1 + ((n >> 2) & 1)), corner);
    // Sampling only approximates the sphere, hence the 10 per cent margin. The multiplicity checks
    // below compare with the sampled sum instead and can be tight.
    EXPECT_NEAR(f.field->sum(), sphere(0.4), 0.1 * sphere(0.4));
    const double one = f.field->sum();

    Fixture g(4, 4, 4, {false, false, false});
    g.add(2.0, 2.0, 2.0, 0.4, 3);
    EXPECT_NEAR(g.field->sum(), 3.0 * one, 1e-6);
    g.add(2.0, 2.0, 2.0, 0.4, 0);
    EXPECT_NEAR(g.field->sum(), 3.0 * one, 1e-6);
    // Removal takes off one particle's share, leaving two of the three. It is called on the field
    // directly, so its lengths are not in voxels.
    g.field->removeParticle(Vec3<double>(2e-6, 2e-6, 2e-6), 0.4e-6);
    EXPECT_NEAR(g.field->sum(), 2.0 * one, 1e-6);

    // A large sphere: 3³ samples, within a few per cent of its volume.
    Fixture big(8, 8, 8, {false, false, false});
    big.add(4.0, 4.0, 4.0, 2.0);
    EXPECT_NEAR(big.field->sum(), sphere(2.0), 0.05 * sphere(2.0));
}

TEST(VolumeFractionFieldTest, PeriodicAxesWrapWhatClosedAxesLose)
{
    Fixture inner(6, 6, 6, {true, true, true});
    // A sphere clear of the faces gives the reference sum, with the same sampling error as the
    // shifted ones below.
    inner.add(3.0, 3.0, 3.0, 1.5);
    const double whole = inner.field->sum();

    Fixture periodic(6, 6, 6, {true, false, false});
    periodic.add(0.0, 3.0, 3.0, 1.5);
    EXPECT_NEAR(periodic.field->sum(), whole, 1e-5) << "same samples, shifted by whole voxels";
    // The half below x = 0 lands in the last two columns.
    double wrapped = 0.0;
    // The sphere spans x = -1.5 to 1.5; the part from -1.5 to 0 wraps to 4.5 to 6, which is
    // columns 4 and 5.
    for (int z = 0; z < 6; ++z)
        for (int y = 0; y < 6; ++y)
            wrapped += periodic.field->fraction(4, y, z) + periodic.field->fraction(5, y, z);
    EXPECT_NEAR(wrapped, whole / 2.0, 1e-5);

    Fixture closed(6, 6, 6, {false, false, false});
    closed.add(0.0, 3.0, 3.0, 1.5);
    EXPECT_NEAR(closed.field->sum(), whole / 2.0, 1e-5);
    const std::vector<double> slices = closed.field->sliceSums();
    ASSERT_EQ(slices.size(), 6u);
    double total = 0.0;
    for (const double s : slices)
        total += s;
    EXPECT_NEAR(total, closed.field->sum(), 1e-9);
    EXPECT_NEAR(slices[2], slices[3], 1e-6) << "symmetric about z = 3";
}

TEST(VolumeFractionFieldTest, ClampingReturnsWhatIsCutOff)
{
    Fixture f(2, 1, 1, {false, false, false});
    f.field->fractions = {0.5f, 1.25f};
    EXPECT_DOUBLE_EQ(f.field->clampTo(1.0), 0.25);
    EXPECT_EQ(f.field->fractions, (std::vector<float>{0.5f, 1.0f}));
    // The model's own limit, RhoMax 0.6, in pore voxels.
    EXPECT_NEAR(f.field->clampToModel(), 0.4, 1e-6);
    EXPECT_EQ(f.field->fractions, (std::vector<float>{0.5f, 0.6f}));
}

TEST(VolumeFractionFieldTest, StructureFilesCarryTheModelStates)
{
    Fixture f(3, 1, 1, {false, false, false});
    // A solid voxel keeps its own material 3 in both files, although its fraction 0.9 is above
    // RhoMax.
    f.grid.set(2, 0, 0, 3);
    f.field->fractions = {0.1f, 1.0f, 0.9f};
    f.field->writeCollisionStructure("collision.tst");
    f.field->writeFlowStructure("flow.tst");
    const auto read = [](const char* name) {
        VolumeFileTST file(name);
        std::unique_ptr<VG> vg = file.readVG();
        EXPECT_NE(vg, nullptr) << name;
        return std::vector<int>{vg->get(0, 0, 0), vg->get(1, 0, 0), vg->get(2, 0, 0)};
    };
    EXPECT_EQ(read("collision.tst"), (std::vector<int>{0, 14, 3}));
    EXPECT_EQ(read("flow.tst"), (std::vector<int>{0, 14, 3}));

    // A porous deposit material: every loaded pore voxel is deposit for the tracker.
    VolumeFractionField::MaterialList materials{};
    materials[14].setManualPorous();
    VolumeFractionField porous(f.grid, f.domain, *f.model, materials);
    porous.fractions = {0.1f, 0.0f, 0.9f};
    porous.writeCollisionStructure("porous.tst");
    porous.writeFlowStructure("porousflow.tst");
    // The tracker sees 14 at a fraction of just 0.1, far below RhoMax, and the empty voxel stays
    // 0. The flow file still follows the model, so the same 0.1 stays open there.
    EXPECT_EQ(read("porous.tst"), (std::vector<int>{14, 0, 3}));
    EXPECT_EQ(read("porousflow.tst"), (std::vector<int>{0, 0, 3}));
    EXPECT_THROW(f.field->writeFlowStructure("no/such/folder/flow.tst"), FileWriteError);
}

TEST(VolumeFractionFieldTest, ResistivityFileHoldsTheModelPerVoxel)
{
    Fixture f(3, 2, 1, {false, false, false});
    f.field->fractions = {0.0f, 0.4f, 0.8f, 0.0f, 0.0f, 1.0f};
    f.field->writeResistivityFile("deposit.tfr", 1.8e-5);
    TufFile container("deposit.tfr");
    std::FILE* in = container.openTyped(TufFile::readMode, "TFR1");
    ASSERT_NE(in, nullptr) << container.getErrorMessage();
    EXPECT_EQ(container.getStringVector("Info:Viscosity", {}), std::vector<std::string>{"1.8e-05"});
    EXPECT_EQ(container.getStringVector("Image1:Meaning", {}), std::vector<std::string>{"scalar"});
    EXPECT_EQ(container.getInt64("Nx", -1), 3);
    std::vector<float> values(6, -1.0f);
    ASSERT_EQ(std::fread(values.data(), sizeof(float), 6, in), 6u);
    // 0.4 is halfway up the ramp, 0.8 is capped at SigmaMax, and 1.0 is solid for the flow and so
    // has resistivity 0.
    EXPECT_EQ(values, (std::vector<float>{0.0f, 5e8f, 1e9f, 0.0f, 0.0f, 0.0f}));
    container.close();

    // The fractions round-trip through the volume-fraction file.
    f.field->writeVolumeFractionFile("deposit.tvf");
    Fixture g(3, 2, 1, {false, false, false});
    g.field->readVolumeFractionFile("deposit.tvf");
    EXPECT_EQ(g.field->fractions, f.field->fractions);
}

TEST(VolumeFractionFieldTest, ClogsThePercolationPath)
{
    // A solid block with an open 4 x 4 channel along z.
    Fixture f(8, 8, 6, {true, true, false});
    for (int z = 0; z < 6; ++z)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                f.grid.set(x, y, z, (x >= 2 && x < 6 && y >= 2 && y < 6) ? 0 : 1);
    const double open = f.field->maxPercolationDiameter();
    EXPECT_GT(open, 0.0);
    EXPECT_LE(open, 4.0 * kH + 1e-12);
    // Deposit above RhoMax in one slice of the channel closes it.
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x)
            f.field->fractions[static_cast<std::size_t>(f.field->index(x, y, 3))] = 0.7f;
    // 0.7 is above RhoMax 0.6 but below 1, so the slice is solid for the tracker while still open
    // to flow. A diameter of 0 shows that the path follows the tracker's view.
    EXPECT_EQ(f.field->maxPercolationDiameter(), 0.0);
}

}  // namespace
}  // namespace tessaro
