/*
 * Checks how the effective tensors of three averaging estimates are stored in a settings map and
 * turned into an HTML page. The usual path is to store the tensors under keys such as
 * "Reuss:Stiffness", let the report read that map, and compare the keys, or the tables that
 * readPage takes from the page, with the input. The report also writes to the map: the sampled
 * direction moduli are put there while the page is built, so checks on those vectors have to
 * follow the report call. The flag triples select Voigt, Reuss and Mori-Tanaka in this order.
 */
#include "modules/elasticity/reports/WriteTensivarResults.h"

#include "core/settings/SettingsMap.h"
#include "modules/elasticity/reports/tests/ReportTestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using namespace tessaro::testing;

// Voigt: isotropic E 1, nu 0.25 (cubic form); Reuss: the fixed anisotropic
// example; Mori-Tanaka: an isotropic tensor with a small shear coupling.
std::vector<ElaTensor> estimates()
{
    const ElaTensor voigt = isotropic(0.4, 0.4);
    const ElaTensor reuss = ElaTensor::exampleTensor();
    ElaTensor mori = isotropic(2.0, 1.0);
    // Both mirrored entries are set so that the tensor stays symmetric. The coupling breaks the
    // isotropic form, and an isotropic tensor would give a short page without approximation
    // sections.
    mori[0][5] = mori[5][0] = 0.05;
    // Stiffness and compliance alternate: estimate i has its stiffness at 2 * i and its compliance
    // at 2 * i + 1, so the Reuss compliance is entry 3. The page test relies on this order.
    return {voigt, ElaTensor::inverse(voigt), reuss, ElaTensor::inverse(reuss), mori, ElaTensor::inverse(mori)};
}

TEST(ApproximationReportTest, StoreWritesOnlyRequestedEstimatesWithTheirBlocks)
{
    const WriteTensivarResults writer;
    SettingsMap map;
    // The list holds six tensors whatever the flags say; the flags alone decide which pairs are
    // stored.
    writer.storeEffectiveTensors(map, {false, false, true}, estimates());
    const QStringList keys = map.keys(false);
    // Without this check an empty map would pass the loop below, since there would be no key to
    // test.
    ASSERT_FALSE(keys.isEmpty());
    for (const QString& key : keys)
        EXPECT_TRUE(key.startsWith(QStringLiteral("MoriTanaka:"))) << key.toStdString();
    // A 6 x 6 tensor is stored as one text of 36 numbers, hence 35 commas.
    for (const char* key : {"MoriTanaka:Stiffness", "MoriTanaka:Compliance", "MoriTanaka:Isotropic:Stiffness",
                            "MoriTanaka:OriginalSystem:Anisotropic:Stiffness", "MoriTanaka:PMA:Orthotropic:Stiffness"})
        EXPECT_EQ(map.getString(QLatin1String(key)).count(','), 35) << key;
    EXPECT_EQ(map.getUnit(QStringLiteral("MoriTanaka:Compliance")), QStringLiteral("1/GPa"));
    EXPECT_EQ(map.getUnit(QStringLiteral("MoriTanaka:Isotropic:PoissonRatio")), QStringLiteral("1"));
    EXPECT_TRUE(map.contains(QStringLiteral("MoriTanaka:PMA:TransverseIsotropic:ShearModulusTT")));
    // The transverse isotropic fit belongs to the principal axes alone, and the isotropic block
    // sits directly below the estimate, because an isotropic fit is the same in every coordinate
    // system.
    EXPECT_FALSE(map.contains(QStringLiteral("MoriTanaka:OriginalSystem:TransverseIsotropic")));
    EXPECT_FALSE(map.contains(QStringLiteral("MoriTanaka:OriginalSystem:Isotropic")));
    // Storing has to leave the key prefix as in a fresh map; a prefix left behind would shift the
    // keys of whatever the caller puts next.
    EXPECT_EQ(map.currentPrefix(), SettingsMap().currentPrefix());

    SettingsMap cubic;
    writer.storeEffectiveTensors(cubic, {true, false, false}, estimates());
    EXPECT_EQ(cubic.getString(QStringLiteral("Voigt:PMA:PrincipalMaterialAxes")), QStringLiteral("1,0,0,0,1,0,0,0,1"));
    EXPECT_EQ(cubic.getString(QStringLiteral("Voigt:Isotropic:YoungModulus")), QStringLiteral("1"));
    // The constant is held to ten significant digits: 2/3 itself differs from this literal by
    // about 3e-11, far more than EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ(cubic.getDouble(QStringLiteral("Voigt:Isotropic:BulkModulus")), 0.6666666667);
}

