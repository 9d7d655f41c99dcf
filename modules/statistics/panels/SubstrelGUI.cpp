/*
 * Supplies the table of seven entries behind the statistics panel and leaves layout, lookup and
 * storage of the choice to StatisticsPanel. Opening an entry's options calls its dialog function,
 * while running or recording calls its command function; the two meet only in the table row, so a
 * row has to pair a dialog with the command it configures.
 */
#include "modules/statistics/panels/SubstrelGUI.h"

#include "generators/objectediting/commands/AnalyzeObjectsCmd.h"
#include "generators/objectediting/commands/TadOrientationCmd.h"
#include "generators/objectediting/dialogs/AnalyzeObjectsDialogs.h"
#include "modules/skeletons/commands/SkeletonizeCmd.h"
#include "modules/statistics/commands/ComponentAnalysisCmd.h"
#include "modules/statistics/commands/StructureInformationCmd.h"
#include "modules/statistics/commands/TwoDimStatisticsCmd.h"
#include "modules/statistics/commands/WriteStatsCmd.h"
#include "modules/statistics/dialogs/ComponentAnalysisDlg.h"
#include "modules/statistics/dialogs/OneDimStatisticsDlg.h"
#include "modules/statistics/dialogs/StructureInformationDlg.h"
#include "modules/statistics/dialogs/TadOrientationDlg.h"
#include "modules/statistics/dialogs/TwoDimStatisticsDlg.h"

namespace tessaro {

namespace {

// The dialog lives on the stack for one modal run, so a later click starts with a new object.
template <class Dialog>
void runStatisticsDialog()
{
    Dialog dialog;
    dialog.exec();
}

// Returns the base type so that one std::function signature fits each command in the table.
template <class Command>
std::unique_ptr<Cmd> makeStatisticsCommand()
{
    return std::make_unique<Command>();
}

std::vector<StatisticsPanel::Entry> statisticsEntries()
{
    // The first number is the key kept in the settings: renumbering a row makes a stored choice
    // select another entry. The last row passes an empty dialog function and leaves editable at
    // true, so its page has no "Edit..." button.
    return {
        {0, QStringLiteral("Structure Information"), runStatisticsDialog<StructureInformationDlg>,
         makeStatisticsCommand<StructureInformationCmd>},
        {1, QStringLiteral("Connected Components"), runStatisticsDialog<ComponentAnalysisDlg>,
         makeStatisticsCommand<ComponentAnalysisCmd>},
        {2, QStringLiteral("1D Statistics"), runStatisticsDialog<OneDimStatisticsDlg>,
         makeStatisticsCommand<WriteStatsCmd>},
        {3, QStringLiteral("2D Statistics"), runStatisticsDialog<TwoDimStatisticsDlg>,
         makeStatisticsCommand<TwoDimStatisticsCmd>},
        {4, QStringLiteral("Analyze Objects"), runStatisticsDialog<AnalyzeObjectsDialogs>,
         makeStatisticsCommand<AnalyzeObjectsCmd>},
        {5, QStringLiteral("Tad-Objects Orientation"), runStatisticsDialog<TadOrientationDlg>,
         makeStatisticsCommand<TadOrientationCmd>},
        {6, QStringLiteral("Skeletonizer"), {}, makeStatisticsCommand<SkeletonizeCmd>},
    };
}

}  // namespace

// The title is the prefix of the stored mode, "Substrel:GUI:Mode". The adjacent literals join into
// a single tool tip that belongs to the whole chooser, not to one entry.
SubstrelGUI::SubstrelGUI(QWidget* parent)
    : StatisticsPanel(QStringLiteral("Substrel"), statisticsEntries(),
                      QStringLiteral("Connected Components: find and analyze regions of voxels with a given "
                                     "neighborhood definition.\n"
                                     "1d Statistics: layer-wise data for the solid volume fraction.\n"
                                     "2d Statistics: ray-wise data for the solid volume fraction and the number of "
                                     "objects.\n"
                                     "Analyze Objects: analyzes tad-data or t32/leS-files, which are 3d images with "
                                     "32 bit data."
                                     "Skeletonizer: create a skeleton of the current geometry."),
                      parent)
{
}

SubstrelGUI::~SubstrelGUI() = default;

}  // namespace tessaro
