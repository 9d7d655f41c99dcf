/*
 * Lays out a result file name and three material ID rows, all built on one InputGroup, and leaves
 * reading, writing and checking to that group.
 */
#include "modules/poreanalysis/dialogs/ContactLineDlg.h"

#include "gui/inputs/InputGroup.h"
#include "gui/inputs/MaterialIDInput.h"
#include "gui/inputs/TextInput.h"

#include <QGridLayout>

namespace tessaro {

ContactLineDlg::ContactLineDlg() : TDialog(nullptr, Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Estimate Three-Phase Contact Line"));
    createButtons();
    loadCurrentSettings();
}

ContactLineDlg::~ContactLineDlg() = default;

QLayout* ContactLineDlg::buildWidgets()
{
    auto* grid = new QGridLayout;
    // Must exist before the rows, which take it in their constructors.
    inputs = new InputGroup(this);
    (new TextInput(inputs, QStringLiteral("Result File Name (*.tsr)"), QStringLiteral("ResultFileName"), QString()))
        ->addToLayout(grid, 0, 0);
    // The index is shifted by one for label, key and grid row: i = 0 gives "MaterialID1" in row 1,
    // below the file name in row 0.
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i + 1);
        ids[i] = new MaterialIDInput(inputs, QStringLiteral("MaterialID ") + n, QStringLiteral("MaterialID") + n,
                                     QString());
        ids[i]->addToLayout(grid, i + 1, 0);
    }
    return grid;
}

bool ContactLineDlg::readFromMap(SettingsMap& map)
{
    inputs->read(map);
    return true;
}

bool ContactLineDlg::writeToMap(SettingsMap& map)
{
    inputs->write(map);
    return true;
}

bool ContactLineDlg::checkInputs()
{
    return inputs->check(message);
}

}  // namespace tessaro