TEST(ApproximationReportTest, PageShowsStoredTensorsAndParametersAndIsRebuiltFromTheSavedMap)
{
    const WriteTensivarResults writer;
    const std::vector<ElaTensor> tensors = estimates();
    SettingsMap map;
    writer.storeEffectiveTensors(map, {true, true, true}, tensors);
    const QString page = writer.writeApproximationReport(map, {true, true, true}, true, 5.0);
    const std::vector<PageTable> tables = readPage(page);

    const std::vector<PageTable> stiffness = tablesUnder(tables, "Stiffness Formulation: Elasticity Tensor [GPa]");
    const std::vector<PageTable> compliance =
        tablesUnder(tables, "Compliance Formulation: Elasticity Tensor [GPa]-1");
    ASSERT_EQ(stiffness.size(), 3u);
    ASSERT_EQ(compliance.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        expectTensorTable(stiffness[i], tensors[2 * i]);
        expectTensorTable(compliance[i], tensors[2 * i + 1]);
    }

    const std::vector<PageTable> isotropicTables = tablesUnder(tables, "Isotropic Approximation");
    // Several headings may match this text; the first table is the summary with one column per
    // estimate, and its rows 1 to 5 hold the five constants.
    ASSERT_GE(isotropicTables.size(), 1u);
    EXPECT_EQ(isotropicTables[0].rows[0], QStringList({"", "Voigt", "Reuss", "Mori-Tanaka"}));
    QStringList voigt;
    for (std::size_t k = 1; k < 6; ++k)
        voigt << isotropicTables[0].rows[k][1];
    EXPECT_EQ(voigt, QStringList({"1.0000", "0.2500", "0.4000", "0.4000", "0.6667"}));

    // 73 angles and the header per estimate; the moduli are 1 / (w . S w).
    const std::vector<PageTable> direction =
        tablesUnder(tables, "Stiffness in the Planes of the Original Coordinate System");
    ASSERT_EQ(direction.size(), 3u);
    EXPECT_EQ(direction[0].rows.size(), 74u);
    // Row k holds the angle 5 * (k - 1), as row 0 is the header: row 1 is 0 degrees, row 5 is 20
    // and row 73 is 360.
    EXPECT_EQ(direction[0].rows[73][0], QStringLiteral("360"));
    EXPECT_EQ(direction[0].rows[5][1], QStringLiteral("1.0000"));  // isotropic E 1 in every direction
    EXPECT_EQ(map.getDoubleVector("Reuss:DirectionStiffness:XZPlane:Angle").size(), 73u);
    const std::vector<double> reussXY = map.getDoubleVector("Reuss:DirectionStiffness:XYPlane:YoungModulus");
    EXPECT_EQ(direction[1].rows[1][1], QString::number(reussXY[0], 'f', 4));
    // At angle 0 the XY plane direction is the x axis, where w . S w reduces to the first
    // compliance entry.
    EXPECT_NEAR(reussXY[0], 1.0 / tensors[3][0][0], 1e-4 * reussXY[0]);

    // Principal axes per requested estimate; Voigt (cubic form) has the identity.
    const std::vector<PageTable> axes = tablesUnder(tables, "Estimated Principal Material Axes (PMA) for Voigt");
    ASSERT_EQ(axes.size(), 1u);
    EXPECT_EQ(axes[0].rows[0], QStringList({"1", "0", "0"}));

    // Saved and read back, the map gives the same page.
    ASSERT_TRUE(map.writeFile(QString::fromStdString((testDir() / "result.map").string()), true, false));
    SettingsMap reread;
    ASSERT_TRUE(reread.readFile(QString::fromStdString((testDir() / "result.map").string())));
    // The comparison is of the whole text, so a number that lost digits in the file and showed it
    // on the page would fail here.
    EXPECT_EQ(writer.writeApproximationReport(reread, {true, true, true}, true, 5.0), page);
    EXPECT_FALSE(reread.hasError()) << reread.errorText().toStdString();
}

TEST(ApproximationReportTest, DirectionSamplingFollowsTheResolution)
{
    const WriteTensivarResults writer;
    SettingsMap map;
    writer.storeEffectiveTensors(map, {false, true, false}, estimates());
    const QString reussOnly = writer.writeApproximationReport(map, {false, true, false}, true, 7.0);
    // Estimates not requested have no principal axes to show.
    EXPECT_TRUE(reussOnly.contains("Estimated Principal Material Axes (PMA) for Reuss</h3>"));
    EXPECT_FALSE(reussOnly.contains("Estimated Principal Material Axes (PMA) for Voigt"));
    EXPECT_FALSE(reussOnly.contains("Estimated Principal Material Axes (PMA) for Mori-Tanaka"));
    const std::vector<double> angles = map.getDoubleVector("Reuss:DirectionStiffness:YZPlane:Angle");
    ASSERT_FALSE(angles.empty());
    // The angles are multiples of the step up to 360, with no closing point added: 51 * 7 = 357 is
    // the last, as 364 would pass the full turn.
    EXPECT_EQ(angles.back(), 357.0);
    EXPECT_FALSE(map.contains("Voigt:DirectionStiffness"));

    SettingsMap off;
    // The same store with sampling switched off: neither the map nor the page may get a direction
    // section.
    writer.storeEffectiveTensors(off, {false, true, false}, estimates());
    const QString page = writer.writeApproximationReport(off, {false, true, false}, false, 5.0);
    EXPECT_FALSE(off.contains("Reuss:DirectionStiffness"));
    EXPECT_FALSE(page.contains("Direction Dependent"));
}

