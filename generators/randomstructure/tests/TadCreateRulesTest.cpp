/*
 * These tests pin down the decisions of structure generation as free functions, without a grid or
 * a run. Most are tables of inputs and expected answers for names, overlap modes, stop criteria
 * and result names. The two rules for ending a generation work on the same four figures, always in
 * the order object count, solid volume percentage, grammage and density. One tells whether to go
 * on, the other whether the last object should be taken back.
 */
#include "generators/randomstructure/TadCreateRules.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(TadCreateRules, NamesEachVariantAndNothingElse)
{
    EXPECT_EQ(tadCreateCommandName(0), "Psammel:CreateTAD");
    EXPECT_EQ(tadCreateCommandName(2), "Nemavo:CreateTAD");
    EXPECT_EQ(tadCreateCommandName(4), "Chartane:Random");
    // The numbers between and around the valid variants give an empty name, not that of a
    // neighbour.
    for (int v : {-1, 1, 3, 5})
        EXPECT_TRUE(tadCreateCommandName(v).isEmpty()) << v;
}

TEST(TadCreateRules, MapsOverlapModesToVoxelizerChecks)
{
    // 0 is a valid answer shared by three modes, whereas -1 marks an unknown word. Matching is
    // case-sensitive, so "prohibitoverlap" is unknown, as is the empty string.
    const std::pair<const char*, int> cases[] = {
        {"AllowOverlap", 0},      {"RemoveOverlap", 0},    {"ForceConnection", 0},
        {"ProhibitOverlap", 1},   {"IsolationDistance", 2}, {"ProhibitWithExisting", 3},
        {"prohibitoverlap", -1},  {"", -1}};
    for (const auto& [mode, check] : cases)
        EXPECT_EQ(voxelizerOverlapCheck(QString::fromLatin1(mode)), check) << mode;
}

TEST(TadCreateRules, ReplacesOlderCriterionWordsOnly)
{
    EXPECT_EQ(normalizedStopCriterion("SVP"), "SolidVolumePercentage");
    EXPECT_EQ(normalizedStopCriterion("Number"), "NumberOfObjects");
    // A word that is not an older spelling passes through unchanged, so normalising twice does no
    // harm.
    EXPECT_EQ(normalizedStopCriterion("Grammage"), "Grammage");
}

TEST(TadCreateRules, MarksExistingStructureAndChoosesBackup)
{
    // The first flag alone is enough. The second one counts too, except with ProhibitWithExisting,
    // and without either flag the mode makes no difference.
    EXPECT_TRUE(needsExistingStructure(true, false, "AllowOverlap"));
    EXPECT_TRUE(needsExistingStructure(false, true, "ProhibitOverlap"));
    EXPECT_FALSE(needsExistingStructure(false, true, "ProhibitWithExisting"));
    EXPECT_FALSE(needsExistingStructure(false, false, "ProhibitOverlap"));
    // Either flag gives 1; only with both off is the answer 2.
    EXPECT_EQ(tadCreateModifiesStructure(true, false), 1);
    EXPECT_EQ(tadCreateModifiesStructure(false, true), 1);
    EXPECT_EQ(tadCreateModifiesStructure(false, false), 2);
}

