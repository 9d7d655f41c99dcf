/*
 * Collects a result file name and a material selection for the diameter estimator. Both inputs
 * belong to one InputGroup created in buildWidgets, and reading, writing and checking are passed
 * on to it, so a new input registered with the group needs no change in those methods.
 */
#include "modules/statistics/dialogs/FiberDiameterEstimationDlg.h"

#include "gui/inputs/ComboBoxInputWithWidgets.h"
#include "gui/inputs/CreateAnalyzeMaterialInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/TextInput.h"
#include "gui/windowhost/WindowHost.h"

#include <QGridLayout>

namespace tessaro {

FiberDiameterEstimationDlg::FiberDiameterEstimationDlg()
    : TDialog(WindowHost::instance(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Fiber Diameter Estimation"));
    createButtons();
    // Must stay behind the creation of the widgets: m_group is null until buildWidgets has run.
    loadCurrentSettings();
}

FiberDiameterEstimationDlg::~FiberDiameterEstimationDlg() = default;

QLayout* FiberDiameterEstimationDlg::buildWidgets()
{
    m_group = new InputGroup(this);
    auto* grid = new QGridLayout;
    (new TextInput(m_group, QStringLiteral("Result File Name (*.tsr)"), QStringLiteral("ResultFileName"), QString()))
        ->addToLayout(grid, 0, 0);
    // The helper creates the material input for the given group and returns it, so only its place
    // in the grid is decided here.
    createAnalyzeMaterialInput(m_group, QStringLiteral("Material to Analyze"), false)->addToLayout(grid, 1, 0);
    return grid;
}

QString FiberDiameterEstimationDlg::commandName()
{
    return QStringLiteral("Filomant:FiberDiameterEstimator");
}

bool FiberDiameterEstimationDlg::readFromMap(SettingsMap& map)
{
    m_group->read(map);
    return true;
}

bool FiberDiameterEstimationDlg::writeToMap(SettingsMap& map)
{
    m_group->write(map);
    return true;
}

bool FiberDiameterEstimationDlg::checkInputs()
{
    // The group receives a cleared message, so nothing from a previous check remains in it.
    message.clear();
    return m_group->check(message);
}

}  // namespace tessaro
