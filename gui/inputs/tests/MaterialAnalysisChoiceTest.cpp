/*
 * Checks the material choice of an analysis as plain data, without a widget: which settings its
 * validation refuses and in what words, how settings of several releases load into it, and which
 * material IDs it then picks. The selection is worked out from the materials held by the
 * process-wide TS instance, so the test that covers it gives IDs 0 to 2 their materials first.
 */
#include "gui/inputs/MaterialAnalysisChoice.h"

#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(MaterialAnalysisChoiceTest, CheckNamesTheProblem)
{
    const struct
    {
        const char* mode;
        std::vector<unsigned int> ids;
        // Empty means the check has to pass; otherwise this is the exact text to report.
        const char* message;
    } cases[] = {
        {"Pore", {}, ""},
        {"Solid", {}, ""},
        {"pore", {}, "The 'AnalyzeMode' must be 'Pore', 'Solid', 'ChosenMaterial' or 'ChosenMaterialIDs'."},
        {"ChosenMaterialIDs", {}, "Chose at least one 'MaterialID' for analysis."},
        {"ChosenMaterialIDs", {3, 16}, "Analyze materialID values must be in range [0:15]."},
        {"ChosenMaterialIDs", {0, 15}, ""},
    };
    for (const auto& c : cases) {
        MaterialAnalysisChoice choice;
        choice.analyzeMode = c.mode;
        choice.materialIDs = c.ids;
        // A recognisable start value shows that a passing check leaves the caller's string alone.
        QString message = "untouched";
        EXPECT_EQ(choice.check(message), QString(c.message).isEmpty()) << c.mode;
        EXPECT_EQ(message, QString(c.message).isEmpty() ? QString("untouched") : QString(c.message)) << c.mode;
    }
}

TEST(MaterialAnalysisChoiceTest, OlderReleasesReadAsChosenIds)
{
    SettingsMap old;
    // One ID under "Color" becomes the ID mode with the list {2}, and writing it uses the current
    // keys.
    old.put("Color", 2);
    MaterialAnalysisChoice choice;
    choice.read(old, Release2013);
    EXPECT_EQ(choice.analyzeMode, "ChosenMaterialIDs");
    EXPECT_EQ(choice.materialIDs, (std::vector<unsigned int>{2}));
    SettingsMap written;
    choice.write(written);
    EXPECT_EQ(written.getString("AnalyzeMode"), "ChosenMaterialIDs");
    EXPECT_EQ(written.getString("MaterialIDs"), "2");

    SettingsMap r2014;
    r2014.put("Materials", "1,2");
    // The object still holds {2} from the first read, so the list must be replaced, not extended.
    choice.read(r2014, Release2014);
    EXPECT_EQ(choice.materialIDs, (std::vector<unsigned int>{1, 2}));

    SettingsMap current;
    current.put("AnalyzeMode", "ChosenMaterial");
    ConstituentMaterial steel;
    steel.makeSolid("Steel");
    steel.write(current, "Material");
    choice.read(current, Release2017);
    EXPECT_EQ(choice.analyzeMode, "ChosenMaterial");
    EXPECT_EQ(choice.material, steel);
    SettingsMap again;
    choice.write(again);
    // The material's key is written and that of the unused mode is left out.
    EXPECT_TRUE(again.contains("Material"));
    EXPECT_FALSE(again.contains("MaterialIDs"));
}

TEST(MaterialAnalysisChoiceTest, SelectionFollowsTheStructureMaterials)
{
    TS& ts = TS::instance();
    ConstituentMaterial pore, steel, porous;
    pore.setPore();
    steel.makeSolid("Steel");
    porous.setManualPorous();
    ts.setConstituentMaterial(0, pore);
    ts.setConstituentMaterial(1, steel);
    ts.setConstituentMaterial(2, porous);

    MaterialAnalysisChoice choice;
    choice.analyzeMode = "Solid";
    // The array starts uninitialised, so the flags hold only if selectionMask writes the false
    // ones too.
    bool mask[16];
    choice.selectionMask(mask);
    EXPECT_FALSE(mask[0]);
    EXPECT_TRUE(mask[1]);
    EXPECT_FALSE(mask[2]);  // porous materials are not solid
    choice.analyzeMode = "Pore";
    EXPECT_TRUE(choice.isSelected(0));
    EXPECT_FALSE(choice.isSelected(1));
    choice.analyzeMode = "ChosenMaterial";
    choice.material = steel;
    EXPECT_TRUE(choice.isSelected(1));
    EXPECT_FALSE(choice.isSelected(2));
    choice.analyzeMode = "ChosenMaterialIDs";
    // ID 5 got no material here; in this mode the list alone decides.
    choice.materialIDs = {2, 5};
    EXPECT_TRUE(choice.isSelected(5));
    EXPECT_FALSE(choice.isSelected(1));
    choice.analyzeMode = "Other";
    EXPECT_FALSE(choice.isSelected(0));
}

}  // namespace
}  // namespace tessaro
