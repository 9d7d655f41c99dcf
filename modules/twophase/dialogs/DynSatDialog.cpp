/*
 * Edits the dynamic saturation settings by moving them between a SettingsMap and three groups of
 * widgets: file name, interface parameters and intrusion side. Reading, writing and checking all
 * use the widgets that buildWidgets creates, so it must have run before them.
 */
#include "modules/twophase/dialogs/DynSatDialog.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "modules/twophase/dialogs/YoungLaplaceBox.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace tessaro {

DynSatDialog::DynSatDialog(QWidget* parent)
    : TDialog(parent ? parent : programMainWindow(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Wetting Parameters"));
    createButtons();
    loadCurrentSettings();
}

DynSatDialog::~DynSatDialog() = default;

QLayout* DynSatDialog::buildWidgets()
{
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Result File Name (*.tsr)")), 0, 0);
    m_file = new QLineEdit;
    grid->addWidget(m_file, 0, 1);
    m_interface = new YoungLaplaceBox;
    grid->addWidget(m_interface, 1, 0, 1, 2);
    auto* sides = new QGroupBox(QStringLiteral("Non-Wetting Phase Intrusion Side"));
    auto* sideGrid = new QGridLayout(sides);
    const char* const names[6] = {"X+", "X-", "Y+", "Y-", "Z+", "Z-"};
    for (int d = 0; d < 6; ++d) {
        // One parent box: exactly one side at a time.
        m_sides[std::size_t(d)] = new QRadioButton(QString::fromLatin1(names[d]), sides);
        // Each axis gets a column with plus above minus: Z- has d = 5 and lands in row 1, column
        // 2.
        sideGrid->addWidget(m_sides[std::size_t(d)], d % 2, d / 2);
    }
    grid->addWidget(sides, 2, 0, 1, 2);
    return grid;
}

bool DynSatDialog::readFromMap(SettingsMap& map)
{
    m_interface->read(map);
    m_file->setText(map.getString(QStringLiteral("FileName"), QString()));
    const int direction = map.getInt(QStringLiteral("Direction"), -1);
    // A missing key gives -1, and like any other value outside 0 to 5 it leaves the checked side
    // as it was.
    if (direction >= 0 && direction < 6)
        m_sides[std::size_t(direction)]->setChecked(true);
    return true;
}

bool DynSatDialog::writeToMap(SettingsMap& map)
{
    m_interface->write(map);
    map.put(QStringLiteral("FileName"), m_file->text());
    // With no side checked, 0 (X+) is written.
    int direction = 0;
    for (int d = 0; d < 6; ++d)
        if (m_sides[std::size_t(d)]->isChecked())
            direction = d;
    map.put(QStringLiteral("Direction"), direction, QString());
    return true;
}

bool DynSatDialog::checkInputs()
{
    // Cleared first so that text from an earlier check does not linger.
    message.clear();
    return m_interface->check(message);
}

}  // namespace tessaro
