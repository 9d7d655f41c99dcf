/*
 * Finds out which dialog a saved settings file belongs to, so that its command can be selected.
 * Files before release 2015 have no usable common entry and are recognised by the block names they
 * contain, using a translation table. Newer files name their dialog directly. The result is a
 * command name, the block to read from and a flag for materials, while the return value tells
 * whether a command is to be looked up.
 */
#include "gui/dialogs/DialogSettingsFile.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"

#include <QStringList>

namespace tessaro {

namespace {

// One row translates a block name found in an old file into today's command name.
struct OldBlock
{
    const char* blockName;
    const char* commandName;  // null: the same as the block name
    // Set for the three Kestrane solver dialogs only; findDialogName hands it on to its caller.
    bool restoreMaterials;
};

// Block names of files before release 2015 and the dialogs they belong to,
// tested in this order; a later match wins.
const OldBlock oldBlocks[] = {
    {"Nemavo:CreateOptions", "Nemavo:CreateTAD", false},
    {"Nemavo:PileDialog", "Nemavo:PileTAD", false},
    {"Nemavo:DistributeTADDialog", "Nemavo:DistributeTAD", false},
    {"Nemavo:BinderDialog", "Nemavo:AddBinder", false},
    {"Psammel:CreateOptions", "Psammel:CreateTAD", false},
    {"Psammel:PileDialog", "Psammel:PileTAD", false},
    {"Psammel:DistributeTADDialog", "Psammel:DistributeTAD", false},
    {"Psammel:BinderDialog", "Psammel:AddBinder", false},
    {"Psammel:InflateTADDialog", "Psammel:SinterTAD", false},
    {"Psammel:SedimentationGrowthDialog", "Psammel:SedimentationGrowth", false},
    {"Psammel:RoughenSurfaceDialog", "Psammel:RoughenSurface", false},
    {"ChartaneDlg:Random", "Chartane:Random", false},
    {"ChartaneDlg:LayDown", "Chartane:LayDown", false},
    {"Chartane:BinderDialog", "Chartane:AddBinder", false},
    {"ChartaneDlg:Filler", "Chartane:Filler", false},
    {"Stipavo:Pack", nullptr, false},
    {"Stipavo:Pile", nullptr, false},
    {"SpumavoDlg:RandomFoam", "RuziriDevo:RandomFoam", false},
    {"SpumavoDlg:KelvinStructure", "RuziriDevo:KelvinStructure", false},
    {"TextavoDlg:Plain", "Textavo:Plain", false},
    {"TextavoDlg:Twill", "Textavo:Twill", false},
    {"TextavoDlg:Satin", "Textavo:Satin", false},
    {"TextavoDlg2", "Textavo2", false},
    {"Cancelo:SphereGrid", nullptr, false},
    {"Cancelo:CylinderGrid", nullptr, false},
    {"Cancelo:UserDefinedGrid", nullptr, false},
    {"Cancelo:FoilGrid", nullptr, false},
    {"RugavoDlg:InnerNetting-OuterNetting", "Rugavo:InnerNetting-OuterNetting", false},
    {"RugavoDlg:InnerNetting-OuterWeave", "Rugavo:InnerNetting-OuterWeave", false},
    {"RugavoDlg:InnerNetting-None", "Rugavo:InnerNetting-None", false},
    {"RugavoDlg:InnerWeave-OuterNetting", "Rugavo:InnerWeave-OuterNetting", false},
    {"RugavoDlg:InnerWeave-OuterWeave", "Rugavo:InnerWeave-OuterWeave", false},
    {"RugavoDlg:InnerWeave-None", "Rugavo:InnerWeave-None", false},
    {"RugavoDlg:None-OuterNetting", "Rugavo:None-OuterNetting", false},
    {"RugavoDlg:None-OuterWeave", "Rugavo:None-OuterWeave", false},
    {"RugavoDlg:None-None", "Rugavo:None-None", false},
    {"TadAddDialog", "TadAdd", false},
    {"TadEditDialog", "TadEdit", false},
    {"RemoveTadOverlapDialog", "RemoveTadOverlap", false},
    {"Morvane:BinderDialog", "Morvane:AddBinder", false},
    {"Osmivar:LaplaceDiffusion", nullptr, false},
    {"Osmivar:KnudsenDiffusion", nullptr, false},
    {"Osmivar:BosanquetApproximation", nullptr, false},
    {"Tensivar:KestraneAFDialog", "Tensivar:SolveKestraneAF", true},
    {"Tensivar:KestraneVOXDialog", "Tensivar:SolveKestraneVOX", true},
    {"Tensivar:KestraneLDDialog", "Tensivar:SolveKestraneLD", true},
    {"Colamer:Efficiency", nullptr, false},
    {"Colamer:LifeTimeSinglePass", nullptr, false},
    {"Colamer:LifeTimeMultiPass", nullptr, false},
    {"Colamer-Element:LifeTimeSinglePass", nullptr, false},
    {"Stratavo:TrackParticles", nullptr, false},
    {"Imbuvar:CapillaryPressure", nullptr, false},
    {"Imbuvar:DynamicSaturation", nullptr, false},
    {"Lacuvar:GeometricPSDDlg", "Lacuvar:GeometricPSD", false},
    {"Lacuvar:PorosimetryPSDDlg", "Lacuvar:PorosimetryPSD", false},
    {"Lacuvar:PercolationPathDlg", "Lacuvar:Path", false},
    {"Lacuvar:PorosityDialog", "Lacuvar:OpenAndClosedPorosity", false},
    {"Lacuvar:ChordLengthDialog", "Lacuvar:ChordLengthDistribution", false},
    {"Lacuvar:BubblePointDialog", "Lacuvar:BubblePoint", false},
    {"Lacuvar:WaterShedDlg", "Lacuvar:WaterShed", false},
    {"Substrel:ComponentAnalysisDlg", "Substrel:ComponentAnalysis", false},
    {"Substrel:1DStatisticsDlg", "Substrel:SaveStatistics", false},
    {"Substrel:AnalyzeObjectsDlg", "Substrel:AnalyzeObjects", false},
};

// Dialogs that have no command of their name.
bool isReadDirectly(const QString& name)
{
    // Built on the first call and kept. The comparison is exact and case sensitive, so a new
    // dialog without a command has to be entered with its full name.
    static const QStringList withoutCommand = {
        QStringLiteral("Tessaro:OutputOptions"), QStringLiteral("Tessaro:ColorOptions"),
        QStringLiteral("TMCClient"),             QStringLiteral("Ingrevo:Threshold"),
        QStringLiteral("Tessaro:IsosurfaceColors"), QStringLiteral("Tessaro:ContourColors"),
    };
    // An empty name counts as having no command either. The macro name may stand anywhere in the
    // text, whereas the Python dialogs are recognised by their beginning only.
    return name.isEmpty() || withoutCommand.contains(name) || name.contains(QLatin1String("Tessaro:ExecuteMacro"))
           || name.startsWith(QLatin1String("Py:Dialogs"));
}

}  // namespace

QString dialogSettingsFilter()
{
    // In Qt's filter syntax the text before the parentheses is the label and the pattern inside
    // them selects the files.
    return QStringLiteral("Tessaro Project Settings (*.tps)");
}

bool findDialogName(SettingsMap map, int release, QString& commandName, QString& blockName, bool& restoreMaterials)
{
    // The outputs are cleared first so that nothing from an earlier call survives. The prefix is
    // reset because the lookups below use full names from the root of the map.
    commandName.clear();
    blockName.clear();
    restoreMaterials = false;
    map.resetPrefix();

    if (release < Release2015) {
        bool found = false;
        // The loop runs through the whole table without stopping at a hit, which is what lets a
        // later row replace an earlier one. Reordering rows can therefore change the result for
        // files with several known blocks.
        for (const OldBlock& row : oldBlocks) {
            const QString block = QString::fromLatin1(row.blockName);
            if (!map.contains(block))
                continue;
            blockName = block;
            // The block name is returned separately because the settings are still stored under
            // the old name, even where the command has a new one. For "Stipavo:Pack" both are the
            // same.
            commandName = row.commandName ? QString::fromLatin1(row.commandName) : block;
            // Unlike the names, the flag is kept once set. A file with both
            // "Tensivar:KestraneAFDialog" and "Lacuvar:PorosityDialog" gives the command
            // "Lacuvar:OpenAndClosedPorosity" with the flag still true.
            restoreMaterials = restoreMaterials || row.restoreMaterials;
            found = true;
        }
        return found;
    }

    // Without this block both names stay empty, which lets a caller tell the case from a dialog
    // that merely has no command.
    if (!map.contains(QStringLiteral("Dialog")))
        return false;
    const QString name = map.getString(QStringLiteral("Dialog:Name"));
    commandName = name;
    blockName = name;
    // False doesn't mean that nothing was found: for "TMCClient" both names are filled in, but
    // there is no command to look up. The materials flag stays false on this path.
    return !isReadDirectly(name);
}

}  // namespace tessaro
