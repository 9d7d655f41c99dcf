/*
 * Checks the storing and reporting of effective tensors found by strain and by energy equivalence,
 * and the STL arrow meshes of their principal axes. Tensors pass through storeEquivalenceTensors
 * into a settings map, and writeEffectiveStiffnessReport builds its page from that map, which is
 * also saved, read back and rendered again. The six load case flags decide the route: with all
 * set, axes, approximations and arrows are produced; otherwise a reduced result keeps the entries
 * that the applied load cases determine. Arrow meshes further need a living structure with a
 * domain, so the tests that expect them create one before the writer runs.
 */
#include "modules/elasticity/reports/WriteTensivarResults.h"

#include "core/settings/SettingsMap.h"
#include "modules/elasticity/reports/tests/ReportTestSupport.h"
#include "modules/elasticity/reports/tests/TestStructureHost.h"
#include "structure/materials/elasticity/ElaConstants.h"
#include "structure/materials/elasticity/ElaRotations.h"
#include "structure/materials/elasticity/ElaSymmetryEstimates.h"
#include "structure/mesh/STLmesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace tessaro {
namespace {

using namespace tessaro::testing;

// Three normal load cases followed by three shear ones, in the index order of the tensor rows and
// columns.
const LoadCaseFlags all{true, true, true, true, true, true};

QString folder()
{
    return QString::fromStdString(testDir().string());
}

// A 200^3 domain of voxel length 1 at the origin.
struct Structure
{
    // The writer gets no reference to this object, so a test just keeps one alive while it writes.
    // Without a structure the arrow files are silently left out, as a later test shows.
    Structure()
    {
        host.domain = std::make_unique<Domain>();
        host.domain->setByVoxelNumber(Vec3<double>(0, 0, 0), 200, 200, 200, 1.0, {false, false, false});
    }
    TestStructureHost host;
};

// Strain equivalence: the fixed anisotropic example; energy equivalence the
// same, 2 % stiffer.
std::vector<ElaTensor> voxelTensors()
{
    const ElaTensor s0 = ElaTensor::exampleTensor();
    ElaTensor s1 = s0;
    s1 *= 1.02;
    // The order is strain stiffness, energy stiffness, strain compliance, energy compliance, so
    // t[1] pairs with t[3]. The store expects this order. The energy compliance is the strain
    // compliance divided by 1.02.
    return {s0, s1, ElaTensor::inverse(s0), ElaTensor::inverse(s1)};
}

// Gives the table headings in page order, so that a whole page layout can be compared as one list
// or printed when a lookup fails.
QStringList headings(const std::vector<PageTable>& tables)
{
    QStringList list;
    for (const PageTable& t : tables)
        list << t.heading;
    return list;
}

TEST(EquivalenceReportTest, FullStoreKeepsBothPrinciplesWithAxesAndArrows)
{
    Structure structure;
    const WriteTensivarResults writer;
    SettingsMap map;
    writer.storeEquivalenceTensors(map, voxelTensors(), all, QStringLiteral("Strain"), folder());
    for (const char* e : {"Strain", "Energy"})
        for (const char* key : {"Stiffness", "Compliance", "Isotropic:BulkModulus", "OriginalSystem:Cubic:Stiffness",
                                "PMA:PrincipalMaterialAxes", "PMA:TransverseIsotropic:YoungModulusL",
                                "Norris:PrincipalMaterialAxes", "Norris:Cubic:ShearModulus",
                                "Norris:Anisotropic:Stiffness"})
            EXPECT_TRUE(map.contains(QLatin1String(e) + QLatin1Char(':') + QLatin1String(key))) << e << ":" << key;
    // The original system block repeats the tensor itself, because no rotation is involved there.
    EXPECT_EQ(map.getString("Strain:OriginalSystem:Anisotropic:Stiffness"), map.getString("Strain:Stiffness"));
    EXPECT_FALSE(map.contains("Strain:OriginalSystem:TransverseIsotropic"));
    // The axes are a 3 x 3 matrix written as one text, hence nine parts.
    EXPECT_EQ(map.getString("Energy:Norris:PrincipalMaterialAxes").split(',').size(), 9);
    EXPECT_TRUE(std::filesystem::exists(testDir() / "PMA_StrainEquivalence.stl"));
    EXPECT_TRUE(std::filesystem::exists(testDir() / "PMA_EnergyEquivalence.stl"));
    EXPECT_EQ(map.currentPrefix(), SettingsMap().currentPrefix());
}

// An orthotropic stiffness turned 30 degrees about z: the PMA block holds the
// turned axes (up to sign and order) and the stiffness back in them, free of
// the normal-shear coupling that the original axes show.
TEST(EquivalenceReportTest, FullStoreKeepsTheAxesOfATurnedOrthotropicStiffness)
{
    Structure structure;
    // The 21 values are the rows of the upper triangle, of lengths 6, 5, 4, 3, 2 and 1. The normal
    // entries 30, 20 and 10 differ, so the three material axes can be told apart; equal ones could
    // leave the axes undetermined.
    const ElaTensor own = ElaTensor::fromUpperTriangle(
        {30, 5, 4, 0, 0, 0, 20, 3, 0, 0, 0, 10, 0, 0, 0, 8, 0, 0, 6, 0, 4});
    const double c = std::sqrt(3.0) / 2.0, s = 0.5;
    // Row by row; the columns are the material axes.
    const Matrix3 axes{c, -s, 0, s, c, 0, 0, 0, 1};
    // The rotation is given the transpose, whose rows are the material axes; its result is the
    // stiffness as seen from the original axes.
    const Matrix3 transposed{c, s, 0, -s, c, 0, 0, 0, 1};
    double full[81];
    ElaTensor::toFullTensor(own, full);
    const ElaTensor turned = rotateFullTensor(full, transposed);
    // Makes sure the turn really produced coupling. With a zero here, the check for vanishing
    // coupling in the principal axes would prove nothing.
    ASSERT_GT(std::fabs(turned[0][5]), 1.0);
    ElaTensor energy = turned;
    energy *= 1.02;
    const WriteTensivarResults writer;
    SettingsMap map;
    writer.storeEquivalenceTensors(map, {turned, energy, ElaTensor::inverse(turned), ElaTensor::inverse(energy)},
                                   all, "Strain", folder());
    for (const char* e : {"Strain", "Energy"}) {
        SCOPED_TRACE(e);
        const QString prefix = QLatin1String(e) + QStringLiteral(":PMA:");
        const std::vector<double> pma = map.getDoubleVector(prefix + "PrincipalMaterialAxes");
        ASSERT_EQ(pma.size(), 9u);
        // For each material axis, the stored column with the largest absolute dot product is
        // taken. Unit vectors give 1 just when they are parallel, so neither the sign nor the
        // order of the stored axes matters.
        for (int a = 0; a < 3; ++a) {
            double best = 0.0;
            for (int m = 0; m < 3; ++m) {
                double dot = 0.0;
                for (int r = 0; r < 3; ++r)
                    dot += axes[std::size_t(3 * r + a)] * pma[std::size_t(3 * r + m)];
                best = std::max(best, std::fabs(dot));
            }
            EXPECT_NEAR(best, 1.0, 1e-5) << "axis " << a;
        }
        const QStringList inPma = map.getString(prefix + "Anisotropic:Stiffness").split(',');
        ASSERT_EQ(inPma.size(), 36);
        // Rows 0 to 2 with columns 3 to 5 form the normal-shear block of the row-wise 6 x 6 text;
        // it must vanish once the axes are found.
        for (int i = 0; i < 3; ++i)
            for (int j = 3; j < 6; ++j)
                EXPECT_NEAR(inPma[6 * i + j].toDouble(), 0.0, 1e-4) << i << "," << j;
        // Entries 0, 7 and 14 are the first three diagonal entries, 6 * i + i. They are sorted
        // because the axes may come in another order than in the input.
        std::vector<double> normals{inPma[0].toDouble(), inPma[7].toDouble(), inPma[14].toDouble()};
        std::sort(normals.begin(), normals.end());
        // Scaling leaves the axes alone and multiplies the moduli, so energy equivalence gives
        // 10.2, 20.4 and 30.6.
        const double f = QLatin1String(e) == QLatin1String("Energy") ? 1.02 : 1.0;
        EXPECT_NEAR(normals[0], 10 * f, 1e-4);
        EXPECT_NEAR(normals[1], 20 * f, 1e-4);
        EXPECT_NEAR(normals[2], 30 * f, 1e-4);
    }
}

// The identity axes of a cubic stiffness in a 200^3 domain: L = 150 about the
// centre 100; the z arrow (label 0) from 25 to its tip at 190, shaft radius 3,
// head radius 6; the x arrow carries label 2.
TEST(EquivalenceReportTest, ArrowMeshesOfIdentityAxesInNumpy)
{
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "numpy is not available";
    Structure structure;
    const WriteTensivarResults writer;
    // The first matrix goes to the strain file, the second to the energy file. Matrices are row by
    // row with the axes as columns, and column c becomes the arrow with label 2 - c. The second
    // one has the columns (0, 0, -1), (0, 1, 0) and (1, 0, 0), so one of its arrows points down.
    writer.writeAxesArrows({AxesMatrix{1, 0, 0, 0, 1, 0, 0, 0, 1}, AxesMatrix{0, 0, 1, 0, 1, 0, -1, 0, 0}}, folder());
    // Binary STL has an 80 byte header, a 4 byte triangle count and 50 byte records: a normal,
    // three vertices and a two byte attribute, which carries the arrow label here. An arrow starts
    // L / 2 before the centre and ends 0.6 L beyond it: 100 - 75 = 25 and 100 + 90 = 190. Vertices
    // below 100 are taken as shaft, since the wider head lies past the centre. For the reversed
    // arrow the same distances give 175 and 10.
    const QString problem = runPythonInTestDir(QStringLiteral(R"(
import numpy as np
def read(name):
    raw = open(name, 'rb').read()
    assert raw[:20] == b'STL file by Tessaro ', raw[:80]
    n = int(np.frombuffer(raw[80:84], '<u4')[0])
    rec = np.dtype([('n', '<f4', 3), ('v', '<f4', (3, 3)), ('a', '<u2')])
    t = np.frombuffer(raw[84:], rec)
    assert len(t) == n and n > 0
    return t
t = read('PMA_StrainEquivalence.stl')
assert set(np.unique(t['a'])) == {0, 1, 2}, np.unique(t['a'])
for label, axis in ((0, 2), (1, 1), (2, 0)):
    v = t['v'][t['a'] == label].reshape(-1, 3)
    lo, hi = v[:, axis].min(), v[:, axis].max()
    assert abs(lo - 25) < 1e-3 and abs(hi - 190) < 1e-3, (label, lo, hi)
    off = [a for a in range(3) if a != axis]
    r = np.hypot(v[:, off[0]] - 100, v[:, off[1]] - 100)
    assert abs(r.max() - 6) < 1e-3, r.max()
    shaft = v[v[:, axis] < 100]
    rs = np.hypot(shaft[:, off[0]] - 100, shaft[:, off[1]] - 100)
    assert len(rs) and abs(rs.max() - 3) < 1e-3, rs.max()
    normals = t['n'][t['a'] == label]
    assert np.allclose(np.linalg.norm(normals, axis=1), 1, atol=1e-5)
e = read('PMA_EnergyEquivalence.stl')
# Energy basis: its third column (1, 0, 0) is arrow 0, its first (0, 0, -1) arrow 2, tail at z = 175.
v0 = e['v'][e['a'] == 0].reshape(-1, 3)
assert abs(v0[:, 0].min() - 25) < 1e-3 and abs(v0[:, 0].max() - 190) < 1e-3
v2 = e['v'][e['a'] == 2].reshape(-1, 3)
assert abs(v2[:, 2].max() - 175) < 1e-3 and abs(v2[:, 2].min() - 10) < 1e-3, (v2[:, 2].min(), v2[:, 2].max())
)"));
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
}

TEST(EquivalenceReportTest, ArrowsFollowTheSmallestExtentAndNeedADomain)
{
    {
        // The inner block matters: the host is destroyed at its end, so the second half of the
        // test runs with no structure at all.
        TestStructureHost host;
        host.domain = std::make_unique<Domain>();
        host.domain->setByVoxelNumber(Vec3<double>(0, 0, 0), 100, 200, 400, 2.0, {false, false, false});
        const WriteTensivarResults writer;
        // L is three quarters of the smallest extent, 0.75 * 100 = 75. Lengths count voxels, so
        // the voxel length of 2 does not enter.
        writer.writeAxesArrows({AxesMatrix{1, 0, 0, 0, 1, 0, 0, 0, 1}, AxesMatrix{1, 0, 0, 0, 1, 0, 0, 0, 1}},
                               folder());
        STLmesh<float> mesh;
        ASSERT_TRUE(mesh.readSTL(folder() + "/PMA_StrainEquivalence.stl"));
        // L = 75 about the centre (50, 100, 200) in voxels.
        EXPECT_NEAR(mesh.getMin().z, 200 - 37.5, 1e-3);
        // The tip lies 0.6 * 75 = 45 beyond the centre, the tail half of L, 37.5, before it.
        EXPECT_NEAR(mesh.getMax().z, 200 + 45.0, 1e-3);
        EXPECT_NEAR(mesh.getMin().x, 50 - 37.5, 1e-3);
    }
    // The file of the first half has to go, or the check below would find it and say nothing about
    // the second call.
    std::filesystem::remove(testDir() / "PMA_StrainEquivalence.stl");
    const WriteTensivarResults writer;
    writer.writeAxesArrows({AxesMatrix{}, AxesMatrix{}}, folder());  // no structure: nothing written
    EXPECT_FALSE(std::filesystem::exists(testDir() / "PMA_StrainEquivalence.stl"));
}

TEST(EquivalenceReportTest, PartialStoreKeepsWhatTheLoadCasesDetermine)
{
    Structure structure;
    // Old arrow files are removed first, so that their absence at the end speaks for the partial
    // stores of this test.
    std::filesystem::remove(testDir() / "PMA_StrainEquivalence.stl");
    std::filesystem::remove(testDir() / "PMA_EnergyEquivalence.stl");
    const WriteTensivarResults writer;
    const std::vector<ElaTensor> t = voxelTensors();
    const ElaTensor& a = t[0];
    {
        SettingsMap map;
        writer.storeEquivalenceTensors(map, t, {true, true, false, false, false, false}, "Strain", folder());
        // Under strain equivalence a load case fills a whole column. Cases 0 and 1 thus give two
        // diagonal entries and four normal off-diagonal ones, [1][0], [2][0], [0][1] and [2][1],
        // and the constants follow from the two means.
        const std::vector<double> expected = constantsFromModuli(
            (a[0][0] + a[1][1]) / 2.0, (a[1][0] + a[2][0] + a[2][1] + a[0][1]) / 4.0, "Stiffness");
        EXPECT_NEAR(map.getDouble("Strain:Isotropic:YoungModulus"), expected[0], 1e-8 * std::fabs(expected[0]));
        EXPECT_NEAR(map.getDouble("Strain:Isotropic:BulkModulus"), expected[4], 1e-8 * std::fabs(expected[4]));
        // Energy equivalence needs the three normal load cases for its normal constants, and
        // principal axes need the full tensor.
        EXPECT_FALSE(map.contains("Energy:Isotropic"));
        EXPECT_FALSE(map.contains("Strain:PMA"));
        const QStringList energy = map.getString("Energy:Stiffness").split(',');
        ASSERT_EQ(energy.size(), 36);
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j)
                EXPECT_EQ(energy[6 * i + j] == "nan", !(i < 2 && j < 2)) << i << "," << j;
    }
    {
        SettingsMap map;
        writer.storeEquivalenceTensors(map, t, {false, false, false, true, false, false}, "Strain", folder());
        EXPECT_NEAR(map.getDouble("Strain:Isotropic:ShearModulus"), a[3][3], 1e-8);
        EXPECT_NEAR(map.getDouble("Energy:Isotropic:ShearModulus"), t[1][3][3], 1e-8);
        // One load case leaves one known column under strain equivalence, 36 - 6 = 30 unknown
        // entries, but a single diagonal entry under energy equivalence, 36 - 1 = 35.
        EXPECT_EQ(map.getString("Strain:Stiffness").count("nan"), 30);
        EXPECT_EQ(map.getString("Energy:Stiffness").count("nan"), 35);
    }
    {
        SettingsMap map;
        // Stress loading determines compliances, so the constants are reciprocals of diagonal
        // entries: E from [0][0] and G from [3][3]. Entries 2 and 3 of t are the two compliances.
        writer.storeEquivalenceTensors(map, t, {true, false, false, true, false, false}, "Stress", folder());
        EXPECT_FALSE(map.contains("Strain:Stiffness"));
        EXPECT_EQ(map.getUnit("Energy:Compliance"), QStringLiteral("1/GPa"));
        EXPECT_NEAR(map.getDouble("Strain:Isotropic:YoungModulus"), 1.0 / t[2][0][0], 1e-9 / t[2][0][0]);
        EXPECT_NEAR(map.getDouble("Energy:Isotropic:ShearModulus"), 1.0 / t[3][3][3], 1e-9 / t[3][3][3]);
    }
    {
        // All normal load cases, no shear: both principles get all five
        // constants; the energy off-diagonal mean runs over the six entries.
        SettingsMap map;
        writer.storeEquivalenceTensors(map, t, {true, true, true, false, false, false}, "Strain", folder());
        const ElaTensor& b = t[1];
        const std::vector<double> strain = constantsFromModuli(
            (a[0][0] + a[1][1] + a[2][2]) / 3.0,
            (a[0][1] + a[0][2] + a[1][0] + a[1][2] + a[2][0] + a[2][1]) / 6.0, "Stiffness");
        const std::vector<double> energy = constantsFromModuli(
            (b[0][0] + b[1][1] + b[2][2]) / 3.0,
            (b[0][1] + b[0][2] + b[1][0] + b[1][2] + b[2][0] + b[2][1]) / 6.0, "Stiffness");
        const QStringList keys = isotropicConstantKeys();
        // The key list and the constants share one order, so index k names the same constant in
        // both.
        for (int k = 0; k < 5; ++k) {
            EXPECT_NEAR(map.getDouble("Strain:Isotropic:" + keys[k]), strain[std::size_t(k)],
                        1e-9 * std::fabs(strain[std::size_t(k)]))
                << keys[k].toStdString();
            EXPECT_NEAR(map.getDouble("Energy:Isotropic:" + keys[k]), energy[std::size_t(k)],
                        1e-9 * std::fabs(energy[std::size_t(k)]))
                << keys[k].toStdString();
        }
    }
    // No arrows without all six load cases.
    EXPECT_FALSE(std::filesystem::exists(testDir() / "PMA_StrainEquivalence.stl"));
    EXPECT_FALSE(std::filesystem::exists(testDir() / "PMA_EnergyEquivalence.stl"));
}

TEST(EquivalenceReportTest, FullPageShowsTensorsParametersAndErrorsAndIsRebuiltFromTheSavedMap)
{
    Structure structure;
    const WriteTensivarResults writer;
    const std::vector<ElaTensor> t = voxelTensors();
    SettingsMap map;
    writer.storeEquivalenceTensors(map, t, all, "Strain", folder());
    // Of the four switches before the angle step, the third adds the sections of the original
    // system and the fourth the direction sampling; the last argument adds the thermal section.
    const QString page = writer.writeEffectiveStiffnessReport(map, all, "Strain", true, true, true, true, 5.0, false);
    const std::vector<PageTable> tables = readPage(page);

    const std::vector<PageTable> strain = tablesUnder(tables, "Stiffness Formulation for Strain Equivalence [GPa]");
    const std::vector<PageTable> energy = tablesUnder(tables, "Compliance Formulation for Energy Equivalence [GPa]-1");
    ASSERT_EQ(strain.size(), 1u);
    ASSERT_EQ(energy.size(), 1u);
    expectTensorTable(strain[0], t[0]);
    expectTensorTable(energy[0], t[3]);

    // The isotropic parameters at 4 decimals, with their mean.
    const std::vector<double> iso0 = isotropicConstants(isotropicProjection(t[0]));
    const std::vector<double> iso1 = isotropicConstants(isotropicProjection(t[1]));
    const std::vector<PageTable> isoTables = tablesUnder(tables, "Isotropic Approximation");
    ASSERT_FALSE(isoTables.empty()) << headings(tables).join('|').toStdString();
    const PageTable& isoTable = isoTables.front();
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(isoTable.rows[k + 1][1], QString::number(iso0[k], 'f', 4));
        EXPECT_EQ(isoTable.rows[k + 1][2], QString::number(iso1[k], 'f', 4));
        // The cell reads "mean +- deviation"; section keeps the part before the separator.
        EXPECT_EQ(isoTable.rows[k + 1][3].section(" +- ", 0, 0), QString::number((iso0[k] + iso1[k]) / 2, 'f', 4));
    }
    // Errors: 100 |A - B| / |A| of the isotropic fit, the same for both principles.
    const double isoError = 100.0 * ElaTensor::frobeniusNorm(t[0] - isotropicProjection(t[0])) /
                            ElaTensor::frobeniusNorm(t[0]);
    const std::vector<PageTable> errorTables = tablesUnder(tables, "Approximation Errors");
    ASSERT_FALSE(errorTables.empty());
    const PageTable& errors = errorTables.front();
    ASSERT_EQ(errors.rows.size(), 2u);
    EXPECT_EQ(errors.rows[1][0], QStringLiteral("Isotropic Error"));
    for (int e = 1; e <= 2; ++e) {
        EXPECT_TRUE(errors.rows[1][e].endsWith(" %"));
        // The last two characters, a blank and the percent sign, are cut off before the cell is
        // read as a number.
        EXPECT_NEAR(cellValue(errors.rows[1][e].chopped(2)), isoError, 1e-3);
    }

