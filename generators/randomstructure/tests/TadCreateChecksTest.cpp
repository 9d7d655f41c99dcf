/*
 * Calls the checks made around a generation and compares the exact texts they return. For those
 * that return a text, an empty one means that nothing stands in the way, and a filled one is the
 * refusal, question or warning to show. Further results come back through reference parameters,
 * and several tests preset or reuse these variables to see that the call really writes them. The
 * tests of the settings start from one valid input and change a few of its fields.
 */
#include "generators/randomstructure/TadCreateChecks.h"

#include <gtest/gtest.h>

#include <functional>

namespace tessaro {
namespace {

// Passes the checks for all three variants, so a refusal comes from what a test changes. The
// generator count matches the lengths of both lists.
TadCreateCheckInput validNemavo()
{
    TadCreateCheckInput in;
    in.variant = 2;
    in.generatorCount = 2;
    in.stoppingCriterion = "SolidVolumePercentage";
    in.overlapMode = "AllowOverlap";
    in.materialIDMode = "MaterialIDPerObjectType";
    in.materialMode = "Material";
    in.probabilities = {0.5, 0.5};
    in.specificWeights = {2.58, 2.58};
    return in;
}

TEST(TadCreateChecks, AcceptsDefaultsOfEachVariant)
{
    for (int variant : {0, 2, 4}) {
        auto in = validNemavo();
        in.variant = variant;
        // Preset to the opposite of the expected value, so the check below proves that the call
        // has set it.
        bool denser = false;
        EXPECT_TRUE(checkTadCreateSettings(in, denser).isEmpty()) << variant;
        EXPECT_TRUE(denser);
    }
}

TEST(TadCreateChecks, RefusesBadParameterSetsWithTheirMessages)
{
    struct Case {
        const char* what;
        std::function<void(TadCreateCheckInput&)> change;
        const char* message;
    };
    // The expected message has to win over other problems a change brings along: with 0 or 5
    // generators the lists still hold two entries, yet the count is reported. Chartane accepts
    // neither Density as a criterion nor RemoveOverlap, and its messages leave these names out.
    const Case cases[] = {
        {"four generators kept", [](auto& in) { in.keepStructure = true; in.generatorCount = 4;
             // Four generators are within the general range of 1 to 4 and get four probabilities
             // that add up to 1; keeping the structure is what lowers the limit to 3.
             in.probabilities = {0.25, 0.25, 0.25, 0.25}; },
         "It is not possible to use more than 3 generators when adding to current structure."},
        {"no generator", [](auto& in) { in.generatorCount = 0; }, "Number of generators must be between 1 and 4."},
        {"five generators", [](auto& in) { in.generatorCount = 5; }, "Number of generators must be between 1 and 4."},
        {"unknown criterion", [](auto& in) { in.stoppingCriterion = "FillToRim"; },
         "The stopping criterium must be 'NumberOfObjects', 'SolidVolumePercentage', 'Grammage' or 'Density'."},
        {"Chartane density", [](auto& in) { in.variant = 4; in.stoppingCriterion = "Density"; },
         "The stopping criterium must be 'NumberOfObjects', 'SolidVolumePercentage' or 'Grammage'."},
        {"unknown overlap", [](auto& in) { in.overlapMode = "Overlap"; },
         "The overlap mode must be 'AllowOverlap', 'ProhibitOverlap', 'RemoveOverlap', 'IsolationDistance', "
         "'ProhibitWithExisting' or 'ForceConnection'."},
        {"Chartane remove", [](auto& in) { in.variant = 4; in.overlapMode = "RemoveOverlap"; },
         "The overlap mode must be 'AllowOverlap', 'ProhibitOverlap', 'IsolationDistance', "
         "'ProhibitWithExisting' or 'ForceConnection'."},
        {"id mode", [](auto& in) { in.materialIDMode = "PerObject"; },
         "The 'MaterialIDMode' must be 'MaterialIDPerObjectType' or 'MaterialIDPerMaterial'."},
        {"material mode", [](auto& in) { in.materialMode = "Materials"; },
         "The 'MaterialMode' must be 'Material' or 'MaterialID'."},
        {"negative probability", [](auto& in) { in.probabilities = {1.5, -0.5}; },
         "Probabilities must be non-negative with a positive sum."},
        {"zero probabilities", [](auto& in) { in.probabilities = {0.0, 0.0}; },
         "Probabilities must be non-negative with a positive sum."},
        {"grammage kept", [](auto& in) { in.stoppingCriterion = "Grammage"; in.keepStructure = true; },
         "To 'Keep Current Structure' is not allowed if the 'StoppingCriterion' is 'Density' or 'Grammage'."},
        {"denser and lighter", [](auto& in) { in.stoppingCriterion = "Grammage"; in.matrixDensity = 1.0;
             // Against the matrix density of 1.0 one object is denser (2.0) and one lighter (0.5),
             // so adding objects would have no single direction.
             in.specificWeights = {2.0, 0.5}; },
         "If the 'StoppingCriterion' is 'Density' or 'Grammage' the density of all objects must be larger or "
         "smaller than the 'MatrixDensity'."},
        {"lighter then equal", [](auto& in) { in.stoppingCriterion = "Density"; in.matrixDensity = 1.0;
             // The first weight sets the direction to lighter and the second equals the matrix.
             // The equal case has its own message, which must come instead of the one for mixed
             // directions.
             in.specificWeights = {0.5, 1.0}; },
         "If the 'StoppingCriterion' is 'Density' or 'Grammage' the density of the objects is not allowed to be "
         "equal to the 'MatrixDensity'."},
    };
    for (const auto& c : cases) {
        auto in = validNemavo();
        c.change(in);
        bool denser = true;
        EXPECT_EQ(checkTadCreateSettings(in, denser), QString::fromLatin1(c.message)) << c.what;
    }
}

// With a matrix density of 3.0 the first weight of 1.0 makes the direction lighter, and the
// second, 2.0, agrees with it.
TEST(TadCreateChecks, SetsDirectionFromTheFirstGenerator)
{
    auto in = validNemavo();
    in.stoppingCriterion = "Grammage";
    in.matrixDensity = 3.0;
    in.specificWeights = {1.0, 2.0};
    bool denser = true;
    EXPECT_TRUE(checkTadCreateSettings(in, denser).isEmpty());
    EXPECT_FALSE(denser);
    // Density equal to the matrix only matters for the grammage and density tests.
    in.stoppingCriterion = "NumberOfObjects";
    in.specificWeights = {3.0, 3.0};
    EXPECT_TRUE(checkTadCreateSettings(in, denser).isEmpty());
    // denser still held false from the call before, so this shows that it is set again; a weight
    // equal to the matrix density counts as denser here.
    EXPECT_TRUE(denser);
}

TEST(TadCreateChecks, NormalizesProbabilitiesWithWarning)
{
    // The sum is 0.6, so each value becomes 0.3 / 0.6 = 0.5.
    std::vector<double> p{0.3, 0.3};
    QString warning;
    ASSERT_TRUE(normalizeProbabilities(p, warning));
    EXPECT_DOUBLE_EQ(p[0], 0.5);
    EXPECT_DOUBLE_EQ(p[1], 0.5);
    EXPECT_EQ(warning, "Probabilities did not sum up to 1.0, adjusted them to\n( 0.5  0.5 ).\n");

    std::vector<double> close{0.5, 0.500001};
    // A sum of 1.000001 is close enough to 1: the values stay exactly as they were. The warning
    // still holds the text of the first call, so the function also has to clear it.
    ASSERT_TRUE(normalizeProbabilities(close, warning));
    EXPECT_TRUE(warning.isEmpty());
    EXPECT_EQ(close[1], 0.500001);

    std::vector<double> bad{0.0, 0.0};
    EXPECT_FALSE(normalizeProbabilities(bad, warning));
    // The sum is 1, so only the negative entry can cause the refusal. A refused vector is left as
    // it was.
    std::vector<double> negative{2.0, -1.0};
    EXPECT_FALSE(normalizeProbabilities(negative, warning));
    EXPECT_EQ(negative[0], 2.0);
}

TEST(TadCreateChecks, RefusesStartsWithoutWhatTheyNeed)
{
    EXPECT_EQ(checkTadCreateStart(4, 0.0, false, "AllowOverlap", true), "The height of the paper-layer must be positive.");
    // The same height of 0 that is refused for variant 4 does not matter for variant 2.
    EXPECT_TRUE(checkTadCreateStart(2, 0.0, false, "AllowOverlap", false).isEmpty());
    EXPECT_EQ(checkTadCreateStart(2, 0.0, true, "AllowOverlap", false),
              "'Create in Current Domain' cannot be chosen because no structure is present.");
    EXPECT_EQ(checkTadCreateStart(4, 1e-4, false, "ProhibitWithExisting", false),
              "'Prohibit Overlap with Current Objects' cannot be chosen because no structure is present.");
    // With a positive height and a structure present, both choices that need a structure are
    // accepted.
    EXPECT_TRUE(checkTadCreateStart(4, 1e-4, true, "ProhibitWithExisting", true).isEmpty());
}

TEST(TadCreateChecks, AsksAboutObjectSizesWithTheirTexts)
{
    EXPECT_EQ(minimalSizeQuestion(2, "Diameter below one voxel."),
              "Objects of type 2 are too small for the given voxel length:\nDiameter below one voxel.\n"
              "Do you still want to create the geometry (not recommended)?");
    // The line about an object's overlap with itself appears only for RemoveOverlap; the same call
    // with AllowOverlap leaves it out.
    EXPECT_EQ(maximalSizeQuestion("Too long.", "RemoveOverlap"),
              "Too long.\nThe overlap of an object with itself will not be removed!\n"
              "Do you still want to create the geometry?");
    EXPECT_EQ(maximalSizeQuestion("Too long.", "AllowOverlap"), "Too long.\nDo you still want to create the geometry?");
    EXPECT_EQ(minimalSizeRefusal(), "The creation of the geometry was stopped.");
    // The two refusals differ only in their last character, a full stop for the minimal size and
    // an exclamation mark for the maximal size.
    EXPECT_EQ(maximalSizeRefusal(), "The creation of the geometry was stopped!");
}

TEST(TadCreateChecks, WarnsAboutNonPeriodicDomainsOnlyWhenProhibiting)
{
    QString title;
    // For variant 4 a non-periodic z axis gives no warning, while a non-periodic y axis does.
    // Variant 2 warns about z as well.
    EXPECT_TRUE(nonPeriodicWarning(4, "ProhibitOverlap", true, true, false, title).isEmpty());
    // The title is filled in even when there is no warning, so a title alone does not mean that
    // there is something to show.
    EXPECT_EQ(title, "Chartane:Random");
    EXPECT_FALSE(nonPeriodicWarning(4, "ProhibitOverlap", true, false, true, title).isEmpty());
    EXPECT_EQ(nonPeriodicWarning(2, "ProhibitOverlap", true, true, false, title),
              "Generating non-overlapping structures in non-periodic domains may lead to unwanted boundary effects.");
    EXPECT_EQ(title, "CreateTAD");
    EXPECT_TRUE(nonPeriodicWarning(2, "AllowOverlap", false, false, false, title).isEmpty());
    EXPECT_TRUE(nonPeriodicWarning(0, "ProhibitOverlap", true, true, true, title).isEmpty());
}

TEST(TadCreateChecks, RefusesDomainsWhoseGridCannotFitTheMemory)
{
    constexpr std::uint64_t GB = std::uint64_t(1) << 30;
    // 100^3 voxels at two a byte, with the slice counts: 0.5 MB.
    EXPECT_TRUE(domainGridProblem(100, 100, 100, GB).isEmpty());
    // 100 x 100 x 100 voxels at two a byte take 500000 bytes, already more than the 409600 bytes
    // allowed here.
    EXPECT_FALSE(domainGridProblem(100, 100, 100, 400 * 1024).isEmpty());
    // The voxels alone would take about 262144 MB at two a byte, over ten times the limit; 24 * GB
    // is printed as 24 * 1024 = 24576 MB.
    EXPECT_EQ(domainGridProblem(2147483647, 16, 16, 24 * GB),
              "The domain of 2147483647 x 16 x 16 voxels (NX x NY x NZ) is too large: its grid needs 524289 MB, "
              "expected at most the 24576 MB of memory of this machine.");
    // The product of three counts near 2^31 does not wrap around.
    EXPECT_FALSE(domainGridProblem(2147483647, 2147483647, 2147483647, ~std::uint64_t(0)).isEmpty());
}

} // namespace
} // namespace tessaro
