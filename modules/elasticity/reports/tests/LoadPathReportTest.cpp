/*
 * Checks how averaged load results travel from plain vectors into a SettingsMap and from there
 * into an HTML report with plot settings. The fixture builds a small voxel structure with user
 * laws, and its store() gives the writer values that change with the step, so an expected text can
 * be traced back to one step. The report call reads that map, returns the page and fills a second
 * map with the chosen parameters and, for a time series, a curve. readPage turns the page into
 * tables, so the tests compare cells and not markup. The result map has to be filled before the
 * report is requested.
 */
#include "modules/elasticity/reports/WriteTensivarResults.h"

#include "core/settings/SettingsMap.h"
#include "modules/elasticity/reports/tests/ReportTestSupport.h"
#include "modules/elasticity/reports/tests/TestStructureHost.h"
#include "structure/materials/MechanicalPropertiesTable.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using namespace tessaro::testing;

// Material 1 fills half the grid and has a user law with the inner variable
// Var1; material 3 has such a law but no voxel; material 2 a user law without
// inner variables and voxels.
struct LoadPathFixture : ::testing::Test
{
    // Materials 1 and 3 get the same law and both get a value in each step. Only the voxels tell
    // them apart, so the structure must be complete before store() runs.
    LoadPathFixture()
    {
        host.vg = std::make_unique<VG>();
        host.vg->resize(4, 2, 2);
        // Only the layer z = 0 is written: x = 0 and 1 give four voxels of material 1, x = 2 and 3
        // give four of material 2.
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 2; ++y)
                host.vg->set(x, y, 0, x < 2 ? 1 : 2);
        // Has to follow the set() calls, because statistics gathered earlier could not include
        // these voxels.
        host.vg->gatherStatistics();
        MaterialLaw umat;
        umat.setType(MaterialLawType::UMAT);
        MaterialLaw withVariables = umat;
        // The names go into a copy, so umat itself stays without inner variables for material 2.
        withVariables.setInternalNames({"Var1"});
        // Every entry starts with one default law, the current one.
        properties[1].setCurrent(withVariables);
        properties[3].setCurrent(withVariables);
        properties[2].setCurrent(umat);
    }

    // Step s: strain (s + 1) * (0.0123, 0.002, ...), von Mises 0.1234567.
    void store(SettingsMap& map, const QString& mode, const QString& deformation, int steps)
    {
        std::vector<double> times;
        std::vector<std::vector<double>> strains, gradients, stresses, firstPK, cauchy;
        std::vector<double> temperatures;
        std::vector<std::vector<std::vector<double>>> inner;
        for (int s = 0; s < steps; ++s) {
            // Starting at 1 keeps step 0 from being all zeros. Entries multiplied by k differ
            // between steps, the others stay constant.
            const double k = s + 1;
            times.push_back(10.0 * s);
            // Six components, then the von Mises value at index 6 and the hydrostatic one at index
            // 7. A "Large" run reports the same vector as Green Lagrange strain.
            strains.push_back({0.0123 * k, 0.002 * k, 0.003 * k, 0.004, 0.005, 0.006, 0.1234567, 0.008});
            gradients.push_back({0.01 * k, 2, 3, 4, 0.05 * k, 6, 7, 8, 0.09 * k});
            // Same layout as the strains. "Small" runs report it as the stress, "Large" runs as
            // the second Piola-Kirchhoff stress, which is why the SecondPK curve reads 0.75 from
            // index 2.
            stresses.push_back({0.25 * k, 0.5, 0.75, 1, 1.25, 1.5, 1.75, 2});
            // With k = 1 the entries count from 1 to 9, so a transposed tensor is easy to spot:
            // the nominal stress of step 0 must read 1,4,7,2,5,8,3,6,9.
            firstPK.push_back({1 * k, 2, 3, 4, 5 * k, 6, 7, 8, 9 * k});
            cauchy.push_back({0.3 * k, 0.6, 0.9, 1, 1, 1, 2, 3});
            temperatures.push_back(1.5 * s);
            // Indexed by material number. Materials without inner variables keep an empty vector.
            std::vector<std::vector<double>> perMaterial(16);
            perMaterial[1] = {0.5 * k};
            // A value for the material without voxels. It must not turn up as a key or a column,
            // so a 9 in the output would give the mistake away.
            perMaterial[3] = {9.0};
            inner.push_back(perMaterial);
        }
        // The file names are only bases. One step gives "MyResult.zur", while Step2 of a series
        // gives "MyResult_1.zur".
        writer.storeAverageStrainStress(map, mode, deformation, times, "deformedGeometry.tst", "MyResult", strains,
                                        gradients, stresses, firstPK, cauchy, temperatures, properties, inner,
                                        "1,0,0,0,1,0,0,0,1");
    }

    // Members are built in this order and destroyed in reverse, so the host exists for the whole
    // life of the writer.
    TestStructureHost host;
    MechanicalPropertiesTable properties;
    WriteTensivarResults writer;
};

