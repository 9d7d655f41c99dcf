/*
 * These tests compare pore sizes found by intrusion from chosen sides with sizes found
 * geometrically, on structures small enough to count by hand. Settings go through the shared store
 * into a command, and the result map is read back from the file it wrote. The remaining tests
 * cover pores that cannot be reached, refused settings, and parameter maps of older releases.
 */
#include "modules/poreanalysis/commands/LacuvarMIPCmd.h"
#include "modules/poreanalysis/commands/LacuvarPSDCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace tessaro {
namespace {

// The voxel length in metres. The result diameters are lengths, so the tests multiply voxel counts
// by it before comparing.
const double kH = 1e-6;

class LacuvarMIPCmdTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        // ID 0 is the only pore material, so a fill function returns 0 for pore and any ID from 1
        // to 15 for solid.
        for (int id = 0; id < 16; ++id) {
            ConstituentMaterial m = TS::instance().getConstituentMaterial(id);
            m.materialType = id == 0 ? 0 : 1;
            TS::instance().setConstituentMaterial(id, m);
        }
    }
    void TearDown() override { TS::instance().deleteVG(); }

    static void structure(int nx, int ny, int nz, const std::function<int(int, int, int)>& fill)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    vg->set(x, y, z, static_cast<unsigned char>(fill(x, y, z)));
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), kH);
    }

    // Runs either command on the same settings and returns its error text, empty on success. The
    // name is the prefix of the settings and has to belong to the command type. The result map is
    // copied out, so a later run that writes sizes.tsr again does not disturb it.
    template <class Command>
    QString run(const QString& name, const std::vector<std::pair<QString, QString>>& values, SettingsMap* result)
    {
        SettingsMap& current = SettingsStore::instance().current;
        current.clear();
        current.setPrefix(name);
        current.put(QStringLiteral("ResultFileName"), QStringLiteral("sizes.tsr"));
        current.put(QStringLiteral("BinSize"), 2.0);
        current.put(QStringLiteral("Fractions"), std::vector<double>{10, 50, 90}, QStringLiteral("%"));
        current.put(QStringLiteral("IntrusionDirectionZMinus"), true);
        // Put after the defaults, so a case can replace the bin size of 2 voxels or switch off the
        // side that is on by default.
        for (const auto& [key, value] : values)
            current.put(key, value);
        current.resetPrefix();
        Command cmd;
        // The execution is tried only when the checks pass. A failure of either step returns its
        // message through the same path.
        if (!cmd.prepare(false) || !cmd.execute())
            return cmd.getErrorMessage();
        ResultInfo info(project + QStringLiteral("/sizes.tsr"));
        if (result)
            *result = info.getResultMap();
        return QString();
    }

    QString porosimetry(const std::vector<std::pair<QString, QString>>& values, SettingsMap* result = nullptr)
    {
        return run<LacuvarMIPCmd>(QStringLiteral("Lacuvar:PorosimetryPSD"), values, result);
    }

    // The summed volume fraction of the bins whose key equals the diameter.
    static double fractionAt(SettingsMap& result, const char* key, double diameter)
    {
        // Diameters are compared with a tolerance of 1e-12 m, a millionth of a voxel length.
        // Neighbouring bins lie 2e-6 m apart, so only the bin meant is counted.
        const std::vector<double> d = result.getDoubleVector(key);
        const std::vector<double> f = result.getDoubleVector("VolumeFraction");
        double sum = 0.0;
        for (std::size_t i = 0; i < d.size() && i < f.size(); ++i)
            if (std::fabs(d[i] - diameter) < 1e-12)
                sum += f[i];
        return sum;
    }
};

// A cavity of radius 12 around (16, 16, 24) behind a throat of radius 4 to z = 0.
int inkBottle(int x, int y, int z)
{
    // The cavity reaches from z = 12 to 36 and keeps clear of the domain faces, so the throat is
    // the only way in. The throat runs on to z = 14 to overlap the cavity: at z = 14 the cavity
    // has a squared radius of 144 - 100 = 44, wider than the throat's 16.
    const int dx = x - 16, dy = y - 16, dz = z - 24;
    const bool throat = z <= 14 && dx * dx + dy * dy < 16;
    const bool cavity = dx * dx + dy * dy + dz * dz <= 144;
    return throat || cavity ? 0 : 1;
}