    const std::vector<PageTable> direction =
        tablesUnder(tables, "Stiffness in the Planes of the Original Coordinate System");
    ASSERT_EQ(direction.size(), 1u);
    EXPECT_EQ(direction[0].rows.size(), 74u);
    EXPECT_EQ(map.getDoubleVector("Energy:DirectionStiffness:YZPlane:Angle").size(), 73u);
    // At angle 0 of the XY plane: the mean of 1 / S11 of both compliances
    // (the energy tensor is the strain tensor times 1.02).
    const double e0 = 1.0 / t[2][0][0];
    // The energy modulus is 1.02 * e0, so the mean is (1 + 1.02) / 2 = 1.01 times e0. The spread
    // of about 1 % around it is shown in green.
    EXPECT_NEAR(cellValue(direction[0].rows[1][1]), 1.01 * e0, 2e-4 * e0);
    EXPECT_TRUE(page.contains("<font color=#00C000>" + direction[0].rows[1][1] + "</font>"));

    EXPECT_EQ(tablesUnder(tables, "Estimated NPMA (Norris Principal Material Axes)").size(), 2u);
    // Once with the principal axes, once with the Norris axes.
    const std::vector<PageTable> energyAxes =
        tablesUnder(tables, "Estimated Principal Material Axes (PMA) for Energy Equivalence");
    ASSERT_EQ(energyAxes.size(), 2u);
    // The heading is the same for both tables, so the order decides: the second one holds the
    // Norris axes.
    EXPECT_EQ(energyAxes[1].rows[0][0],
              QString::number(map.getDoubleVector("Energy:Norris:PrincipalMaterialAxes")[0], 'g', 6));

