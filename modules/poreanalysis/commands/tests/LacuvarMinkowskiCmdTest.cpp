/*
 * These tests run LacuvarMinkowskiCmd on a slab whose volume and surface can be counted by hand,
 * and compare the text of the info page it produces. A run reads its settings as text into the
 * shared store, executes the command and keeps its error and report in the fixture. Other tests
 * cover the refusals and the key that older parameter maps use for the material.
 */
#include "modules/poreanalysis/commands/LacuvarMinkowskiCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "structure/grid/VG.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace tessaro {
namespace {

const QString kMinkowskiName = QStringLiteral("Lacuvar:Minkowski");

class LacuvarMinkowskiCmdTest : public testing::ProjectTest
{
protected:
    void TearDown() override { TS::instance().deleteVG(); }

    // A 16^3 domain of ID 2 with a 6 x 16 x 16 slab of ID 5 (x < 6).
    static void slab()
    {
        // The slab holds 6 * 16 * 16 = 1536 of the 4096 voxels, a density of 0.375. ID 2 fills the
        // rest, so there is no other interface.
        auto vg = std::make_unique<VG>();
        vg->resize(16, 16, 16);
        for (int z = 0; z < 16; ++z)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    vg->set(x, y, z, x < 6 ? 5 : 2);
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
    }

    // Takes the settings as lines of key and value, with the result file added in front. The error
    // is stored on every run, but the report only on success, so after a refusal it still holds
    // the page of the run before.
    bool run(const QString& text)
    {
        SettingsMap& current = SettingsStore::instance().current;
        current.clear();
        current.setPrefix(kMinkowskiName);
        EXPECT_TRUE(current.readString(QStringLiteral("FileName mk.tsr\n") + text));
        current.resetPrefix();
        LacuvarMinkowskiCmd cmd;
        const bool ok = cmd.prepare(false) && cmd.execute();
        m_error = cmd.getErrorMessage();
        if (ok)
            m_report = ResultInfo(project + QStringLiteral("/mk.tsr")).getInfoPage();
        return ok;
    }

    QString m_error;
    QString m_report;
};

TEST_F(LacuvarMinkowskiCmdTest, OneIDReportsItsMeasuresAndEulerNumbers)
{
    slab();
    ASSERT_TRUE(run(QStringLiteral("Material 5\n"))) << m_error.toStdString();
    // 6 * 16 * 16 voxels of 1e-18 m^3: a periodic slab is a solid torus of Euler number 0.
    EXPECT_TRUE(
        m_report.startsWith(QStringLiteral("Volume: 1.536e-15 m<sup>3</sup><br>\nVolume Density: 0.375 <br>\n")))
        << m_report.toStdString();
    EXPECT_TRUE(m_report.contains(QStringLiteral("Euler Number (6-Connectivity, Z-Direction)")));
    EXPECT_TRUE(m_report.contains(QStringLiteral("<td>Euler Number (26-Connectivity, Z-Direction)</td>\n<td>0</td>")));
    EXPECT_TRUE(m_report.contains(
        QStringLiteral("<td>Specific Integral of Total Curvature (6-Connectivity)</td>\n<td>0 m<sup>-3</sup></td>")));

    // An ID that is in range but absent from the structure is no error: the run succeeds and
    // reports zeros.
    ASSERT_TRUE(run(QStringLiteral("Material 7\n")));
    EXPECT_TRUE(m_report.startsWith(QStringLiteral("Volume: 0 m<sup>3</sup><br>\nVolume Density: 0 <br>\n"
                                                   "Surface Area: 0 m<sup>2</sup><br>\n")));
}

TEST_F(LacuvarMinkowskiCmdTest, AllIDsGiveTheDomainAndEachInterfaceOnce)
{
    slab();
    // The value -1 stands for all IDs together, so the volume is that of the domain, 4096 * 1e-18
    // m^3. The density line has no space before its break here, unlike the page for a single ID.
    ASSERT_TRUE(run(QStringLiteral("Material -1\n"))) << m_error.toStdString();
    ASSERT_TRUE(m_report.startsWith(QStringLiteral("Volume: 4.096e-15 m<sup>3</sup><br>\nVolume Density: 1<br>\n")))
        << m_report.toStdString();
    // The two ID-5 planes of 256 voxel faces: the slab's own area, not twice it.
    ASSERT_TRUE(run(QStringLiteral("Material 5\n")));
    // Cuts out the number between the label and the next space. Both runs print it in the same
    // form, so the texts can be compared directly.
    const QString single = m_report.section(QStringLiteral("Surface Area: "), 1).section(QLatin1Char(' '), 0, 0);
    ASSERT_TRUE(run(QStringLiteral("Material -1\n")));
    const QString all = m_report.section(QStringLiteral("Surface Area: "), 1).section(QLatin1Char(' '), 0, 0);
    EXPECT_EQ(all, single);
}

TEST_F(LacuvarMinkowskiCmdTest, RefusesWithoutStructureOrWithAnIDOutOfRange)
{
    // Has to come before slab(), since it needs a state without a structure.
    EXPECT_FALSE(run(QStringLiteral("Material 1\n")));
    EXPECT_EQ(m_error, "No object created yet.");
    slab();
    // The nearest values outside the accepted range: IDs end at 15, and -1 is taken as all IDs.
    for (const char* id : {"16", "-2"}) {
        EXPECT_FALSE(run(QStringLiteral("Material %1\n").arg(QLatin1String(id))));
        EXPECT_EQ(m_error, "Material out of range.");
    }
}

TEST_F(LacuvarMinkowskiCmdTest, OldParameterMapsNameTheMaterialColor)
{
    LacuvarMinkowskiCmd cmd;
    EXPECT_EQ(cmd.getResultFileName(), "MinkowskiResults");
    SettingsMap map;
    // Both keys are present with different values, so the material shows which one was read: Color
    // for Release2013, Material for Release2014. The same command reads twice, and the second read
    // has to replace the first value.
    ASSERT_TRUE(map.readString("Color 3\nMaterial 9\nFileName old.tsr\n"));
    cmd.setRelease(Release2013);
    ASSERT_TRUE(cmd.readParameters(map));
    EXPECT_EQ(cmd.material(), 3);
    cmd.setRelease(Release2014);
    ASSERT_TRUE(cmd.readParameters(map));
    EXPECT_EQ(cmd.material(), 9);
    SettingsMap written;
    ASSERT_TRUE(cmd.writeParameters(written));
    // Only the current key is written back, ahead of the file name, and Color is gone.
    EXPECT_EQ(written.toText(false, false), "Material 9\nFileName old.tsr\n");
}

}  // namespace
}  // namespace tessaro
