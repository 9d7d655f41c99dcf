/*
 * Pins down the conventions of the report's tables: which tensor entries count as known, which
 * cells are bold, how many digits appear, and how mean values, headings and table order come out.
 * Each test calls the writer directly with small made-up inputs and needs no structure or stored
 * results. The pages go through readPage, which gives each table the last h3 heading before it,
 * while exact markup is compared only where headings, legend or colours matter.
 */
#include "modules/elasticity/reports/WriteTensivarResults.h"

#include "modules/elasticity/reports/tests/ReportTestSupport.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using namespace tessaro::testing;

// With all load cases present, only the principle can still make an entry unknown.
const LoadCaseFlags all{true, true, true, true, true, true};

// Entry (i, j) = 10 i + j + 0.123456789, so every cell tells its place.
ElaTensor numberedTensor()
{
    ElaTensor t;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            t[i][j] = 10 * i + j + 0.123456789;
    return t;
}

TEST(ReportConventionsTest, KnownEntriesFollowThePrinciple)
{
    const WriteTensivarResults writer;
    const ElaTensor t = numberedTensor();
    // A strain load case fills one whole column, so one flag gives 6 entries. An energy entry
    // needs the load cases of both its row and its column, so two flags give 2 * 2 = 4. "Strain"
    // with a capital matches neither principle and gives 0 in spite of all flags.
    const struct
    {
        const char* principle;
        LoadCaseFlags flags;
        int knownCount;
    } cases[] = {{"strain", {true, false, false, false, false, false}, 6},
                 {"energy", {true, true, false, false, false, false}, 4},
                 {"Strain", all, 0},
                 {"energy", all, 36}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.principle);
        const QString principle = QLatin1String(c.principle);
        const std::vector<PageTable> tables = readPage(writer.tensorTable(t, principle, c.flags));
        ASSERT_EQ(tables.size(), 1u);
        const QStringList texts = writer.tensorText(t, principle, c.flags).split(',');
        ASSERT_EQ(texts.size(), 36);
        // Counted apart from the rule in the loop, so that a slip in isKnown shows up against the
        // fixed numbers of the cases.
        int known = 0;
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j) {
                const bool isKnown = QLatin1String(c.principle) == QLatin1String("strain")
                                         ? c.flags[std::size_t(j)]
                                         : QLatin1String(c.principle) == QLatin1String("energy") &&
                                               c.flags[std::size_t(i)] && c.flags[std::size_t(j)];
                const QString cell = tables[0].rows[std::size_t(i)][j];
                // The text lists the entries row by row. The table has 5 digits and the text 6:
                // entry (1, 2) is 12.123 in the one and 12.1235 in the other.
                const QString text = texts[6 * i + j];
                if (isKnown) {
                    ++known;
                    EXPECT_EQ(cell, QString::number(t[i][j], 'g', 5));
                    EXPECT_EQ(text, QString::number(t[i][j], 'g', 6));
                } else {
                    EXPECT_EQ(cell, QStringLiteral("unknown"));
                    EXPECT_EQ(text, QStringLiteral("nan"));
                }
                // The diagonal and the normal block are bold.
                EXPECT_EQ(tables[0].bold[std::size_t(i)][std::size_t(j)], i == j || (i < 3 && j < 3));
            }
        EXPECT_EQ(known, c.knownCount);
    }
    // 36 entries need 35 commas, so there is no separator at the end.
    EXPECT_EQ(writer.tensorText(t, QStringLiteral("strain"), all).count(','), 35);
    EXPECT_EQ(writer.tensorText(t, QStringLiteral("strain"), all).split(',').front(), QStringLiteral("0.123457"));
}

TEST(ReportConventionsTest, AxesTableBoldsEachColumnsLargestMagnitude)
{
    const WriteTensivarResults writer;
    // The middle column's largest magnitude is negative. Comparing signed values would put the
    // bold cell elsewhere.
    const std::vector<PageTable> tables =
        readPage(writer.axesTable({0.9, 0.1, -0.2, 0.3, -0.95, 0.1, 0.0, 0.2, 0.97}));
    ASSERT_EQ(tables.size(), 1u);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(tables[0].bold[std::size_t(r)][std::size_t(c)], r == c);
    EXPECT_EQ(tables[0].rows[1][1], QStringLiteral("-0.95"));
    // A short list shows zeros, never what lies behind it.
    const std::vector<PageTable> shortList = readPage(writer.axesTable({1.0}));
    EXPECT_EQ(shortList[0].rows[2][2], QStringLiteral("0"));
}

TEST(ReportConventionsTest, EngineeringParametersWithMeanColumnColourTheSpread)
{
    const WriteTensivarResults writer;
    // The first three switches ask for the mean column, the isotropic table and the cubic table.
    // Each equivalence has its own vector of values, and the second cubic vector is one value
    // short.
    const QString html = writer.writeEngineeringParameters(
        {"Strain Equivalence", "Energy Equivalence"}, QString(), true, true, true, false, false, {true, true},
        {{10, 0.25, 4, 4, 8}, {12, 0.25, 4, 4, 8}}, {{1, 2, 3}, {1, 2}}, {}, {}, false, false, {});
    EXPECT_TRUE(html.startsWith("<h3> ----------------- Engineering Parameters  ----------------- </h3>" +
                                WriteTensivarResults::errorLegend()));
    EXPECT_TRUE(html.endsWith("</table>\n<br>"));
    const std::vector<PageTable> tables = readPage(html);
    ASSERT_EQ(tables.size(), 2u);
    const PageTable& iso = tables[0];
    ASSERT_EQ(iso.rows.size(), 6u);
    EXPECT_EQ(iso.rows[0], QStringList({"", "Strain Equivalence", "Energy Equivalence", "Mean Value"}));
    // The mean of 10 and 12 is 11, and both lie 1 away from it. That spread gets the yellow tone
    // below, while two equal values of 0.25 have spread 0 and get the green one.
    EXPECT_EQ(iso.rows[1], QStringList({"Young's Modulus E [GPa]", "10.0000", "12.0000", "11.0000 +- 1.0000"}));
    EXPECT_EQ(iso.rows[2][3], QStringLiteral("0.2500 +- 0.0000"));
    EXPECT_TRUE(html.contains("<font color=#DBA901>11.0000 +- 1.0000</font>"));
    EXPECT_TRUE(html.contains("<font color=#00C000>0.2500 +- 0.0000</font>"));
    // The short cubic vector reads 0 where it ends.
    EXPECT_EQ(tables[1].rows[3], QStringList({"Shear Modulus G [GPa]", "3.0000", "0.0000", "1.5000 +- 1.5000"}));
}

