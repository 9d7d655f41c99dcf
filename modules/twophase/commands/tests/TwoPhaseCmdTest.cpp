/*
 * Checks the choice lists for phase, pressure and saturation units, then the two-phase commands
 * that store the selected keywords. The lists turn a base value into a displayed one through a
 * factor and an offset. The command tests follow settings from text through a SettingsMap into a
 * command and back out, and check that an unsuitable unit is caught by the parameter check, not by
 * the read. Commands start from their constructor defaults, but the current structure lives in the
 * TS singleton, so the test that depends on its absence removes it first.
 */
#include "modules/twophase/commands/CapillaryPressureCmd.h"
#include "modules/twophase/commands/RelativeConductCmd.h"
#include "modules/twophase/commands/RelativeDiffCmd.h"
#include "modules/twophase/commands/RelativePermCmd.h"
#include "modules/twophase/commands/ValueChoices.h"

#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

TEST(ValueChoicesTest, ConvertsBaseValuesByKeyWord)
{
    const ValueChoices phase = phaseChoices();
    const ValueChoices pressure = pressureUnitChoices();
    const ValueChoices saturation = saturationUnitChoices();
    const struct
    {
        // Points at the lists declared above, which therefore have to outlive the table.
        const ValueChoices* list;
        const char* keyword;
        double base;
        double expected;
    } cases[] = {
        {&phase, "NWP", 0.25, 0.25},
        {&phase, "WP", 0.25, 0.75},
        {&phase, "WP", 1.0, 0.0},
        {&saturation, "%", 0.75, 75.0},
        {&saturation, "1", 0.75, 0.75},
        {&pressure, "PA", 1234.5, 1234.5},
        // One centimetre of water is 98.0665 Pa, one psi 6894.76 Pa.
        {&pressure, "CMH20", 98.0665, 1.0},
        {&pressure, "PSI", 6894.76, 1.0},
        // Unknown or differently cased words convert nothing.
        {&pressure, "psi", 6894.757, 6894.757},
        {&phase, "", 0.25, 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        // The tolerance is tight enough to pin the factors: a psi of 6894.757 Pa instead of
        // 6894.76 would give about 1.0000004 here and fail.
        EXPECT_NEAR(c.list->convert(c.keyword, c.base), c.expected, 1e-9);
    }
    // The saturation shown for the wetting phase in percent: both lists in turn.
    EXPECT_NEAR(saturation.convert("%", phase.convert("WP", 0.25)), 75.0, 1e-12);
    // An unknown word yields the identity pair, factor 1 and offset 0, which is why convert
    // returns its input unchanged.
    EXPECT_EQ(pressure.factorAndOffset("nothing"), std::make_pair(1.0, 0.0));
    // The wetting phase is the complement of the base value, -1 * 0.25 + 1 = 0.75.
    EXPECT_EQ(phase.factorAndOffset("WP"), std::make_pair(-1.0, 1.0));
}

TEST(ValueChoicesTest, ListsHandOutCopiesOfTheirTextsAndKeyWords)
{
    const struct
    {
        ValueChoices list;
        QStringList texts;
        QStringList keywords;
    } cases[] = {
        {phaseChoices(), {"Non-Wetting Saturation", "Wetting Saturation"}, {"NWP", "WP"}},
        {pressureUnitChoices(), {"Pa", "cm H20", "psi"}, {"PA", "CMH20", "PSI"}},
        {saturationUnitChoices(), {"1", "%"}, {"1", "%"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keywords.join(',').toStdString());
        EXPECT_EQ(c.list.texts(), c.texts);
        EXPECT_EQ(c.list.keywords(), c.keywords);
        // A caller's change to its copy leaves the list as it was.
        QStringList copy = c.list.keywords();
        copy.clear();
        EXPECT_EQ(c.list.keywords(), c.keywords);
        // Texts and keywords are paired by position, so the last keyword has to find the last
        // text.
        EXPECT_EQ(c.list.label(c.keywords.last()), c.texts.last());
    }
}

TEST(CapillaryPressureCmdTest, ReadsAndWritesThePostProcessingOptions)
{
    CapillaryPressureCmd cmd;
    EXPECT_EQ(cmd.name(), "Imbuvar:CapillaryPressure");
    EXPECT_EQ(cmd.modifiesStructure(), 0);
    EXPECT_EQ(cmd.graphType(), 0);
    EXPECT_EQ(cmd.phaseSelection(), "NWP");
    EXPECT_EQ(cmd.pressureUnit(), "PA");
    EXPECT_EQ(cmd.saturationUnit(), "1");
    // Switching the mode adds the PostProcessing suffix to what getName returns.
    cmd.setPostProcessingMode();
    EXPECT_EQ(cmd.getName(), "Imbuvar:CapillaryPressure:PostProcessing");

    SettingsMap map;
    ASSERT_TRUE(map.readString("PostProcessingFile cp.tsr\nGraphType 1\nPhaseSelection WP\n"
                               "PressureUnit PSI\nSaturationUnit %\n"));
    ASSERT_TRUE(cmd.readPostProcessingParameters(map));
    EXPECT_EQ(cmd.getPostProcessingFile(), "cp.tsr");
    EXPECT_EQ(cmd.graphType(), 1);
    EXPECT_EQ(cmd.phaseSelection(), "WP");
    EXPECT_EQ(cmd.pressureUnit(), "PSI");
    EXPECT_EQ(cmd.saturationUnit(), "%");
    EXPECT_TRUE(cmd.checkPostProcessingParameters());

    SettingsMap written;
    ASSERT_TRUE(cmd.writePostProcessingParameters(written));
    // Comparing the two maps as text covers the whole set of keys, so a key that is read but not
    // written, or written under another name, fails here.
    EXPECT_EQ(written.toText(false, false), map.toText(false, false));

    // Missing keys read as 0 and empty texts.
    SettingsMap empty;
    // The same command still holds the values read above, so this also shows that a read
    // overwrites old settings: the graph type goes from 1 back to 0 instead of staying.
    ASSERT_TRUE(cmd.readPostProcessingParameters(empty));
    EXPECT_EQ(cmd.graphType(), 0);
    EXPECT_EQ(cmd.pressureUnit(), "");
    EXPECT_EQ(cmd.getPostProcessingFile(), "");
}

TEST(CapillaryPressureCmdTest, RunWithoutStructureFailsWithAMessageAndAnEmptyCurveStillPlots)
{
    // The singleton is shared by the whole process; without this call a structure left by another
    // test could let run succeed.
    TS::instance().deleteVG();
    CapillaryPressureCmd cmd;
    EXPECT_FALSE(cmd.run());
    EXPECT_EQ(cmd.getErrorMessage(), "You need a structure in memory to do this.");
    SettingsMap result;
    SettingsMap post;
    // A marker text, so that the check below can tell whether postProcess replaced the page.
    QString page = "kept";
    EXPECT_TRUE(cmd.postProcess(result, post, page));
    EXPECT_NE(page, "kept");
    EXPECT_EQ(post.getInt("Plots:NumberOfPlots"), 1);
}

TEST(RelativePropCmdTest, EachPropertyOffersItsUnits)
{
    const struct
    {
        // The unique_ptr makes a row non-copyable, so the loop below has to take each row by
        // reference.
        std::unique_ptr<RelativePropCmd> cmd;
        const char* name;
        const char* quantity;
        QStringList texts;
        QStringList keywords;
        // Expected default unit; electrical conductivity is the one that starts at 2, the index of
        // INDEX, while the others start at 0, ABSOLUTE.
        int unitIndex;
    } cases[] = {
        {std::make_unique<RelativePermCmd>(), "Imbuvar:RelativePermeability", "Permeability",
         {QStringLiteral("Absolute [m") + QChar(0x00B2) + "]", "Relative [1]"}, {"ABSOLUTE", "RELATIVE"}, 0},
        {std::make_unique<RelativeDiffCmd>(), "Imbuvar:RelativeDiffusivity", "Diffusivity", {"Absolute [1]"},
         {"ABSOLUTE"}, 0},
        {std::make_unique<RelativeConductCmd>(false), "Imbuvar:RelativeConductivity", "ThermalConductivity",
         {"Absolute [W/(m K)]"}, {"ABSOLUTE"}, 0},
        {std::make_unique<RelativeConductCmd>(true), "Imbuvar:RelativeElectricConductivity",
         "ElectricalConductivity", {"Absolute [S/m]", "Relative [1]", "Index [1]"},
         {"ABSOLUTE", "RELATIVE", "INDEX"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.cmd->name(), c.name);
        EXPECT_EQ(c.cmd->getQuantity(), c.quantity);
        EXPECT_EQ(c.cmd->modifiesStructure(), 0);
        EXPECT_EQ(c.cmd->unitIndex(), c.unitIndex);
        EXPECT_EQ(c.cmd->phaseSelection(), "NWP");
        EXPECT_EQ(c.cmd->saturationUnit(), "1");
        // Appends to what the lists already hold.
        QStringList texts{"kept"};
        QStringList keywords{"KEPT"};
        c.cmd->getUnitChoices(texts, keywords);
        EXPECT_EQ(texts, QStringList{"kept"} + c.texts);
        EXPECT_EQ(keywords, QStringList{"KEPT"} + c.keywords);
    }
}

TEST(RelativePropCmdTest, ReadsTheUnitUnderTheQuantityKeyAndRefusesOtherWords)
{
    RelativeConductCmd cmd(false);
    SettingsMap map;
    // The unit key is built from the quantity, ThermalConductivity plus Unit, while the other keys
    // are the same as for the capillary pressure command.
    ASSERT_TRUE(map.readString("PostProcessingFile rc.tsr\nThermalConductivityUnit INDEX\nGraphType 1\n"
                               "PhaseSelection WP\nSaturationUnit %\n"));
    ASSERT_TRUE(cmd.readPostProcessingParameters(map));
    EXPECT_EQ(cmd.getPostProcessingFile(), "rc.tsr");
    EXPECT_EQ(cmd.unitIndex(), 2);
    EXPECT_EQ(cmd.graphType(), 1);
    EXPECT_EQ(cmd.phaseSelection(), "WP");
    EXPECT_EQ(cmd.saturationUnit(), "%");
    EXPECT_TRUE(cmd.checkPostProcessingParameters());
    SettingsMap written;
    ASSERT_TRUE(cmd.writePostProcessingParameters(written));
    EXPECT_EQ(written.toText(false, false), map.toText(false, false));

    // The unit of another quantity's key, or a word in other case, is none of the three.
    const char* refused[] = {"PermeabilityUnit RELATIVE\n", "ThermalConductivityUnit relative\n", ""};
    // The command is reused, so its unit index starts at 2 from the read above and has to be reset
    // to -1, not left at the last valid choice.
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        SettingsMap other;
        ASSERT_TRUE(other.readString(text));
        // Reading succeeds even when no unit is recognised; the refusal comes from
        // checkPostProcessingParameters, so callers need to run that check before they rely on
        // unitIndex.
        ASSERT_TRUE(cmd.readPostProcessingParameters(other));
        EXPECT_EQ(cmd.unitIndex(), -1);
        EXPECT_FALSE(cmd.checkPostProcessingParameters());
        // The message names the quantity of this command, so it tells the user which unit key to
        // correct.
        EXPECT_EQ(cmd.getErrorMessage(),
                  "Please choose one of the ThermalConductivityUnits: ABSOLUTE, RELATIVE, INDEX !");
    }
}

}  // namespace
}  // namespace tessaro
