/*
 * Offers the curvature estimator's settings through an InputGroup that does the work of reading,
 * writing and checking. buildWidgets creates the group and hands it to each input together with a
 * settings key; the map methods and checkInputs then only forward to the group. The group must
 * therefore exist before any of them is called.
 */
#include "modules/statistics/dialogs/FiberCurvatureEstimationDlg.h"

#include "gui/inputs/BoolInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/TextInput.h"
#include "gui/windowhost/WindowHost.h"

#include <QGridLayout>

namespace tessaro {

FiberCurvatureEstimationDlg::FiberCurvatureEstimationDlg()
    : TDialog(WindowHost::instance(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Fiber Curvature Estimation"));
    createButtons();
    // Has to follow the creation of the widgets, since readFromMap uses m_group without a null
    // test.
    loadCurrentSettings();
}

FiberCurvatureEstimationDlg::~FiberCurvatureEstimationDlg() = default;

QLayout* FiberCurvatureEstimationDlg::buildWidgets()
{
    // The inputs below are not kept in members; the group passed to their constructors is the
    // dialog's only way to reach them later.
    m_group = new InputGroup(this);
    auto* grid = new QGridLayout;
    (new TextInput(m_group, QStringLiteral("Result File Name (*.tsr)"), QStringLiteral("ResultFileName"), QString()))
        ->addToLayout(grid, 0, 0);
    (new DoubleInput(m_group, QStringLiteral("Fiber Diameter"), QStringLiteral("FiberDiameter"), QStringLiteral("m"),
                     QStringLiteral("Fiaber Diameter is used to define limits and sampling widths."), QString()))
        ->addToLayout(grid, 1, 0);
    (new BoolInput(m_group, QStringLiteral("Make Pictures"), QStringLiteral("GenerateReport"),
                   QStringLiteral("Create reports for every analyzed fiber.")))
        ->addToLayout(grid, 3, 0);
    (new BoolInput(m_group, QStringLiteral("Use TAD data"), QStringLiteral("UseTAD"),
                   QStringLiteral("Use the analytic data of generated fiber structures to calculate curvature.\n"
                                  "Does not work for CT-scans.")))
        ->addToLayout(grid, 4, 0);
    // Rows 0, 1, 3 and 4 are occupied, and row 2 holds nothing.
    return grid;
}

QString FiberCurvatureEstimationDlg::commandName()
{
    return QStringLiteral("Filomant:FiberCurvatureEstimator");
}

bool FiberCurvatureEstimationDlg::readFromMap(SettingsMap& map)
{
    // The result is true whatever the map holds, because the group's read gives back nothing that
    // is used here.
    m_group->read(map);
    return true;
}

bool FiberCurvatureEstimationDlg::writeToMap(SettingsMap& map)
{
    m_group->write(map);
    return true;
}

bool FiberCurvatureEstimationDlg::checkInputs()
{
    message.clear();
    return m_group->check(message);
}

}  // namespace tessaro