TEST(ReportConventionsTest, EngineeringParametersWithoutValuesOrClasses)
{
    const WriteTensivarResults writer;
    // A missing column shows "-" everywhere and so does the mean; no legend without mean.
    const std::vector<PageTable> tables = readPage(writer.writeEngineeringParameters(
        {"A", "B"}, QStringLiteral("x "), true, false, true, false, false, {true, false}, {}, {{1, 2, 3}, {}}, {},
        {}, false, false, {}));
    ASSERT_EQ(tables.size(), 1u);
    // The second equivalence is flagged as absent, so its cells show a dash. In the test above a
    // present one with too few values shows 0.0000 instead, which does enter the mean.
    EXPECT_EQ(tables[0].rows[1], QStringList({"Young's Modulus E [GPa]", "1.0000", "-", "-"}));

    // The inserted text brings its own trailing space, and the fixed heading adds another, hence
    // the two spaces before the dashes.
    const QString bare = writer.writeEngineeringParameters({"A"}, QStringLiteral("in the Norris Approximation "), false,
                                                           false, false, false, false, {true}, {}, {}, {}, {}, false,
                                                           false, {});
    EXPECT_EQ(bare, QStringLiteral("<h3> ----------------- Engineering Parameters in the Norris Approximation "
                                   " ----------------- </h3><br>"));
    const std::vector<PageTable> noMean = readPage(writer.writeEngineeringParameters(
        {"A", "B"}, QString(), false, false, true, false, false, {true, true}, {}, {{1, 2, 3}, {4, 5, 6}}, {}, {},
        true, false, {{1, 0, 0, 0, 1, 0, 0, 0, 1}}));
    ASSERT_EQ(noMean.size(), 3u);  // the axes of strain and energy equivalence, then the cubic table
    // The axes headings use fixed names for the two equivalences, not the column titles "A" and
    // "B" passed in.
    EXPECT_EQ(noMean[0].heading, QStringLiteral("Estimated Principal Material Axes (PMA) for Strain Equivalence"));
    EXPECT_EQ(noMean[1].rows[0][0], QStringLiteral("0"));  // no second basis given: zeros
    // The label and two columns, as no mean was requested.
    EXPECT_EQ(noMean[2].rows[0].size(), 3);
}

TEST(ReportConventionsTest, ApproximationSectionsListTheirTablesInOrder)
{
    const WriteTensivarResults writer;
    const ElaTensor t = numberedTensor();
    // Both tensors are equal, so the two blocks of a section can be told apart only by their axes.
    // The second basis swaps the first two directions for that reason.
    const std::array<ElaTensor, 2> two{t, t};
    const std::array<AxesMatrix, 2> axes{AxesMatrix{1, 0, 0, 0, 1, 0, 0, 0, 1}, AxesMatrix{0, 1, 0, 1, 0, 0, 0, 0, 1}};
    const auto headings = [](const std::vector<PageTable>& tables) {
        QStringList list;
        for (const PageTable& p : tables)
            list << p.heading;
        return list;
    };
    // Without axes each equivalence lists two tables, with axes five, and the block for the first
    // equivalence is complete before the second begins.
    EXPECT_EQ(headings(readPage(writer.writeEquivalenceApproximations(false, axes, two, two, two, two))),
              QStringList({"Orthotropic Approximation [GPa]", "Cubic Approximation [GPa]",
                           "Orthotropic Approximation [GPa]", "Cubic Approximation [GPa]"}));
    const QStringList pma{"Estimated Principal Material Axes (PMA)",
                          "Anisotropic Elasticity Tensor [GPa] in PMA Coordinates",
                          "Orthotropic Approximation [GPa] in PMA Coordinates",
                          "Transverse Isotropic Approximation [GPa] in PMA Coordinates",
                          "Cubic Approximation [GPa] in PMA Coordinates"};
    EXPECT_EQ(headings(readPage(writer.writeEquivalenceApproximations(true, axes, two, two, two, two))), pma + pma);
    const std::vector<PageTable> norris = readPage(writer.writeNorrisApproximation(axes, two, two));
    ASSERT_EQ(norris.size(), 6u);
    EXPECT_EQ(norris[3].heading, QStringLiteral("Estimated NPMA (Norris Principal Material Axes)"));
    // Three tables per basis put the second basis at index 3. Its first row is 0, 1, 0, so a 1
    // here rules out the identity of the first basis.
    EXPECT_EQ(norris[3].rows[0][1], QStringLiteral("1"));
    // Every entry is shown, whatever load cases a run had.
    EXPECT_EQ(norris[5].rows[5][5], QString::number(t[5][5], 'g', 5));
}

}  // namespace
}  // namespace tessaro