// The units come first here because each caller sets them, but the aggregate wants the stress
// entry before the strain entry in both pairs. All are plain strings, so a swapped pair would
// still compile.
AverageReportOptions options(const char* strainUnit, const char* stressUnit, const char* x = "StrainXDir",
                             const char* y = "StressXDir", const char* stress = "Nominal", const char* strain = "")
{
    return {stress, strain, stressUnit, strainUnit, x, y};
}

TEST_F(LoadPathFixture, SingleStateStoreHoldsTheAveragesFilesAndUserLawVariables)
{
    SettingsMap map;
    store(map, "OneStep", "Small", 1);
    // Comparing whole lists fixes the order of the keys as well, and shows that neither material 2
    // nor material 3 adds an entry.
    EXPECT_EQ(map.keys(false),
              QStringList({"LoadCoordinateSystem", "TemperatureChange", "Strain:Average", "Strain:AverageVonMises",
                           "Strain:AverageHydrostatic", "Stress:Average", "Stress:AverageVonMises",
                           "Stress:AverageHydrostatic", "DeformedGeometry", "TensivarSolution", "RuduraZuveraduDef",
                           "Material01:Var1"}));
    EXPECT_EQ(map.getString("Strain:Average"), QStringLiteral("0.0123,0.002,0.003,0.004,0.005,0.006"));
    EXPECT_EQ(map.getString("Strain:AverageVonMises"), QStringLiteral("0.1234567"));
    EXPECT_EQ(map.getString("Stress:AverageHydrostatic"), QStringLiteral("2"));
    EXPECT_EQ(map.getUnit("Stress:Average"), QStringLiteral("GPa"));
    EXPECT_EQ(map.getString("TensivarSolution"), QStringLiteral("MyResult.zur"));
    EXPECT_EQ(map.getString("RuduraZuveraduDef"), QStringLiteral("MyResult_deformed.zur"));
    EXPECT_EQ(map.getString("Material01:Var1"), QStringLiteral("0.5"));
}

TEST_F(LoadPathFixture, TimeSeriesStoreHasStepBlocksAndLargeDeformationQuantities)
{
    SettingsMap map;
    store(map, "TimeSeries", "Large", 3);
    EXPECT_EQ(map.childNames(false), QStringList({"LoadCoordinateSystem", "Step0", "Step1", "Step2"}));
    // Step 0 has no deformed geometry, so the file number lags one behind the step: Step1 names
    // file 0 and Step2 names file 1.
    EXPECT_FALSE(map.contains("Step0:DeformedGeometry"));
    EXPECT_EQ(map.getString("Step1:DeformedGeometry"), QStringLiteral("deformedGeometry_0.tst"));
    EXPECT_EQ(map.getString("Step2:TensivarSolution"), QStringLiteral("MyResult_1.zur"));
    EXPECT_EQ(map.getString("Step2:RuduraZuveraduDef"), QStringLiteral("MyResult_1_deformed.zur"));
    EXPECT_EQ(map.getString("Step0:Stress:Nominal"), QStringLiteral("1,4,7,2,5,8,3,6,9"));
    EXPECT_EQ(map.getString("Step1:Time"), QStringLiteral("10"));
    EXPECT_TRUE(map.contains("Step1:Strain:AverageGreenLagrange"));
    // Index 7 of the Cauchy vector, which does not depend on k.
    EXPECT_DOUBLE_EQ(map.getDouble("Step0:Stress:AverageHydrostaticCauchy"), 3.0);
    EXPECT_EQ(map.getString("Step1:Stress:AverageCauchy"), QStringLiteral("0.6,0.6,0.9,1,1,1"));
}

