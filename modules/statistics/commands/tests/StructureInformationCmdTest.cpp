#include "modules/statistics/commands/StructureInformationCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "modules/statistics/commands/StructureStatistics.h"
#include "structure/grid/VG.h"

#include <cmath>
#include <functional>
#include <memory>

namespace tessaro {
namespace {

constexpr int INFO_NX = 10, INFO_NY = 8, INFO_NZ = 5;
constexpr double kInfoVoxelLength = 2e-6;

class StructureInformationCmdTest : public testing::DefaultsProjectTest
{
protected:
    void TearDown() override
    {
        TS::instance().deleteVG();
        DefaultsProjectTest::TearDown();
    }

    // IDs by x: 0-3 pore (40 %), 4-5 ID 1, 6 ID 2, 7-8 ID 3, 9 ID 0 again.
    static void structure(double voxelLength, const std::function<int(int)>& idOfX)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(INFO_NX, INFO_NY, INFO_NZ);
        for (int z = 0; z < INFO_NZ; ++z)
            for (int y = 0; y < INFO_NY; ++y)
                for (int x = 0; x < INFO_NX; ++x)
                    vg->set(x, y, z, static_cast<unsigned char>(idOfX(x)));
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), voxelLength);
    }

    static int layered(int x) { return x < 4 || x == 9 ? 0 : x < 6 ? 1 : x < 7 ? 2 : 3; }

    // Pore 0; ID 1 and 2 the same solid at 1380 kg/m^3; ID 3 a porous
    // material of solid density 900.
    static void materials(StatisticsMaterials& m)
    {
        m.materials[0].setPore();
        m.materials[1].makeSolid(QStringLiteral("PET"));
        m.materials[2].makeSolid(QStringLiteral("PET"));
        m.materials[3].setManualPorous();
        m.densities[1].setValue(1380.0);
        m.densities[2].setValue(1380.0);
        m.densities[3].setValue(900.0);
    }

    ResultInfo runCmd(StructureInformationCmd& cmd)
    {
        cmd.setResultFileName(project + "/info.tsr");
        EXPECT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
        return ResultInfo(project + "/info.tsr");
    }
};

TEST_F(StructureInformationCmdTest, PorosityMassAndGrammageFromTheVolumeFractions)
{
    structure(kInfoVoxelLength, layered);
    StructureInformationCmd cmd;
    materials(cmd.materials());
    const ResultInfo info = runCmd(cmd);
    ASSERT_TRUE(info.isValid());
    SettingsMap r = info.getResultMap();

    const double v = INFO_NX * INFO_NY * INFO_NZ * kInfoVoxelLength * kInfoVoxelLength * kInfoVoxelLength;
    const double mass = v * (0.2 * 1380.0 + 0.1 * 1380.0 + 0.2 * 900.0);
    auto rel = [](double a, double b) { return std::abs(a - b) / std::abs(b); };
    EXPECT_LT(rel(r.getDouble("Porosity"), 0.5), 1e-10);
    EXPECT_LT(rel(r.getDouble("SolidVolumeFraction"), 0.5), 1e-10);
    EXPECT_LT(rel(r.getDouble("Mass"), mass), 1e-9);
    EXPECT_LT(rel(r.getDouble("Density"), mass / v), 1e-9);
    const double face = kInfoVoxelLength * kInfoVoxelLength;
    EXPECT_LT(rel(r.getDouble("GrammageXDirection"), mass / (INFO_NY * INFO_NZ * face)), 1e-9);
    EXPECT_LT(rel(r.getDouble("GrammageYDirection"), mass / (INFO_NX * INFO_NZ * face)), 1e-9);
    EXPECT_LT(rel(r.getDouble("GrammageZDirection"), mass / (INFO_NX * INFO_NY * face)), 1e-9);
    EXPECT_EQ(r.getInt("NumberOfTadObjects"), 0);
    EXPECT_EQ(r.getInt("NX"), INFO_NX);
    EXPECT_EQ(r.getInt("NZ"), INFO_NZ);
    EXPECT_EQ(r.getUnit("Mass"), "kg");

    // The two IDs of one name share an entry; the per-ID keys stay apart.
    const QString porous = StatisticsMaterials::groupName(cmd.materials().materials[3]);
    EXPECT_EQ(r.getStringList("ConstituentMaterials"), (QStringList{"Pore", "PET", porous}));
    EXPECT_EQ(r.getIntVector("PET:MaterialIDs"), (std::vector<std::int32_t>{1, 2}));
    EXPECT_DOUBLE_EQ(r.getDouble("PET:VolumeFraction"), 0.3);
    EXPECT_DOUBLE_EQ(r.getDouble("VolumeFractionMaterialID1"), 0.2);
    EXPECT_DOUBLE_EQ(r.getDouble("VolumeFractionMaterialID2"), 0.1);
    EXPECT_DOUBLE_EQ(r.getDouble("VolumeFractionMaterialID5"), 0.0);

    const QString page = info.getInfoPage();
    EXPECT_TRUE(page.contains("Size: 10, 8, 5<br>"));
    EXPECT_TRUE(page.contains("Porosity: 0.5<br>"));
    EXPECT_TRUE(page.contains("Number of tad-Objects: 0<br>"));
    EXPECT_TRUE(page.contains("Material PET: 0.3<br>"));
    EXPECT_TRUE(page.contains("MaterialID 2: 0.1<br>"));
    EXPECT_FALSE(page.contains("MaterialID 5:")) << "IDs without voxels get no line";
    EXPECT_TRUE(page.contains("<b>Solid Grammage:</b><br>"));
}