    ASSERT_TRUE(map.writeFile(folder() + "/voxel.map", true, false));
    SettingsMap reread;
    ASSERT_TRUE(reread.readFile(folder() + "/voxel.map"));
    EXPECT_EQ(writer.writeEffectiveStiffnessReport(reread, all, "Strain", true, true, true, true, 5.0, false), page);
}

TEST(EquivalenceReportTest, FullPageWithoutSectionsAndMeanColouring)
{
    Structure structure;
    const WriteTensivarResults writer;
    // E 100 and 104, nu 0.25: every direction has the moduli 100 and 104.
    const ElaTensor s0 = isotropic(40.0, 40.0);
    ElaTensor s1 = s0;
    // Scaling by 1.04 puts the two moduli 2 on either side of their mean 102, a spread of about
    // 1.96 %, which is enough to turn the colour from green to amber.
    s1 *= 1.04;
    SettingsMap map;
    writer.storeEquivalenceTensors(map, {s0, s1, ElaTensor::inverse(s0), ElaTensor::inverse(s1)}, all, "Strain",
                                   folder());
    // For isotropic tensors with the options off, what remains is the two summary tables and three
    // tables per principle.
    EXPECT_EQ(headings(readPage(writer.writeEffectiveStiffnessReport(map, all, "Strain", false, false, false, false,
                                                                     5.0, false))),
              QStringList({"Isotropic Approximation", "Approximation Errors",
                           "Stiffness Formulation for Strain Equivalence [GPa]",
                           "Compliance Formulation for Strain Equivalence [GPa]-1",
                           "Isotropic Approximation for Strain Equivalence [GPa]",
                           "Stiffness Formulation for Energy Equivalence [GPa]",
                           "Compliance Formulation for Energy Equivalence [GPa]-1",
                           "Isotropic Approximation for Energy Equivalence [GPa]"}));
    const QString page =
        writer.writeEffectiveStiffnessReport(map, all, "Strain", false, false, false, true, 90.0, false);
    EXPECT_TRUE(page.contains("<td><font color=#DBA901>102.0000</font></td>"));
    // An isotropic tensor is its own isotropic fit, so the error is exactly zero at the printed
    // precision.
    EXPECT_TRUE(page.contains("<td><font color=#00C000>0.0000 %</font></td>"));
}