TEST_F(LacuvarMIPCmdTest, InkBottleIsFiledUnderItsThroatByIntrusionAndItsCavityGeometrically)
{
    structure(33, 33, 40, inkBottle);
    SettingsMap intrusion, geometric;
    ASSERT_EQ(porosimetry({}, &intrusion), QString());
    ASSERT_EQ((run<LacuvarPSDCmd>(QStringLiteral("Lacuvar:GeometricPSD"), {}, &geometric)), QString());
    // A sphere passes the throat when its radius is below 4: the bin up to 8 voxels.
    EXPECT_GE(fractionAt(intrusion, "MaxDiameter", 8 * kH), 0.9);
    // The geometric size ignores the way in, so the cavity is filed by its own diameter, 2 * 12 =
    // 24 voxels. Intrusion files the same volume under the throat's 8 voxels.
    EXPECT_GE(fractionAt(geometric, "MinDiameter", 24 * kH), 0.85);
    // The whole pore space hangs on the throat, so the last step fills all of it.
    EXPECT_DOUBLE_EQ(intrusion.getDoubleVector("Saturation").back(), 1.0);
    // Porosimetry keys: dV/d(log D) after the characteristic diameters.
    const QStringList keys = intrusion.keys(false);
    EXPECT_GT(keys.indexOf("dVdLogDiameter"), keys.indexOf("CharacteristicDiameters"));
}

TEST_F(LacuvarMIPCmdTest, SealedPoresAreNeverFilledAndStepFilesNameTheirDiameter)
{
    // A z channel of radius 3 and a sealed cavity.
    structure(20, 20, 20, [](int x, int y, int z) {
        // The channel crosses the domain from z = 0 to z = 19. The sealed block of 4 * 4 * 4 = 64
        // voxels touches neither the channel, which ends at x = 7, nor a domain face.
        const int dx = x - 5, dy = y - 5;
        const bool channel = dx * dx + dy * dy < 9;
        const bool sealed = x >= 12 && x < 16 && y >= 12 && y < 16 && z >= 8 && z < 12;
        return channel || sealed ? 0 : 1;
    });
    SettingsMap result;
    ASSERT_EQ(porosimetry({{"WriteAllTstFiles", "1"}}, &result), QString());
    // The porosity times 20^3 = 8000 voxels is the pore count, and without the 64 sealed voxels it
    // is the channel. The channel has 25 voxels per layer, so 500 in all, and the saturation ends
    // at 500 / 564, about 0.887, instead of 1.
    const double channel = result.getDouble("Porosity") * 8000.0 - 64.0;
    EXPECT_NEAR(result.getDoubleVector("Saturation").back(), channel / (channel + 64.0), 1e-9);
    // Largest squared pore distance 9: k = 2 digits, first step diameter (N - 1) * 2.
    EXPECT_TRUE(QFileInfo::exists(project + "/sizes/Pores_Diam_00.00_Voxels.tst"));
    EXPECT_TRUE(QFileInfo::exists(project + "/sizes/Pores_Diam_04.00_Voxels.tst"));
}