TEST_F(StructureInformationCmdTest, PoreOnlyAndZeroVoxelLength)
{
    structure(kInfoVoxelLength, [](int) { return 0; });
    StructureInformationCmd pores;
    materials(pores.materials());
    SettingsMap r = runCmd(pores).getResultMap();
    EXPECT_DOUBLE_EQ(r.getDouble("Porosity"), 1.0);
    EXPECT_DOUBLE_EQ(r.getDouble("Mass"), 0.0);
    EXPECT_DOUBLE_EQ(r.getDouble("Density"), 0.0);
    EXPECT_DOUBLE_EQ(r.getDouble("GrammageZDirection"), 0.0);
    EXPECT_EQ(r.getStringList("ConstituentMaterials"), QStringList{"Pore"});

    structure(0.0, layered);
    StructureInformationCmd noDomain;
    materials(noDomain.materials());
    const ResultInfo info = runCmd(noDomain);
    r = info.getResultMap();
    EXPECT_DOUBLE_EQ(r.getDouble("Mass"), 0.0);
    EXPECT_DOUBLE_EQ(r.getDouble("GrammageXDirection"), 0.0);
    EXPECT_TRUE(std::isnan(r.getDouble("Density")));
    EXPECT_TRUE(info.getInfoPage().contains(
        "Mass and Grammage cannot be calculated, because the voxel-length is zero.<br>"));
}

TEST_F(StructureInformationCmdTest, ParametersRoundTripThroughTheirBlock)
{
    StructureInformationCmd written;
    materials(written.materials());
    written.materials().temperature = 310.0;
    written.setResultFileName("info.tsr");
    SettingsMap map;
    ASSERT_TRUE(written.writeParameters(map));
    StructureInformationCmd read;
    ASSERT_TRUE(read.readParameters(map));
    EXPECT_EQ(read.getResultFileName(), written.getResultFileName());
    EXPECT_DOUBLE_EQ(read.materials().temperature, 310.0);
    for (std::size_t id = 0; id < 4; ++id) {
        EXPECT_EQ(read.materials().materials[id], written.materials().materials[id]) << id;
        EXPECT_DOUBLE_EQ(read.materials().densities[id].value(), written.materials().densities[id].value()) << id;
    }
    EXPECT_EQ(read.materials().materials[7].materialType, 3);
    EXPECT_EQ(read.materials().densities[7].state(), PropertyState::NotDefined);

    // Before 2015: a density list beside the keys, manual solids.
    SettingsMap old;
    old.put("ResultFileName", QStringLiteral("old.tsr"));
    old.put("Density", std::vector<double>{0, 1500, 900, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    StructureInformationCmd legacy;
    legacy.setRelease(Release2014);
    ASSERT_TRUE(legacy.readParameters(old));
    EXPECT_DOUBLE_EQ(legacy.materials().temperature, 293.15);
    EXPECT_EQ(legacy.materials().materials[1].materialType, 1);
    EXPECT_DOUBLE_EQ(legacy.materials().densities[1].value(), 1500.0);
}

TEST_F(StructureInformationCmdTest, PreconditionsNameTheFirstUnusableMaterial)
{
    struct Case
    {
        const char* name;
        std::function<void(StatisticsMaterials&)> change;
        QString message;
    };
    const Case cases[] = {
        {"undefined type", [](StatisticsMaterials& m) { m.materials[2] = ConstituentMaterial(); },
         "The 'Type' of material 2 is 'Undefined'."},
        {"density not defined",
         [](StatisticsMaterials& m) { m.densities[1].setState(PropertyState::NotDefined); },
         "The 'Density' of material 'PET' is not defined."},
        {"density out of range",
         [](StatisticsMaterials& m) { m.densities[1].setState(PropertyState::OutOfRange); },
         "The 'Temperature' is out of the range for which the density is defined for material 'PET'."},
    };
    structure(kInfoVoxelLength, layered);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StructureInformationCmd cmd;
        materials(cmd.materials());
        c.change(cmd.materials());
        EXPECT_FALSE(cmd.checkPreconditions());
        EXPECT_EQ(cmd.getErrorMessage(), c.message);
    }
    // An ID without voxels is not looked at; a porous material needs no density.
    StructureInformationCmd unused;
    materials(unused.materials());
    unused.materials().materials[9] = ConstituentMaterial();
    unused.materials().densities[3].setState(PropertyState::NotDefined);
    EXPECT_TRUE(unused.checkPreconditions()) << unused.getErrorMessage().toStdString();

    TS::instance().deleteVG();
    StructureInformationCmd empty;
    EXPECT_FALSE(empty.checkPreconditions());
    EXPECT_EQ(empty.getErrorMessage(), "No geometry created yet.");
}

}  // namespace
}  // namespace tessaro