TEST(EquivalenceReportTest, ErrorsOfMissingTensorsAreFullNotANumberOrInfinite)
{
    const WriteTensivarResults writer;
    // The map is filled by hand instead of by the store, since the store would write a tensor
    // together with its approximations.
    const QString example = writer.tensorText(ElaTensor::exampleTensor(), "strain", all);
    SettingsMap map;
    // Strain: a tensor without its approximations; energy: an approximation
    // without its tensor, and neither for the orthotropic fit.
    map.put("Strain:OriginalSystem:Anisotropic:Stiffness", example, "GPa");
    map.put("Energy:OriginalSystem:Cubic:Stiffness", example, "GPa");
    const QString page =
        writer.writeEffectiveStiffnessReport(map, all, "Strain", false, false, true, false, 5.0, false);
    const std::vector<PageTable> errors = tablesUnder(readPage(page), "Approximation Errors");
    ASSERT_EQ(errors.size(), 2u);
    ASSERT_EQ(errors[1].rows.size(), 3u);
    // The cells match 100 |A - B| / |A| with a missing tensor counted as zero: a missing fit gives
    // |A| / |A|, or 100 %, a missing tensor gives |B| / 0, or inf, and both missing give 0 / 0, or
    // nan.
    EXPECT_EQ(errors[1].rows[1], QStringList({"Orthotropic Error", "100.0000 %", "nan %"}));
    EXPECT_EQ(errors[1].rows[2], QStringList({"Cubic Error", "100.0000 %", "inf %"}));
    // The colours are part of the contract: inf is marked red like a full error, whereas nan stays
    // green.
    for (const char* cell : {"<font color=#FF0000>100.0000 %</font>", "<font color=#00C000>nan %</font>",
                             "<font color=#FF0000>inf %</font>"})
        EXPECT_TRUE(page.contains(cell)) << cell;
}

