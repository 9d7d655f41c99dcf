/*
 * Checks the norms and statistics the command computes for the volume fields in memory. A test
 * places an optional cubic structure and fields with values given by a formula in TS, runs the
 * command and reads the numbers back from the result file under keys made of the field name and
 * the quantity. The structure decides which positions are visited, and the fields only supply
 * values there. Structure and field slots are shared state in TS and are cleared after each test.
 */
#include "modules/statistics/commands/ComputeResultNormCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"

#include <cmath>
#include <memory>

namespace tessaro {
namespace {

// The fixture builds the inputs from a few numbers, so the expected norms can be worked out by
// hand.
class ComputeResultNormCmdTest : public testing::ProjectTest
{
protected:
    void TearDown() override
    {
        // Empties slots 0 to 2, which are the ones the tests fill; a field left behind would
        // appear in the next test's result.
        for (int slot = 0; slot < 3; ++slot)
            TS::instance().setVolumeField(nullptr, slot);
        TS::instance().deleteVG();
        ProjectTest::TearDown();
    }

    // No voxel is given a material: for these tests only the n x n x n size matters.
    static void structure(int n)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(n, n, n);
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
    }

    // Each value from its position, so the clamped reads are visible.
    static void field(int slot, const QString& name, int nx, int ny, int nz, double (*value)(int, int, int))
    {
        auto f = std::make_unique<VolumeField>(nx, ny, nz, VolumeField::CENTERED);
        f->setName(name);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    f->values[(static_cast<std::size_t>(z) * ny + y) * nx + x] = static_cast<float>(value(x, y, z));
        TS::instance().setVolumeField(std::move(f), slot);
    }