TEST_F(LoadPathFixture, SingleStateReportConvertsUnitsAndShowsTwoTables)
{
    SettingsMap map, post;
    // Filled by hand with just a few quantities. The hydrostatic values and the von Mises stress
    // are left out on purpose of the check at the end that the map reports no error.
    map.put("LoadCoordinateSystem", "1,0,0,0,1,0,0,0,1", "");
    map.put("TemperatureChange", "0", "K");
    map.put("Strain:Average", std::vector<double>{0.0123, 0, 0, 0, 0, 0}, "1");
    map.put("Strain:AverageVonMises", "0.1234567", "1");
    map.put("Stress:Average", std::vector<double>{0.25, 0, 0, 0, 0, 0.1234567}, "GPa");
    // Units are matched by exact spelling. "KPa" turns 0.25 GPa into 250000, shown as 2.5e+05 at 5
    // digits, whereas "kPa" is not recognised and falls back to GPa with 0.25 unchanged.
    const struct
    {
        const char* strainUnit;
        const char* stressUnit;
        const char* strainHeader;
        const char* strainCell;
        const char* stressHeader;
        const char* stressCell;
    } cases[] = {{"Percentage", "MPa", "XX [%]", "1.23", "XX [MPa]", "250"},
                 {"Fraction", "kPa", "XX [1]", "0.0123", "XX [GPa]", "0.25"},
                 {"Percentage", "KPa", "XX [%]", "1.23", "XX [KPa]", "2.5e+05"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stressUnit);
        const QString html = writer.writeAverageStrainStressReport(map, post, "OneStep", "Small", 0.0,
                                                                   options(c.strainUnit, c.stressUnit));
        EXPECT_TRUE(html.contains("The coordinate system of the experiment is aligned with the coordinate axis in "
                                  "Tessaro.\n"));
        const std::vector<PageTable> tables = readPage(html);
        // ASSERT and not EXPECT, since the indexing below would run past the end of a shorter
        // vector.
        ASSERT_EQ(tables.size(), 2u);
        for (const PageTable& t : tables) {
            ASSERT_EQ(t.rows.size(), 2u);
            // Temperature change, six components, von Mises and hydrostatic value make nine
            // columns. The time column exists only for a time series.
            EXPECT_EQ(t.rows[0].size(), 9);
        }
        EXPECT_EQ(tables[0].rows[0][0], QStringLiteral("Temp. Change [\u00B0C]"));
        EXPECT_EQ(tables[0].rows[0][1], QLatin1String(c.strainHeader));
        EXPECT_EQ(tables[0].rows[1][1], QLatin1String(c.strainCell));
        EXPECT_EQ(tables[1].rows[0][1], QLatin1String(c.stressHeader));
        EXPECT_EQ(tables[1].rows[1][1], QLatin1String(c.stressCell));
        EXPECT_FALSE(post.contains("Plots"));
        // The QByteArray makes this a comparison of text. Two const char* would be compared by
        // address.
        EXPECT_EQ(post.getString("Parameters:StressUnit"),
                  QLatin1String(QByteArray(c.stressUnit) == "kPa" ? "GPa" : c.stressUnit));
    }
    // 6 digits for the von Mises value, 5 for a component.
    const std::vector<PageTable> fraction =
        readPage(writer.writeAverageStrainStressReport(map, post, "OneStep", "Small", 0.0, options("Fraction", "GPa")));
    EXPECT_EQ(fraction[0].rows[1][7], QStringLiteral("0.123457"));
    EXPECT_EQ(fraction[1].rows[1][6], QStringLiteral("0.12346"));
    EXPECT_FALSE(map.hasError()) << map.errorText().toStdString();
}