TEST(EquivalenceReportTest, ReducedPageShowsUnknownByTheKnownEntryRule)
{
    const WriteTensivarResults writer;
    const std::vector<ElaTensor> t = voxelTensors();
    // Two normal cases and one shear case: strain equivalence then knows three columns, 18
    // entries, and energy equivalence the 3 x 3 entries where these rows and columns cross.
    const LoadCaseFlags flags{true, true, false, false, true, false};
    SettingsMap map;
    writer.storeEquivalenceTensors(map, t, flags, "Strain", folder());
    const QString page = writer.writeEffectiveStiffnessReport(map, flags, "Strain", true, true, true, true, 5.0, false);
    // Asked after the page is built, so a lookup of something the partial store left out must not
    // leave an error in the map.
    EXPECT_FALSE(map.hasError()) << map.errorText().toStdString();
    // Sampling was requested, but a modulus in an arbitrary direction needs the complete tensor,
    // so the section is dropped.
    EXPECT_FALSE(page.contains("Direction"));
    const std::vector<PageTable> tables = readPage(page);
    ASSERT_EQ(tables.size(), 3u);
    EXPECT_EQ(tables[0].rows[1][2], QStringLiteral("-"));  // energy needs all normal load cases
    EXPECT_EQ(tables[0].rows[1][3], QStringLiteral("-"));
    const PageTable& strain = tables[1];
    const PageTable& energy = tables[2];
    EXPECT_EQ(strain.heading, QStringLiteral("Stiffness Formulation for Strain Equivalence [GPa]"));
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            const bool strainKnown = flags[std::size_t(j)];
            const bool energyKnown = flags[std::size_t(i)] && flags[std::size_t(j)];
            // Both directions are tested by comparing truth values: a known entry shown as
            // "unknown" fails just like an unknown one shown as a number.
            EXPECT_EQ(strain.rows[std::size_t(i)][j] == "unknown", !strainKnown) << i << "," << j;
            EXPECT_EQ(energy.rows[std::size_t(i)][j] == "unknown", !energyKnown) << i << "," << j;
            if (energyKnown) {
                EXPECT_NEAR(cellValue(energy.rows[std::size_t(i)][j]), t[1][i][j], 5e-5 * std::fabs(t[1][i][j]));
            }
        }

    SettingsMap reread;
    ASSERT_TRUE(map.writeFile(folder() + "/reduced.map", true, false));
    ASSERT_TRUE(reread.readFile(folder() + "/reduced.map"));
    EXPECT_EQ(writer.writeEffectiveStiffnessReport(reread, flags, "Strain", true, true, true, true, 5.0, false), page);
}

