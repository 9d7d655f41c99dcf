/*
 * Combines an InputGroup with three radio buttons that choose the analysis method. The group
 * reads, writes and checks its own inputs, while readFromMap and writeToMap translate the buttons
 * to and from two extra keys. Signal connections made in buildWidgets keep the window size and the
 * TOF switch enabled or disabled to suit the selected button, so code that changes the method only
 * needs to check a button.
 */
#include "modules/statistics/dialogs/FiberParameterEstimationDlg.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboBoxInputWithWidgets.h"
#include "gui/inputs/CreateAnalyzeMaterialInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/TextInput.h"
#include "gui/inputs/UintInput.h"
#include "gui/windowhost/WindowHost.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>

namespace tessaro {

FiberParameterEstimationDlg::FiberParameterEstimationDlg()
    : TDialog(WindowHost::instance(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Fiber Parameter Estimation"));
    createButtons();
    loadCurrentSettings();
}

FiberParameterEstimationDlg::~FiberParameterEstimationDlg() = default;

QLayout* FiberParameterEstimationDlg::buildWidgets()
{
    m_group = new InputGroup(this);
    auto* grid = new QGridLayout;
    (new TextInput(m_group, QStringLiteral("Result File Name (*.tsr)"), QStringLiteral("ResultFileName"), QString()))
        ->addToLayout(grid, 0, 0);
    createAnalyzeMaterialInput(m_group, QStringLiteral("Material to analyze"), false)->addToLayout(grid, 1, 0);
    const char* axes[3] = {"X", "Y", "Z"};
    // Builds one input per axis with the axis letter in both label and key: a = 1 gives
    // "NumberOfOrientationTensorsY" in row 4. The three take rows 3 to 5, which is why the method
    // box starts at row 6.
    for (int a = 0; a < 3; ++a)
        (new UintInput(m_group, QStringLiteral("Number of orientation tensors in %1 dir").arg(QLatin1String(axes[a])),
                       QStringLiteral("NumberOfOrientationTensors%1").arg(QLatin1String(axes[a])), QString(),
                       QString(), QStringLiteral("min1")))
            ->addToLayout(grid, 3 + a, 0);

    auto* method = new QGroupBox(QStringLiteral("Method"));
    auto* methodGrid = new QGridLayout(method);
    starLength = new QRadioButton(QStringLiteral("Star Length Distribution"));
    automaticWindow = new QRadioButton(QStringLiteral("Principal Component Analysis (Automatic window size)"));
    manualWindow = new QRadioButton(QStringLiteral("Principal Component Analysis (Manual window size)"));
    methodGrid->addWidget(starLength, 0, 0);
    methodGrid->addWidget(automaticWindow, 1, 0);
    methodGrid->addWidget(manualWindow, 2, 0);
    writeTof = new BoolInput(m_group, QStringLiteral("Write TOF file"), QStringLiteral("WriteTOF"),
                             QStringLiteral("Write fiber orientation for each voxel"));
    // Shares row 0 with the star length button it depends on, as the window size shares row 2 with
    // the manual button.
    writeTof->addToLayout(methodGrid, 0, 1);
    windowSize = new UintInput(m_group, QString(), QStringLiteral("WinSize"), QStringLiteral("Voxels"), QString(),
                               QStringLiteral("min1"));
    windowSize->addToLayout(methodGrid, 2, 1);
    grid->addWidget(method, 6, 0, 1, 3);

    // Done before the connections exist, so no slot reacts to this selection and the two inputs
    // have to be disabled by hand to match it.
    automaticWindow->setChecked(true);
    windowSize->setDisabled(true);
    writeTof->setDisabled(true);
    // The button losing the selection signals first, so the input ends
    // enabled exactly while its own button is selected.
    connect(automaticWindow, &QRadioButton::toggled, windowSize, &UintInput::setDisabled);
    // For example, going from manual to star length, this connection first disables the window
    // size and the next one disables it again; the TOF switch is enabled by both of its signals.
    connect(manualWindow, &QRadioButton::toggled, windowSize, &UintInput::setEnabled);
    connect(starLength, &QRadioButton::toggled, windowSize, &UintInput::setDisabled);
    connect(automaticWindow, &QRadioButton::toggled, writeTof, &BoolInput::setDisabled);
    connect(manualWindow, &QRadioButton::toggled, writeTof, &BoolInput::setDisabled);
    connect(starLength, &QRadioButton::toggled, writeTof, &BoolInput::setEnabled);
    return grid;
}

QString FiberParameterEstimationDlg::commandName()
{
    return QStringLiteral("Filomant:FiberParameterEstimator");
}

bool FiberParameterEstimationDlg::readFromMap(SettingsMap& map)
{
    m_group->read(map);
    // A missing key counts as false and selects the manual window, although buildWidgets starts
    // with the automatic one.
    if (map.getBool(QStringLiteral("WinSizeAutomatic"), false))
        automaticWindow->setChecked(true);
    else
        manualWindow->setChecked(true);
    // Runs after the window choice so that SLD wins: checking this button unchecks whichever was
    // set above. The comparison ignores case, so "sld" matches too, and any other text leaves the
    // PCA choice in place.
    if (map.getString(QStringLiteral("Method"), QString()).toUpper() == QLatin1String("SLD"))
        starLength->setChecked(true);
    return true;
}

bool FiberParameterEstimationDlg::writeToMap(SettingsMap& map)
{
    m_group->write(map);
    map.put(QStringLiteral("Method"), starLength->isChecked() ? QStringLiteral("SLD") : QStringLiteral("PCA"));
    // With star length selected this writes 0, since only one button can be checked. Reading that
    // back selects the manual button briefly, until "Method" switches to star length.
    map.put(QStringLiteral("WinSizeAutomatic"), automaticWindow->isChecked() ? 1 : 0);
    return true;
}

bool FiberParameterEstimationDlg::checkInputs()
{
    message.clear();
    // Covers the inputs of the group only; the radio buttons take no part in the check.
    return m_group->check(message);
}

}  // namespace tessaro
