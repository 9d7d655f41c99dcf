/*
 * Asks for one unsigned number per axis and leaves reading, writing and checking to an InputGroup.
 * buildWidgets creates the group and its inputs, so it has to run before the other methods use the
 * group.
 */
#include "gui/objecteditors/dialogs/PerDomainCopiesDialog.h"

#include "core/startup/MessageBox.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/UintInput.h"

#include <QGridLayout>

namespace tessaro {

PerDomainCopiesDialog::PerDomainCopiesDialog() : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Add Periodic Copies"));
    createButtons();
    loadCurrentSettings();
}

PerDomainCopiesDialog::~PerDomainCopiesDialog() = default;

QLayout* PerDomainCopiesDialog::buildWidgets()
{
    group = new InputGroup(this);
    auto* grid = new QGridLayout;
    const char* axes[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        const QString axis = QString::fromLatin1(axes[i]);
        // The axis letter goes into both the label and the settings key: i = 0 gives "Copies in
        // X-Direction" and "PeriodicCopiesX". Changing the letters would therefore also change the
        // stored keys.
        copies[i] = new UintInput(group, QStringLiteral("Copies in %1-Direction").arg(axis),
                                  QStringLiteral("PeriodicCopies") + axis, QString(), QString(), QString());
        copies[i]->addToLayout(grid, i, 0);
    }
    return grid;
}

bool PerDomainCopiesDialog::readFromMap(SettingsMap& map)
{
    group->read(map);
    return true;
}

bool PerDomainCopiesDialog::writeToMap(SettingsMap& map)
{
    group->write(map);
    return true;
}

bool PerDomainCopiesDialog::checkInputs()
{
    return group->check(message);
}

}  // namespace tessaro