TEST(EquivalenceReportTest, ReducedPageVariantsByLoadCasesAndLoadType)
{
    const WriteTensivarResults writer;
    const std::vector<ElaTensor> t = voxelTensors();
    {
        // Shear cases alone determine G, so the parameter table shrinks to its header and one row.
        // G is the mean of the applied shear entries, and the last column gives the mean of both
        // principles with half their difference.
        const LoadCaseFlags shear{false, false, false, false, true, true};
        SettingsMap map;
        writer.storeEquivalenceTensors(map, t, shear, "Strain", folder());
        const std::vector<PageTable> tables =
            readPage(writer.writeEffectiveStiffnessReport(map, shear, "Strain", false, false, true, false, 5.0, false));
        ASSERT_EQ(tables.size(), 3u);
        ASSERT_EQ(tables[0].rows.size(), 2u);
        const double gs = (t[0][4][4] + t[0][5][5]) / 2, ge = (t[1][4][4] + t[1][5][5]) / 2;
        EXPECT_EQ(tables[0].rows[1][0], QStringLiteral("Shear Modulus G [GPa]"));
        EXPECT_EQ(tables[0].rows[1][1], QString::number(gs, 'f', 4));
        EXPECT_EQ(tables[0].rows[1][3], QString::number((gs + ge) / 2, 'f', 4) + " +- " +
                                            QString::number(std::fabs(ge - gs) / 2, 'f', 4));
    }
    {
        const LoadCaseFlags oneNormal{true, false, false, true, false, false};
        SettingsMap map;
        writer.storeEquivalenceTensors(map, t, oneNormal, "Stress", folder());
        const QString page =
            writer.writeEffectiveStiffnessReport(map, oneNormal, "Stress", false, false, true, false, 5.0, false);
        // With one normal case the energy principle has no normal constants, and its shear modulus
        // appears as a line of text outside the tables, at six significant digits.
        EXPECT_TRUE(page.contains("<b>Shear Modulus G [GPa]</b> for Energy Equivalence: " +
                                  QString::number(1.0 / t[3][3][3], 'g', 6) + "<br>"))
            << page.toStdString();
        const std::vector<PageTable> tables = readPage(page);
        ASSERT_EQ(tables.size(), 3u);
        // The reduced page sets the exponent inside the bracket, unlike the full page, so the
        // heading must be looked up in this form.
        EXPECT_EQ(tables[1].heading, QStringLiteral("Compliance Formulation for Strain Equivalence [GPa-1]"));
        EXPECT_NEAR(cellValue(tables[1].rows[0][0]), t[2][0][0], 5e-5 * t[2][0][0]);
    }
    {
        // Without the original-system option only the tensors remain.
        const LoadCaseFlags five{true, true, true, true, true, false};
        SettingsMap map;
        writer.storeEquivalenceTensors(map, t, five, "Strain", folder());
        // The other options are on but change nothing here, because they need all six load cases;
        // the parameter table goes with the original system option.
        EXPECT_EQ(readPage(writer.writeEffectiveStiffnessReport(map, five, "Strain", true, true, false, true, 5.0,
                                                                false))
                      .size(),
                  2u);
    }
}