// The headings of the direction and estimate sections stand character for
// character, in order, each but the first ended by a line feed; the axes
// note and the line breaks join them as the sections are laid out.
TEST(ApproximationReportTest, SectionHeadingsOfAnAnisotropicEstimateInTheirOrder)
{
    const WriteTensivarResults writer;
    SettingsMap map;
    writer.storeEffectiveTensors(map, {false, true, false}, estimates());
    const QString page = writer.writeApproximationReport(map, {false, true, false}, true, 90.0);
    const qsizetype start = page.indexOf(QStringLiteral("<h3> ------------ Direction"));
    // indexOf gives -1 for a missing heading, and mid(-1) would then take the page uncut, so the
    // test stops here.
    ASSERT_GE(start, 0);
    QStringList headings;
    // The lazy group ends at the nearest closing tag, and the dot does not match a line feed, so
    // one match cannot span two headings. The second group keeps the line feed, which is part of
    // what is compared.
    const QRegularExpression h3(QStringLiteral("<h3>(.*?)</h3>(\\n?)"));
    for (auto it = h3.globalMatch(page.mid(start)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        headings << m.captured(1) + m.captured(2);
    }
    const QStringList expected{
        " ------------ Direction Dependent Stiffness for Reuss------------ ",
        " Stiffness in the Planes of the Original Coordinate System \n",
        " ---------------------------- Reuss Approximation --------------------- \n",
        " Stiffness Formulation: Elasticity Tensor [GPa]\n",
        " Compliance Formulation: Elasticity Tensor [GPa]<sup>-1</sup>\n",
        " Isotropic Approximation [GPa] \n",
        " ----- Elasticity Tensor Approximation in the Original Coordinate System ----- \n",
        " Orthotropic Approximation [GPa]\n",
        " Cubic Approximation [GPa]\n",
        " ----- Elasticity Tensor Approximation in the Principal Material Axes (PMA) ----- \n",
        " Estimated Principal Material Axes (PMA)\n",
        " Anisotropic Elasticity Tensor [GPa]\n",
        " Orthotropic Approximation [GPa]\n",
        " Transverse Isotropic Approximation [GPa]\n",
        " Cubic Approximation [GPa]\n"};
    EXPECT_EQ(headings, expected);
    EXPECT_TRUE(page.contains("<br><br><br><h3> ---------------------------- Reuss Approximation"));
    EXPECT_TRUE(page.contains("(The columns of the table give the PMA in the original coordinate system.)<br>"
                              "<h3> Anisotropic Elasticity Tensor [GPa]</h3>\n"));
    EXPECT_TRUE(page.endsWith("<br>"));
}

TEST(ApproximationReportTest, EmptyAndCubicRequestsGiveShortPages)
{
    const WriteTensivarResults writer;
    SettingsMap empty;
    // With nothing stored and nothing requested the page still has the summary table, with a dash
    // for each estimate, even though direction sampling is on.
    const QString none = writer.writeApproximationReport(empty, {false, false, false}, true, 5.0);
    const std::vector<PageTable> tables = readPage(none);
    ASSERT_EQ(tables.size(), 1u);
    for (std::size_t k = 1; k < 6; ++k)
        EXPECT_EQ(tables[0].rows[k].mid(1), QStringList({"-", "-", "-"}));
    EXPECT_TRUE(none.endsWith("</table>\n<br><br><br>"));

    SettingsMap cubic;
    const ElaTensor iso = isotropic(0.4, 0.4);
    // An isotropic tensor needs no approximations, so each requested estimate adds just its
    // stiffness and compliance: 1 + 2 * 2 = 5 tables. The unrequested Reuss entries leave no
    // trace.
    writer.storeEffectiveTensors(cubic, {true, false, true}, {iso, iso, iso, iso, iso, iso});
    const std::vector<PageTable> shortPage =
        readPage(writer.writeApproximationReport(cubic, {true, false, true}, false, 5.0));
    ASSERT_EQ(shortPage.size(), 5u);  // the isotropic parameters, then stiffness and compliance twice
    EXPECT_EQ(shortPage[0].heading, QStringLiteral("Isotropic Approximation"));
    EXPECT_EQ(shortPage[4].heading, QStringLiteral("Compliance Formulation: Elasticity Tensor [GPa]-1"));
}

}  // namespace
}  // namespace tessaro
