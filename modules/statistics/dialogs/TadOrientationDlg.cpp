/*
 * Lets the user choose a result file and one object type for an orientation measurement. The type
 * choices are collected from the objects held by the core while the widgets are being built, so
 * objects added later do not appear in an open dialog. Both inputs belong to one InputGroup, which
 * carries their values to and from the settings map and checks them.
 */
#include "modules/statistics/dialogs/TadOrientationDlg.h"

#include "app/core/TS.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/TextInput.h"
#include "gui/windowhost/WindowHost.h"
#include "structure/objects/BaseTAD.h"

#include <QGridLayout>
#include <QStringList>

namespace tessaro {

namespace {

// The core's "no objects" state, the one clearTAD leaves.
constexpr int kNoObjectsState = 2;

// The distinct type names of the objects in memory, in order of appearance.
QStringList objectTypeNames()
{
    QStringList names;
    // The state is tested before the objects are fetched, so in the empty state the list stays
    // empty and the chooser gets no items.
    if (TS::instance().getTADState() == kNoObjectsState)
        return names;
    for (const BaseTAD* object : getTadObjects()) {
        const QString name = object->typeName();
        if (!names.contains(name))
            names << name;
    }
    return names;
}

}  // namespace

TadOrientationDlg::TadOrientationDlg()
    : TDialog(WindowHost::instance(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Tad-Object Orientation"));
    createButtons();
    loadCurrentSettings();
}

TadOrientationDlg::~TadOrientationDlg() = default;

QLayout* TadOrientationDlg::buildWidgets()
{
    m_group = new InputGroup(this);
    auto* grid = new QGridLayout;
    auto* file = new TextInput(m_group, QStringLiteral("Result File Name (*.tsr)"), QStringLiteral("ResultFileName"),
                               QString());
    file->addToLayout(grid, 0, 0);
    // The joined string serves as both labels and keys, so the stored value is the type name
    // itself. A type name must therefore not contain the separator.
    const QString types = objectTypeNames().join(QLatin1Char(';'));
    typeInput = new ComboInput(m_group, QStringLiteral("Orientation for Type"), QStringLiteral("Type"), types, types,
                               QString());
    typeInput->addToLayout(grid, 1, 0);
    return grid;
}

QString TadOrientationDlg::commandName()
{
    return QStringLiteral("Substrel:TadOrientation");
}

bool TadOrientationDlg::readFromMap(SettingsMap& map)
{
    m_group->read(map);
    return true;
}

bool TadOrientationDlg::writeToMap(SettingsMap& map)
{
    m_group->write(map);
    return true;
}

bool TadOrientationDlg::checkInputs()
{
    message.clear();
    return m_group->check(message);
}

}  // namespace tessaro
