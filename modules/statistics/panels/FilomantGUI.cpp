/*
 * Describes the panel as a table of three entries, each pairing a function that runs a dialog with
 * one that makes a command. StatisticsPanel turns the table into widgets and calls these functions
 * on demand.
 */
#include "modules/statistics/panels/FilomantGUI.h"

#include "modules/statistics/commands/FiberCurvatureEstimatorCmd.h"
#include "modules/statistics/commands/FiberDiameterEstimatorCmd.h"
#include "modules/statistics/commands/FiberParameterEstimatorCmd.h"
#include "modules/statistics/dialogs/FiberCurvatureEstimationDlg.h"
#include "modules/statistics/dialogs/FiberDiameterEstimationDlg.h"
#include "modules/statistics/dialogs/FiberParameterEstimationDlg.h"

namespace tessaro {

namespace {

// Builds a new dialog per call and blocks until it closes; its result code is not used.
template <class Dialog>
void runFibreDialog()
{
    Dialog dialog;
    dialog.exec();
}

template <class Command>
std::unique_ptr<Cmd> makeFibreCommand()
{
    return std::make_unique<Command>();
}

std::vector<StatisticsPanel::Entry> fibreEntries()
{
    return {
        {0, QStringLiteral("Estimate Fiber Diameters"), runFibreDialog<FiberDiameterEstimationDlg>,
         makeFibreCommand<FiberDiameterEstimatorCmd>},
        {1, QStringLiteral("Estimate Fiber Orientations"), runFibreDialog<FiberParameterEstimationDlg>,
         makeFibreCommand<FiberParameterEstimatorCmd>},
        {2, QStringLiteral("Estimate Fiber Curvature"), runFibreDialog<FiberCurvatureEstimationDlg>,
         makeFibreCommand<FiberCurvatureEstimatorCmd>},
    };
}

}  // namespace

// The title also prefixes the settings key, here "Filomant:GUI:Mode", so changing it loses the
// stored choice.
FilomantGUI::FilomantGUI(QWidget* parent) : StatisticsPanel(QStringLiteral("Filomant"), fibreEntries(), QString(), parent)
{
}

FilomantGUI::~FilomantGUI() = default;

}  // namespace tessaro
