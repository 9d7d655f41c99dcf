/*
 * Asks for a single result file name and leaves its reading, writing and checking to an InputGroup
 * that buildWidgets creates.
 */
#include "modules/statistics/dialogs/ResultNormDlg.h"

#include "gui/inputs/InputGroup.h"
#include "gui/inputs/TextInput.h"
#include "gui/windowhost/WindowHost.h"

#include <QGridLayout>

namespace tessaro {

ResultNormDlg::ResultNormDlg()
    : TDialog(WindowHost::instance(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Compute Result Norm"));
    createButtons();
    // Needs m_group, so it has to come after the widgets are built.
    loadCurrentSettings();
}

ResultNormDlg::~ResultNormDlg() = default;

QLayout* ResultNormDlg::buildWidgets()
{
    m_group = new InputGroup(this);
    auto* grid = new QGridLayout;
    // The key "ResultFileName" ties this field to the map; the group uses it for both loading and
    // saving.
    auto* input = new TextInput(m_group, QStringLiteral("Result File Name (*.tsr)"), QStringLiteral("ResultFileName"),
                                QString());
    input->addToLayout(grid, 0, 0);
    return grid;
}

QString ResultNormDlg::commandName()
{
    return QStringLiteral("Substrel:ComputeResultNorm");
}

bool ResultNormDlg::readFromMap(SettingsMap& map)
{
    m_group->read(map);
    return true;
}

bool ResultNormDlg::writeToMap(SettingsMap& map)
{
    m_group->write(map);
    return true;
}

bool ResultNormDlg::checkInputs()
{
    // Drops any text left from an earlier check.
    message.clear();
    return m_group->check(message);
}

}  // namespace tessaro