TEST(EquivalenceReportTest, ThermalSectionComesFirst)
{
    const WriteTensivarResults writer;
    SettingsMap map;
    map.put("ThermalStress", std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9}, "GPa/K");
    map.put("ThermalExpansion", std::vector<double>{1e-6, 2e-6, 3e-6, 4e-6, 5e-6, 6e-6}, "1/K");
    // Value initialisation sets all six flags to false, so the rest of the page is the reduced one
    // with its two tensor tables.
    const LoadCaseFlags none{};
    const QString six =
        writer.writeEffectiveStiffnessReport(map, none, "Strain", false, false, false, false, 5.0, true);
    EXPECT_TRUE(six.startsWith("<h3> ----------------- Thermal Expansion ----------------- </h3>\n"));
    const std::vector<PageTable> tables = readPage(six);
    ASSERT_EQ(tables.size(), 3u);
    // Nine values fill a 3 x 3 table row by row, so the third row is 7, 8, 9. Its diagonal cell
    // [1][1] is bold.
    EXPECT_EQ(tables[0].rows[2], QStringList({"7", "8", "9"}));
    EXPECT_TRUE(tables[0].bold[1][1]);

    // Putting the key again replaces the six values. Nine of them make a tensor table of their
    // own, which raises the count from three to four; it follows the stress table and shows
    // multiples of 1e-6, so 9.5e-6 reads 9.5.
    map.put("ThermalExpansion", std::vector<double>{1e-6, 2e-6, 3e-6, 4e-6, 5e-6, 6e-6, 7e-6, 8e-6, 9.5e-6}, "1/K");
    const std::vector<PageTable> nine =
        readPage(writer.writeEffectiveStiffnessReport(map, none, "Strain", false, false, false, false, 5.0, true));
    ASSERT_EQ(nine.size(), 4u);
    EXPECT_EQ(nine[1].heading, QStringLiteral("Thermal Expansion Tensor 10-6 K-1"));
    EXPECT_EQ(nine[1].rows[2][2], QStringLiteral("9.5"));
}

}  // namespace
}  // namespace tessaro