TEST_F(LoadPathFixture, LargeTimeSeriesReportHasSixTablesInOrderAndRotatedSystem)
{
    SettingsMap map, post;
    store(map, "TimeSeries", "Large", 4);
    // Replaces the identity written by store(), so it must come after that call.
    map.put("LoadCoordinateSystem", "0.866025,-0.5,0,0.5,0.866025,0,0,0,1", "");
    const QString html =
        writer.writeAverageStrainStressReport(map, post, "TimeSeries", "Large", 30.0, options("Percentage", "GPa"));
    EXPECT_TRUE(html.contains("rotated in respect to the coordinate axis in Tessaro.<br>"));
    const std::vector<PageTable> tables = readPage(html);
    ASSERT_EQ(tables.size(), 8u);  // system, six averages, inner variables
    EXPECT_EQ(tables[0].rows[0], QStringList({"X", "Y", "Z"}));
    EXPECT_EQ(tables[0].rows[1], QStringList({"0.866025", "-0.5", "0"}));
    // Time and temperature change come first in each table. A full tensor adds nine components,
    // giving 11 columns; a symmetric one adds six plus von Mises and hydrostatic value, giving 10.
    const int columns[6] = {11, 10, 11, 10, 11, 10};
    const char* headings[6] = {
        "-------------------- Average Displacement Gradient ------------------------",
        "-------------------- Average Green Lagrange Strain ------------------------",
        "-------------------- Nominal Stress-Tensor --------------------------------",
        "-------------------- Cauchy Stress-Tensor ---------------------------------",
        "-------------------- 1st Piola-Kirchhoff Stress-Tensor --------------------",
        "-------------------- 2nd Piola-Kirchhoff Stress-Tensor --------------------"};
    for (int t = 0; t < 6; ++t) {
        const PageTable& table = tables[std::size_t(t + 1)];
        EXPECT_EQ(table.heading, QLatin1String(headings[t]));
        ASSERT_EQ(table.rows.size(), 5u);
        EXPECT_EQ(table.rows[0].size(), columns[t]);
        EXPECT_EQ(table.rows[0][0], QStringLiteral("Time [s]"));
    }
    // Nominal stress of step 1 (first Piola-Kirchhoff 2, 2, 3, 4, 10, ... transposed): XX, YY, ZZ, YZ = 2, 10, 18, 8.
    EXPECT_EQ(tables[3].rows[2].mid(2, 4), QStringList({"2", "10", "18", "8"}));
    EXPECT_EQ(tables[7].rows[0], QStringList({"Time [s]", "Temp. Change [\u00B0C]", "Material01 Var1"}));
    // Row 0 is the header, so row 4 is step 3 with k = 4, and 0.5 * 4 = 2.
    EXPECT_EQ(tables[7].rows[4][2], QStringLiteral("2"));
}

TEST_F(LoadPathFixture, InnerVariableTableOfTwoStepsIsThreeByThreeWithBoldDiagonal)
{
    SettingsMap map, post;
    store(map, "TimeSeries", "Small", 2);
    const std::vector<PageTable> tables = readPage(
        writer.writeAverageStrainStressReport(map, post, "TimeSeries", "Small", 0.0, options("Fraction", "GPa")));
    ASSERT_EQ(tables.size(), 3u);
    const PageTable& inner = tables[2];
    ASSERT_EQ(inner.rows.size(), 3u);
    EXPECT_EQ(inner.rows[0].size(), 3);
    // Step 1: time 10 * 1, temperature 1.5 * 1 and Var1 0.5 * 2.
    EXPECT_EQ(inner.rows[2], QStringList({"10", "1.5", "1"}));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(inner.bold[std::size_t(r)][std::size_t(c)], r == c);
    // A time series without steps gives header rows only.
    SettingsMap empty;
    // post still holds the curve of the two-step report, so the NONE below also proves that old
    // values are replaced.
    const std::vector<PageTable> none = readPage(
        writer.writeAverageStrainStressReport(empty, post, "TimeSeries", "Small", 0.0, options("Fraction", "GPa")));
    // Strain and stress only: without steps there is no table of inner variables.
    ASSERT_EQ(none.size(), 2u);
    EXPECT_EQ(none[0].rows.size(), 1u);
    EXPECT_EQ(post.getString("Plots:Plot1:Graph1:XValues"), QStringLiteral("NONE"));
}

