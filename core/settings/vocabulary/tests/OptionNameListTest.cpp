/*
 * Checks the fixed word lists used for settings options: a word's value is its position in its
 * list, an unknown word gives -1, and a position outside the list gives a null string. The lists
 * are globals that the tests only read. Two constants are filled before main runs and compared in
 * the last test, which shows that the lists can be used by initialisers of other units. One test
 * writes to the shared material cache map and empties it again at its end.
 */
#include "core/settings/vocabulary/OptionNameList.h"

#include "core/settings/vocabulary/OptionNames.h"

#include <gtest/gtest.h>

#include <set>

namespace tessaro {
namespace {

// Dynamic initialisation of this unit, which the linker places ahead of the
// library's: the lists must already be built.
const int valueLookedUpDuringStaticInit = NormalBcNames.value(QStringLiteral("VinPout"));
const int generatorCountDuringStaticInit = static_cast<int>(FiberGeneratorTypes.size());

// A value belongs to a word within one list, not to the word alone: "Ramix" is 2 for the tracking
// solver, 3 for the efficiency flow source and 1 for the pleat solver. Case and blanks count, so
// "periodic" and "Periodic " both give -1 although "Periodic" is 0.
TEST(OptionNameList, LooksUpWordsByExactComparison)
{
    struct Case
    {
        const OptionNameList* list;
        const char* word;
        int value;
    };
    const Case cases[] = {
        {&NormalBcNames, "Periodic", 0},
        {&NormalBcNames, "periodic", -1},
        {&NormalBcNames, "Periodic ", -1},
        {&NormalBcNames, "", -1},
        {&NeighborhoodModeNames, "6", 0},
        {&NeighborhoodModeNames, "UNDEF", 4},
        {&TrackingFlowSolverNames, "Ramix", 2},
        {&LifeTimeFlowSolverNames, "Ramix", 2},
        {&EfficiencyFlowSourceNames, "Ramix", 3},
        {&PleatFlowSolverNames, "Ramix", 1},
        {&MaterialTypeNames, "Fluid", -1},
        {&FluidTypeChoiceNames, "Undefined", 0},
        {&SolidTypeChoiceNames, "Undefined", 0},
        {&MaterialLawTypeNames, "UNDEF", 8},
        {&ParallelModeNames, "REMOTE_MPI", 6},
        {&GridTypeNames, "Ramix-Tree", 0},
        {&ParticleDiffusionChoiceTexts, "Individual per particle type", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.list->value(QString::fromLatin1(c.word)), c.value) << c.word;
}

// The sizes are written out by hand, so adding or removing a word in a list needs a change here
// too.
TEST(OptionNameList, WordsAndValuesRoundTripInEveryList)
{
    struct Case
    {
        const OptionNameList* list;
        int size;
    };
    const Case cases[] = {
        {&MaterialLawTypeNames, 9},      {&SolidCurvatureTypeNames, 2},
        {&WettabilityNames, 2},          {&GridTypeNames, 2},
        {&OptimizationNames, 2},         {&RefinementNames, 3},
        {&SaturationModeNames, 3},       {&SaturationUnitNames, 3},
        {&TrackingFlowPdeNames, 2},      {&TrackingFlowSolverNames, 3},
        {&NormalBcNames, 3},             {&TangentialBcNames, 4},
        {&NeighborhoodModeNames, 5},     {&OrientationTypeNames, 5},
        {&EfficiencyFlowSourceNames, 4}, {&LifeTimeFlowPdeNames, 4},
        {&LifeTimeFlowSolverNames, 3},   {&ColorSchemeNames, 6},
        {&ParallelModeNames, 7},         {&ParticleDiffusionChoiceTexts, 2},
        {&PleatFlowPdeNames, 2},         {&PleatFlowSolverNames, 2},
        {&RescaleModeNames, 3},          {&ClipModeNames, 3},
        {&ImageResolutionModeNames, 3},  {&MaterialTypeNames, 4},
        {&FluidTypeChoiceNames, 2},      {&SolidTypeChoiceNames, 2},
        {&CollisionModelNames, 4},       {&ParticlePropertyModeNames, 4},
        {&PassThroughModelNames, 7},     {&AbsorptionModelNames, 7},
        {&ProbabilityTypeNames, 3},
    };
    for (const Case& c : cases) {
        // A wrong size ends the whole test at this point, because the loop below and the two range
        // checks use the expected size as their bound. The joined words in the message show which
        // list failed.
        ASSERT_EQ(c.list->size(), c.size) << c.list->join(",").toStdString();
        for (int value = 0; value < c.size; ++value) {
            const QString word = c.list->word(value);
            EXPECT_FALSE(word.isEmpty());
            // Each word stands once, so its first position is its value.
            EXPECT_EQ(c.list->value(word), value) << word.toStdString();
        }
        // Both neighbours of the valid range are tried: a list of 3 words is asked for positions
        // -1 and 3.
        EXPECT_TRUE(c.list->word(-1).isNull());
        EXPECT_TRUE(c.list->word(c.size).isNull());
    }
}

TEST(OptionNameList, JoinsWordsForMessages)
{
    EXPECT_EQ("The 'MaterialType' must be in {" + MaterialTypeNames.join(",") + "}",
              QStringLiteral("The 'MaterialType' must be in {Pore,Solid,Porous,Undefined}"));
    EXPECT_EQ(SaturationModeNames.join(QStringLiteral(", ")), QStringLiteral("ALL, GUESS, MANUAL"));
    // A single word comes back without a separator.
    EXPECT_EQ(OptionNameList({"only"}).join(QStringLiteral(",")), QStringLiteral("only"));
}

TEST(OptionNameList, GeneratorTypeSetsNestAsListed)
{
    // These must be ASSERT checks: the at(7) and at(16) calls below need lists that are long
    // enough.
    ASSERT_EQ(FiberGeneratorTypes.size(), 28);
    ASSERT_EQ(ShortFiberGeneratorTypes.size(), 8);
    ASSERT_EQ(PaperFiberGeneratorTypes.size(), 8);
    ASSERT_EQ(ShortPaperFiberGeneratorTypes.size(), 4);

    // The short-fibre set is the first seven fibre types and the curved
    // circular one; the short paper set opens the paper set.
    EXPECT_EQ(ShortFiberGeneratorTypes.mid(0, 7), FiberGeneratorTypes.mid(0, 7));
    EXPECT_EQ(ShortFiberGeneratorTypes.at(7), FiberGeneratorTypes.at(16));
    EXPECT_EQ(ShortFiberGeneratorTypes.at(7), QStringLiteral("CurvedCircularFiberGenerator"));
    EXPECT_EQ(ShortPaperFiberGeneratorTypes, PaperFiberGeneratorTypes.mid(0, 4));

    // The two short sets are left out because they only repeat names from these lists. 28 fibre
    // names and 8 paper names give 36 distinct ones, so no name occurs twice or in both lists.
    QStringList all = FiberGeneratorTypes + PaperFiberGeneratorTypes;
    const std::set<QString> distinct(all.begin(), all.end());
    EXPECT_EQ(distinct.size(), 36u);
    for (const QString& name : all)
        EXPECT_TRUE(name.endsWith(QStringLiteral("FiberGenerator"))) << name.toStdString();
}

TEST(OptionNameList, MaterialDatabaseCacheIsOneSharedMap)
{
    SettingsMap& cache = cachedMaterialDatabaseMap();
    // Holds only while nothing earlier in the same process has left entries in the shared map.
    EXPECT_TRUE(cache.keys(false).isEmpty());
    EXPECT_EQ(cache.precision, 10);
    EXPECT_EQ(cache.numberFormat, 'g');
    EXPECT_EQ(&cachedMaterialDatabaseMap(), &cache);

    cache.put(QStringLiteral("Materials:Glass:Density"), 2500.0);
    // Taken by value on purpose: setting the copy to 1.0 must leave 2500.0 in the shared map.
    SettingsMap copy = cachedMaterialDatabaseMap();
    EXPECT_EQ(copy.getDouble(QStringLiteral("Materials:Glass:Density")), 2500.0);
    copy.put(QStringLiteral("Materials:Glass:Density"), 1.0);
    EXPECT_EQ(cache.getDouble(QStringLiteral("Materials:Glass:Density")), 2500.0);
    // Empties the map for later users in this process, including a repeat of this test, which
    // expects no keys at its start.
    cache.clear();
}

TEST(OptionNameList, IsReadyForStaticInitialisersOfOtherUnits)
{
    EXPECT_EQ(valueLookedUpDuringStaticInit, 2);
    EXPECT_EQ(generatorCountDuringStaticInit, 28);
}

}  // namespace
}  // namespace tessaro
