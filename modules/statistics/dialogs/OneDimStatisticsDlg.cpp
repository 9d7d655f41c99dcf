/*
 * Edits the 1D statistics settings with a mix of grouped inputs and plain Qt buttons. The
 * InputGroup carries the file name, background and inlet/outlet values, while the direction boxes
 * and method buttons are transferred by hand in readFromMap and writeToMap. Two slots,
 * methodChanged and bgModeChanged, derive the visibility of dependent inputs from the current
 * selection. They run on signals and once more at the end of readFromMap.
 */
#include "modules/statistics/dialogs/OneDimStatisticsDlg.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/FileInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/MaterialIDInput.h"
#include "gui/inputs/PoreMaterialInfo.h"
#include "gui/windowhost/WindowHost.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tessaro {

OneDimStatisticsDlg::OneDimStatisticsDlg()
    : TDialog(WindowHost::instance(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("1D Statistics"));
    createButtons();
    loadCurrentSettings();
}

OneDimStatisticsDlg::~OneDimStatisticsDlg() = default;

QLayout* OneDimStatisticsDlg::buildWidgets()
{
    m_group = new InputGroup(this);
    auto* grid = new QGridLayout;
    auto* file = new FileInput(m_group, QStringLiteral("Result File Name"), QStringLiteral("ResultFileName"),
                               QStringLiteral("tsr"), QString(), QString());
    file->addToLayout(grid, 0, 0);

    auto* directionBox = new QGroupBox(QStringLiteral("Direction"));
    auto* directionRow = new QHBoxLayout(directionBox);
    const char* axes[3] = {"X", "Y", "Z"};
    for (std::size_t a = 0; a < 3; ++a) {
        directions[a] = new QCheckBox(QString::fromLatin1(axes[a]));
        directionRow->addWidget(directions[a]);
    }
    grid->addWidget(directionBox, 1, 0, 1, 3);

    // The order of the entries matters, because bgModeChanged takes index 0 as "Pore".
    backgroundMode = new ComboInput(
        m_group, QStringLiteral("Background Mode"), QStringLiteral("BackgroundMode"), QStringLiteral("Pore;GivenID"),
        QStringLiteral("Pore;GivenID"),
        QStringLiteral("Pore: uses all 'Pore' materials as background.\n"
                       "GivenID: one can specify a certain 'MaterialID' as background."));
    backgroundMode->addToLayout(grid, 2, 0);
    backgroundID = new MaterialIDInput(m_group, QStringLiteral("Background MaterialID"), QStringLiteral("BackgroundID"),
                                       QString());
    backgroundID->addToLayout(grid, 3, 0);
    // Starts hidden to match the "Pore" mode; the combo box is connected only at the end of this
    // method.
    backgroundID->setGUIMode(Hidden);

    auto* methodBox = new QGroupBox(QStringLiteral("Method"));
    auto* methodColumn = new QVBoxLayout(methodBox);
    // The position in this list is the number stored as "Method". methodChanged also relies on 0
    // and 3 being the entries without inlet/outlet.
    const char* texts[6] = {"Homogeneous media",
                            "Homogeneous media with inlet/outlet",
                            "Homogeneous media with non-empty inlet/outlet",
                            "Gradient    media",
                            "Gradient    media with inlet/outlet",
                            "Gradient    media with non-empty inlet/outlet"};
    for (std::size_t m = 0; m < 6; ++m) {
        methods[m] = new QRadioButton(QString::fromLatin1(texts[m]));
        methodColumn->addWidget(methods[m]);
        // methodChanged uses writeFile, which is created further down, so no button may be checked
        // before that point.
        connect(methods[m], &QRadioButton::toggled, this, &OneDimStatisticsDlg::methodChanged);
    }
    grid->addWidget(methodBox, 4, 0, 1, 3);

    writeFile = new BoolInput(m_group, QStringLiteral("Write Inlet and Outlet to tst-File"), QStringLiteral("WriteFile"),
                              QString());
    writeFile->addToLayout(grid, 5, 0);
    grid->addWidget(new PoreMaterialInfo, 6, 0, 1, 3);

    connect(backgroundMode, &QComboBox::currentIndexChanged, this, &OneDimStatisticsDlg::bgModeChanged);
    return grid;
}

QString OneDimStatisticsDlg::commandName()
{
    return QStringLiteral("Substrel:SaveStatistics");
}

void OneDimStatisticsDlg::methodChanged()
{
    // Looks for the first checked button and stays at -1 if there is none. A change of method
    // triggers this slot twice, once for each button involved, which does no harm because the
    // state is worked out afresh.
    int selected = -1;
    for (std::size_t m = 0; m < methods.size() && selected < 0; ++m)
        if (methods[m]->isChecked())
            selected = int(m);
    // True for 1, 2, 4 and 5. Methods 0 and 3 hide the switch, and so does having no selection.
    const bool ramps = selected >= 0 && selected != 0 && selected != 3;
    writeFile->setGUIMode(ramps ? Active : Hidden);
}

void OneDimStatisticsDlg::bgModeChanged(int index)
{
    // Any index other than 0 shows the ID, including the -1 that Qt reports for no selection.
    backgroundID->setGUIMode(index == 0 ? Hidden : Active);
}

bool OneDimStatisticsDlg::readFromMap(SettingsMap& map)
{
    m_group->read(map);
    const char* keys[3] = {"DirectionX", "DirectionY", "DirectionZ"};
    for (std::size_t a = 0; a < 3; ++a)
        directions[a]->setChecked(map.getBool(QString::fromLatin1(keys[a])));
    const int method = map.getInt(QStringLiteral("Method"));
    // Guards the array access. A stored 6 or -1 leaves the present selection as it was.
    if (method >= 0 && method < 6)
        methods[std::size_t(method)]->setChecked(true);
    // Called directly because Qt emits no signal when the loaded value equals the current one, and
    // the visibility must be right in that case too.
    methodChanged();
    bgModeChanged(backgroundMode->currentIndex());
    return true;
}

bool OneDimStatisticsDlg::writeToMap(SettingsMap& map)
{
    m_group->write(map);
    const char* keys[3] = {"DirectionX", "DirectionY", "DirectionZ"};
    for (std::size_t a = 0; a < 3; ++a)
        map.put(QString::fromLatin1(keys[a]), directions[a]->isChecked());
    // Stays 0, the first method, if no button is checked.
    int method = 0;
    for (std::size_t m = 0; m < methods.size(); ++m) {
        if (methods[m]->isChecked()) {
            method = int(m);
            break;
        }
    }
    map.put(QStringLiteral("Method"), method);
    return true;
}

bool OneDimStatisticsDlg::checkInputs()
{
    message.clear();
    // Checks the grouped inputs only, so the directions and the method do not affect the result.
    return m_group->check(message);
}

}  // namespace tessaro