    // Runs the command without checking preconditions first, so it also serves the test that has
    // no structure.
    SettingsMap runNorms()
    {
        ComputeResultNormCmd cmd;
        cmd.setResultFileName(project + "/norm.tsr");
        EXPECT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
        ResultInfo info(project + "/norm.tsr");
        EXPECT_TRUE(info.isValid());
        return info.getResultMap();
    }
};

TEST_F(ComputeResultNormCmdTest, ConstantAndNegativeFieldsGiveTheirExactNorms)
{
    structure(10);
    field(0, "one", 10, 10, 10, [](int, int, int) { return 1.0; });
    // -1 ... -10 along x: the largest magnitude is 10, the largest value -1.
    field(2, "neg", 10, 10, 10, [](int x, int, int) { return -1.0 - x; });
    SettingsMap r = runNorms();
    // A thousand ones give a sum of squares of 1000. The 2-norm is not divided by the number of
    // voxels, unlike the 1-norm and the mean.
    EXPECT_NEAR(r.getDouble("one_Norm2"), std::sqrt(1000.0), 1e-8);
    EXPECT_DOUBLE_EQ(r.getDouble("one_Norm1"), 1.0);
    EXPECT_DOUBLE_EQ(r.getDouble("one_NormInf"), 1.0);
    EXPECT_DOUBLE_EQ(r.getDouble("one_Mean"), 1.0);
    EXPECT_DOUBLE_EQ(r.getDouble("one_Min"), 1.0);
    EXPECT_DOUBLE_EQ(r.getDouble("one_Max"), 1.0);
    // sum of squares over 100 rows of 1^2 + ... + 10^2 = 385.
    EXPECT_NEAR(r.getDouble("neg_Norm2"), std::sqrt(38500.0), 1e-6);
    // Each row sums to 55 in magnitude over 10 voxels, so the 1-norm is 5.5 and the mean, which
    // keeps the sign, is -5.5.
    EXPECT_DOUBLE_EQ(r.getDouble("neg_Norm1"), 5.5);
    EXPECT_DOUBLE_EQ(r.getDouble("neg_Mean"), -5.5);
    EXPECT_DOUBLE_EQ(r.getDouble("neg_NormInf"), 10.0);
    EXPECT_DOUBLE_EQ(r.getDouble("neg_Min"), -10.0);
    EXPECT_DOUBLE_EQ(r.getDouble("neg_Max"), -1.0);
}

TEST_F(ComputeResultNormCmdTest, TableShowsSixDigitsAndARowPerFieldOfOneName)
{
    // The same quantity loaded twice: two rows, the later field's keys win.
    structure(10);
    field(0, "u", 10, 10, 10, [](int, int, int) { return 1.0; });
    field(1, "u", 10, 10, 10, [](int, int, int) { return 2.0; });
    SettingsMap r = runNorms();
    // Both fields write the key u_Mean, and the 2 from slot 1 is the value that remains.
    EXPECT_DOUBLE_EQ(r.getDouble("u_Mean"), 2.0);
    const QString page = ResultInfo(project + "/norm.tsr").getInfoPage();
    const auto row = [](const QStringList& cells) {
        return "<tr>\n<td>" + cells.join("</td>\n<td>") + "</td>\n</tr>\n";
    };
    const QString header = row({"Fields", "2-Norm \n sqrt(sum(u_ijk)^2)", "1-Norm \n sum(abs(u_ijk))/(nx*ny*nz)",
                                "Inf-Norm \n max(abs(u_ijk))", "Mean \n sum(u_ijk)/(nx*ny*nz)", "Min \n min(u_ijk)",
                                "Max \n max(u_ijk)"});
    // sqrt(1000) = 31.6228 and sqrt(4 * 1000) = 63.2456 in six digits. The table keeps both rows
    // although the keys of the map coincide.
    const QString rows = header + row({"u", "31.6228", "1", "1", "1", "1", "1"}) +
                         row({"u", "63.2456", "2", "2", "2", "2", "2"});
    EXPECT_TRUE(page.contains("<tbody>\n" + rows + "</tbody>")) << page.toStdString();
}

TEST_F(ComputeResultNormCmdTest, SmallerFieldRepeatsItsBorder)
{
    // 2 x 1 x 1 values 1 and 3 over a 4^3 structure: x = 0 reads 1, x = 1..3
    // read 3, so the mean is (1 + 3 * 3) / 4.
    structure(4);
    field(0, "small", 2, 1, 1, [](int x, int, int) { return 1.0 + 2 * x; });
    SettingsMap r = runNorms();
    // The field has one voxel in y and z, so those directions read the same values throughout and
    // the mean over x alone gives (1 + 9) / 4 = 2.5.
    EXPECT_DOUBLE_EQ(r.getDouble("small_Mean"), 2.5);
    EXPECT_DOUBLE_EQ(r.getDouble("small_Min"), 1.0);
    EXPECT_DOUBLE_EQ(r.getDouble("small_Max"), 3.0);
}

TEST_F(ComputeResultNormCmdTest, WithoutStructureNothingIsVisited)
{
    field(0, "u", 2, 2, 2, [](int, int, int) { return 5.0; });
    SettingsMap r = runNorms();
    EXPECT_EQ(r.getDouble("u_Norm2"), 0.0);
    EXPECT_EQ(r.getDouble("u_NormInf"), 0.0);
    // With no voxel visited the sums stay 0, and the mean divides by a count of zero, which gives
    // NaN.
    EXPECT_TRUE(std::isnan(r.getDouble("u_Mean")));
    // The start values, in the map's ten digits.
    EXPECT_EQ(r.getString("u_Min"), "1.797693135e+308");
    EXPECT_EQ(r.getString("u_Max"), "-1.797693135e+308");
}

TEST_F(ComputeResultNormCmdTest, NoFieldStillWritesTheResultFile)
{
    structure(2);
    SettingsMap r = runNorms();
    // An empty map from a valid file: runNorms has already checked that the file was written and
    // can be read.
    EXPECT_TRUE(r.keys(false).isEmpty());
}

TEST_F(ComputeResultNormCmdTest, ResultFileNameIsItsOnlyParameter)
{
    ComputeResultNormCmd cmd;
    SettingsMap empty;
    // Without the key in the map the default name has to remain.
    cmd.readParameters(empty);
    EXPECT_EQ(cmd.getResultFileName(), "ResultNorm.tsr");
    SettingsMap map;
    map.put("ResultFileName", "a.tsr");
    cmd.readParameters(map);
    SettingsMap out;
    cmd.writeParameters(out);
    EXPECT_EQ(out.getString("ResultFileName"), "a.tsr");
    // Comparing the whole key list makes the test fail as soon as the command writes a further
    // parameter.
    EXPECT_EQ(out.keys(false), QStringList{"ResultFileName"});
}

}  // namespace
}  // namespace tessaro