TEST(TadCreateRules, StopTestFollowsCriterionAndDensityDirection)
{
    const GenerationTargets target{10, 20.0, 50.0, 1.2};
    struct Case {
        const char* criterion;
        GenerationQuantities now;
        // Tells from which side grammage and density approach their target: true when objects
        // raise the value, false when they lower it. The count and percentage rows are listed with
        // true only.
        bool denser;
        bool goesOn;
    };
    // Reaching the target exactly already stops, as the rows with 10, 20.0 and 50.0 show. With
    // falling grammage 51 goes on because 50 is still ahead, and 49 stops because it has been
    // passed. An unknown criterion such as "FillToRim" stops at once, so it cannot keep a
    // generation loop running.
    const Case cases[] = {
        {"NumberOfObjects", {9, 0, 0, 0}, true, true},
        {"NumberOfObjects", {10, 0, 0, 0}, true, false},
        {"SolidVolumePercentage", {0, 19.9, 0, 0}, true, true},
        {"SolidVolumePercentage", {0, 20.0, 0, 0}, true, false},
        {"Grammage", {0, 0, 49.0, 0}, true, true},
        {"Grammage", {0, 0, 50.0, 0}, true, false},
        // lighter objects than the matrix: grammage falls towards the target
        {"Grammage", {0, 0, 51.0, 0}, false, true},
        {"Grammage", {0, 0, 49.0, 0}, false, false},
        {"Density", {0, 0, 0, 1.1}, true, true},
        {"Density", {0, 0, 0, 1.3}, false, true},
        {"Density", {0, 0, 0, 1.1}, false, false},
        {"FillToRim", {0, 0, 0, 0}, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(continueGeneration(c.criterion, c.now, target, c.denser), c.goesOn)
            << c.criterion << " svp " << c.now.svp << " g " << c.now.grammage << " d " << c.now.density;
}

TEST(TadCreateRules, RemovesLastObjectOnlyWhenItOvershotFarther)
{
    // The calls below pass the object count, then the figures with the last object, then those
    // without it. The distances of both to the target are compared.
    const GenerationTargets target{5, 10.0, 40.0, 1.0};
    // SVP 9.5 -> 11.0: 1.0 off against 0.5 before, so the last object goes.
    EXPECT_TRUE(removeLastObject("SolidVolumePercentage", "AllowOverlap", 7, {7, 11.0, 0, 0},
                                 {6, 9.5, 0, 0}, target));
    // 9.0 -> 10.4: closer than before, kept.
    EXPECT_FALSE(removeLastObject("SolidVolumePercentage", "AllowOverlap", 7, {7, 10.4, 0, 0},
                                  {6, 9.0, 0, 0}, target));
    // Equal distance keeps the object.
    EXPECT_FALSE(removeLastObject("SolidVolumePercentage", "AllowOverlap", 7, {7, 10.5, 0, 0},
                                  {6, 9.5, 0, 0}, target));
    EXPECT_TRUE(removeLastObject("Grammage", "ProhibitOverlap", 3, {3, 0, 43.0, 0}, {2, 0, 39.0, 0}, target));
    EXPECT_FALSE(removeLastObject("Grammage", "ProhibitOverlap", 3, {3, 0, 40.5, 0}, {2, 0, 39.0, 0}, target));
    // Target 1.0: 1.3 is 0.3 off against 0.1 before.
    EXPECT_TRUE(removeLastObject("Density", "AllowOverlap", 3, {3, 0, 0, 1.3}, {2, 0, 0, 0.9}, target));
    // Never for an object count, with forced connection or a single object.
    EXPECT_FALSE(removeLastObject("NumberOfObjects", "AllowOverlap", 9, {9, 50, 90, 3}, {8, 10, 40, 1}, target));
    // By distance alone the object would go, with 20 off against 0.5, but the mode overrides this.
    EXPECT_FALSE(removeLastObject("SolidVolumePercentage", "ForceConnection", 7, {7, 30.0, 0, 0},
                                  {6, 9.5, 0, 0}, target));
    // Here too the distance speaks for removal, 20 against 10, but that would leave an empty
    // structure.
    EXPECT_FALSE(removeLastObject("SolidVolumePercentage", "AllowOverlap", 1, {1, 30.0, 0, 0},
                                  {0, 0.0, 0, 0}, target));
}

TEST(TadCreateRules, RefusesResultNamesLeavingTheResultFolder)
{
    // Blank names, both kinds of path separator and two dots in a row are refused. The dots count
    // anywhere in the name, so "x..tsr" fails although it names no parent folder.
    for (const char* bad : {"", "  ", "../x.tsr", "a/b.tsr", "a\\b.tsr", "..", "x..tsr"})
        EXPECT_FALSE(isSafeResultName(QString::fromLatin1(bad))) << bad;
    for (const char* good : {"Nemavo.tsr", "CreatePaper.tsr", "run_1.tsr"})
        EXPECT_TRUE(isSafeResultName(QString::fromLatin1(good))) << good;
}

} // namespace
} // namespace tessaro
