/*
 * Offers a single choice, whether fibres are cut to the domain before export, and passes loading,
 * storing and checking on to the input group m_top.
 */
#include "modules/export/gui/dialogs/ExportAbaqusBeamDlg.h"

#include "core/startup/MessageBox.h"
#include "gui/inputs/BoolInput.h"

#include <QGridLayout>

namespace tessaro {

ExportAbaqusBeamDlg::ExportAbaqusBeamDlg()
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
{
    // The widgets must exist before the settings are loaded into them.
    setWindowTitle(QStringLiteral("Export to Abaqus beam elements"));
    createButtons();
    loadCurrentSettings();
}

ExportAbaqusBeamDlg::~ExportAbaqusBeamDlg() = default;

QLayout* ExportAbaqusBeamDlg::buildWidgets()
{
    auto* grid = new QGridLayout;
    // The input is tied to m_top under the key CutToDomain, so readFromMap and writeToMap need no
    // line of their own for it.
    m_cut = new BoolInput(&m_top, QStringLiteral("Cut Fibers to Domain"), QStringLiteral("CutToDomain"),
                          QStringLiteral("Cut Fibers to domain before exporting."));
    m_cut->addToLayout(grid, 0, 0);
    return grid;
}

bool ExportAbaqusBeamDlg::readFromMap(SettingsMap& map)
{
    m_top.read(map);
    return true;
}

bool ExportAbaqusBeamDlg::writeToMap(SettingsMap& map)
{
    m_top.write(map);
    return true;
}

bool ExportAbaqusBeamDlg::checkInputs()
{
    message.clear();
    return m_top.check(message);
}

}  // namespace tessaro