TEST_F(LacuvarMIPCmdTest, ChecksRefuseWithTheirTexts)
{
    structure(6, 6, 6, [](int x, int, int) { return x < 3 ? 0 : 1; });
    // The bin sizes 0.099 and 100.5 lie just outside the limits, while 100 itself is accepted. An
    // empty text stands for a run that also executes to its end.
    const struct
    {
        std::vector<std::pair<QString, QString>> values;
        const char* error;
    } cases[] = {
        {{{"BinSize", "0.099"}}, "Bin size out of range (0.1, 100)."},
        {{{"BinSize", "100.5"}}, "Bin size out of range (0.1, 100)."},
        {{{"IntrusionDirectionZMinus", "0"}}, "No side chosen for non-wetting phase intrusion."},
        {{{"Fractions", "-1"}}, "Fraction value out of range."},
        {{{"Fractions", "60, 50"}}, "Fractions have to be ascending."},
        {{{"BinSize", "100"}}, ""},
        // x < 3 is pore; the x = nx - 1 face is solid everywhere.
        {{{"IntrusionDirectionZMinus", "0"}, {"IntrusionDirectionXPlus", "1"}},
         "No pores connected to the non-wetting phase intrusion sides."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(porosimetry(c.values), QString::fromLatin1(c.error)) << c.error;

    // IDs 1..15 all present: no free ID for the step files.
    VG* vg = TS::instance().getVG();
    // Each ID gets a voxel of its own: ID 7 goes to (4, 2, 0) and ID 15 to (3, 5, 0). All of them
    // have x of 3 or more, so the pore half stays as it was.
    for (int id = 1; id < 16; ++id)
        vg->set(3 + id % 3, id / 3, 0, static_cast<unsigned char>(id));
    // The voxels were changed in place, so the statistics are gathered again to include the new
    // IDs.
    vg->gatherStatistics();
    EXPECT_EQ(porosimetry({{"WriteAllTstFiles", "1"}}), "No free material ID to write the filled pores to tst-file.");
    // The free ID is needed only for the step files, so the same structure runs without them.
    EXPECT_EQ(porosimetry({}), QString());
    TS::instance().deleteVG();
    EXPECT_EQ(porosimetry({}), "No structure created yet.");
}

// Parameters of releases before 2015 give the bin size as a radius step and
// name the sides with signs; releases before 2013 name the result file
// "FileName". They are written back in the current form.
TEST_F(LacuvarMIPCmdTest, OlderReleasesReadTheStepSizeTwiceAndTheSignedSideKeys)
{
    const struct
    {
        int release;
        const char* resultFile;
    } cases[] = {{3, "new.tsr"}, {1, "old.tsr"}};
    // The map holds old and current keys with contradicting values, so the output shows which of
    // them was read. Both releases take the step size and the signed side keys; they differ in the
    // key of the result file.
    for (const auto& c : cases) {
        SettingsMap map;
        map.put(QStringLiteral("FileName"), QStringLiteral("old.tsr"));
        map.put(QStringLiteral("ResultFileName"), QStringLiteral("new.tsr"));
        map.put(QStringLiteral("StepSize"), 1.5);
        map.put(QStringLiteral("BinSize"), 9.0);
        map.put(QStringLiteral("IntrusionDirectionZ-"), true);
        map.put(QStringLiteral("IntrusionDirectionX+"), true);
        map.put(QStringLiteral("IntrusionDirectionZMinus"), false);
        map.put(QStringLiteral("IntrusionDirectionYPlus"), true);
        LacuvarMIPCmd cmd;
        cmd.setRelease(c.release);
        ASSERT_TRUE(cmd.readParameters(map));
        SettingsMap out;
        ASSERT_TRUE(cmd.writeParameters(out));
        EXPECT_EQ(out.getString("ResultFileName"), c.resultFile) << c.release;
        // The step of 1.5 is a radius, so the bin size in diameter is 3. The BinSize of 9 in the
        // map is passed over.
        EXPECT_DOUBLE_EQ(out.getDouble("BinSize"), 3.0) << c.release;
        const char* sides[6] = {"IntrusionDirectionXMinus", "IntrusionDirectionXPlus", "IntrusionDirectionYMinus",
                                "IntrusionDirectionYPlus",  "IntrusionDirectionZMinus", "IntrusionDirectionZPlus"};
        // X plus and Z minus come from the signed keys. The current keys would have given Y plus
        // instead and switched Z minus off.
        const bool expected[6] = {false, true, false, false, true, false};
        for (int f = 0; f < 6; ++f)
            EXPECT_EQ(out.getBool(sides[f]), expected[f]) << c.release << " " << sides[f];
    }
}

}  // namespace
}  // namespace tessaro
