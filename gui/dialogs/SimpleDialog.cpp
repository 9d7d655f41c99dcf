#include "gui/dialogs/SimpleDialog.h"

#include "core/startup/MessageBox.h"
#include "gui/dialogs/CreateDialogInput.h"
#include "gui/inputs/InputGroup.h"

#include <QGridLayout>
#include <QScrollArea>

namespace tessaro {

SimpleDialog::SimpleDialog(const QString& commandName, const QString& title, const QStringList& descriptors)
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
    , m_commandName(commandName)
    , m_group(new InputGroup(this))
{
    for (const QString& descriptor : descriptors) {
        QStringList fields = descriptor.split(QLatin1Char(';'));
        // Descriptors of fewer than five fields are read with the missing ones empty.
        while (fields.size() < 5)
            fields << QString();
        const QString check = fields.mid(5).join(QLatin1Char(';'));
        createDialogInput(m_group, fields[0], fields[1], fields[2], fields[3], fields[4], check);
    }
    createButtons();
    loadCurrentSettings();
    setWindowTitle(title);
}

QLayout* SimpleDialog::buildWidgets()
{
    auto* layout = new QGridLayout;
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* page = new QWidget;
    auto* pageGrid = new QGridLayout(page);
    m_group->addToLayout(pageGrid, 0, 0);
    scroll->setWidget(page);
    layout->addWidget(scroll, 0, 0);
    return layout;
}

QString SimpleDialog::commandName()
{
    return m_commandName;
}

bool SimpleDialog::readFromMap(SettingsMap& map)
{
    m_group->read(map);
    return true;
}

bool SimpleDialog::writeToMap(SettingsMap& map)
{
    m_group->write(map);
    return false;
}

bool SimpleDialog::checkInputs()
{
    return m_group->check(message);
}

}  // namespace tessaro