TEST_F(LoadPathFixture, CurveFollowsAxesDefinitionsAndUnits)
{
    SettingsMap small, large;
    store(small, "TimeSeries", "Small", 3);
    store(large, "TimeSeries", "Large", 3);
    // The second case asks for Cauchy in a "Small" run and still gets 0.25 * k, as the definition
    // matters only for "Large". The last two use names that match nothing: an unknown Y axis
    // becomes Stress Z and an unknown X axis Strain Z, so Material07_Var1 plots 0.003 * k.
    const struct
    {
        SettingsMap* map;
        const char* deformation;
        AverageReportOptions options;
        const char* xValues;
        const char* xLabel;
        const char* xUnit;
        const char* yValues;
        const char* yLabel;
        const char* yUnit;
    } cases[] = {
        {&small, "Small", options("Percentage", "MPa"), "1.23,2.46,3.69", "Strain X-Dir.", "%", "250,500,750",
         "Stress X-Dir.", "MPa"},
        {&small, "Small", options("Fraction", "GPa", "Time", "StressXDir", "Cauchy"), "0,10,20", "Time", "s",
         "0.25,0.5,0.75", "Stress X-Dir.", "GPa"},
        {&large, "Large", options("Fraction", "GPa", "StrainYDir", "StressYDir", "Nominal", ""), "0.05,0.1,0.15",
         "Strain Y-Dir.", "1", "5,10,15", "Stress Y-Dir.", "GPa"},
        {&large, "Large", options("Fraction", "GPa", "StrainXDir", "StressXDir", "Cauchy", "GreenLagrange"),
         "0.0123,0.0246,0.0369", "Strain X-Dir.", "1", "0.3,0.6,0.9", "Stress X-Dir.", "GPa"},
        {&large, "Large", options("Fraction", "GPa", "Material01_Var1", "Nonsense", "SecondPK", "GreenLagrange"),
         "0.5,1,1.5", "Material01_Var1", "", "0.75,0.75,0.75", "Stress Z-Dir.", "GPa"},
        {&small, "Small", options("Fraction", "GPa", "Material07_Var1", "StressZDir"), "0.003,0.006,0.009",
         "Strain Z-Dir.", "1", "0.75,0.75,0.75", "Stress Z-Dir.", "GPa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xLabel);
        SettingsMap post;
        // A leftover entry, to show that the report clears the map before it writes.
        post.put("Stale", "1", "");
        writer.writeAverageStrainStressReport(*c.map, post, "TimeSeries", c.deformation, 0.0, c.options);
        EXPECT_FALSE(post.contains("Stale"));
        EXPECT_EQ(post.getString("Parameters:StressDefinition"), c.options.StressDefinition);
        EXPECT_EQ(post.getString("Parameters:XAxis"), c.options.XAxis);
        // The reads below are relative to this group.
        post.push("Plots:Plot1");
        EXPECT_EQ(post.getString("XAxisLabel"), QLatin1String(c.xLabel));
        EXPECT_EQ(post.getString("XAxisUnit"), QLatin1String(c.xUnit));
        EXPECT_EQ(post.getString("YAxisLabel"), QLatin1String(c.yLabel));
        EXPECT_EQ(post.getString("YAxisUnit"), QLatin1String(c.yUnit));
        EXPECT_EQ(post.getString("Graph1:XValues"), QLatin1String(c.xValues));
        EXPECT_EQ(post.getString("Graph1:YValues"), QLatin1String(c.yValues));
        EXPECT_EQ(post.getString("Graph1:DrawStyle"), QStringLiteral("LinesPoints"));
        EXPECT_EQ(post.getString("PlotTitle"), QStringLiteral("Strain-Stress Curve"));
        // Leaves both levels, Plot1 and Plots, so that the next path starts at the root again.
        post.pop(2);
        EXPECT_EQ(post.getString("Plots:NumberOfPlots"), QStringLiteral("1"));
    }
}

}  // namespace
}  // namespace tessaro
