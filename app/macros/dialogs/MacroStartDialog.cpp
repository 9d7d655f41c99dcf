/*
 * Collects the options for a new recording and starts the recorder with them. All inputs belong to
 * one InputGroup, which lays them out, checks them and moves their values to and from a settings
 * map by key. checkInputs settles the file suffix, and applySettings passes the values on and
 * reports failure through message and a false result. The python box governs two other inputs, the
 * XML box and the file name.
 */
#include "app/macros/dialogs/MacroStartDialog.h"

#include "app/core/ProjectPath.h"
#include "app/macros/MacroRecorder.h"
#include "core/settings/SettingsMap.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/TextInput.h"

#include <QFileInfo>
#include <QGridLayout>

#include <exception>

namespace tessaro {

MacroStartDialog::MacroStartDialog(QWidget* parent)
    : TDialog(parent, Qt::WindowFlags(), true, false)
{
    // buildWidgets, readFromMap and writeToMap all use the group, so it and its inputs are made
    // before the base class calls below.
    group = new InputGroup(this);
    usePython = new BoolInput(group, QStringLiteral("Store macros in python syntax"), QStringLiteral("UsePythonSyntax"),
                              QString());
    useXml = new BoolInput(group, QStringLiteral("Store macros in XML style"), QStringLiteral("UseXMLStyle"), QString());
    useRelativePath = new BoolInput(group, QStringLiteral("Use relative paths in macros"),
                                    QStringLiteral("UseRelativePath"), QString());
    ownFolder = new BoolInput(group, QStringLiteral("Record macros to new folders"), QStringLiteral("RecordToOwnFolder"),
                              QStringLiteral("If checked, macros get recorded to folder with name as in .tmc file name."));
    setPreferences = new BoolInput(
        group, QStringLiteral("Store general preferences in macro"), QStringLiteral("SetPreferences"),
        QStringLiteral("By choosing this option, the macro will start with the 'Tessaro:Preferences' command."));
    fileName = new TextInput(group, QStringLiteral("File Name"), QStringLiteral("FileName"),
                             QStringLiteral("Macro file *.tmc/*.py will be stored in the current project folder.\n"
                                            "You cannot give absolute paths here.\n"));
    // Connected before the settings are loaded, so that a change of the python box during loading
    // already adjusts the XML box and the suffix.
    connect(usePython, &QCheckBox::stateChanged, this, &MacroStartDialog::usePythonChanged);
    createButtons();
    loadCurrentSettings();
    setWindowTitle(QStringLiteral("Start Macro Recording"));
}

MacroStartDialog::~MacroStartDialog() = default;

QLayout* MacroStartDialog::buildWidgets()
{
    auto* grid = new QGridLayout;
    group->addToLayout(grid, 1, 1);
    return grid;
}

QString MacroStartDialog::commandName()
{
    return QStringLiteral("Tessaro:MacroStartDialog");
}

bool MacroStartDialog::readFromMap(SettingsMap& map)
{
    group->read(map);
    return true;
}

bool MacroStartDialog::writeToMap(SettingsMap& map)
{
    group->write(map);
    return true;
}

void MacroStartDialog::fixFileNameSuffix()
{
    const QString text = fileName->text();
    // completeBaseName drops the folder and whatever follows the last dot: with python off,
    // sub/scan.v2.py becomes scan.v2.tmc. An empty name becomes the bare suffix.
    const QString fixed = QFileInfo(text).completeBaseName()
                          + (usePython->isChecked() ? QStringLiteral(".py") : QStringLiteral(".tmc"));
    if (fixed != text)
        fileName->setText(fixed);
}

void MacroStartDialog::usePythonChanged(int state)
{
    if (state == Qt::Checked) {
        // Scripts have no XML style: the choice is cleared and greyed.
        useXml->setGUIMode(Inactive);
        // Has to precede setCheckable(false), because Qt ignores setChecked on a button that is
        // not checkable.
        useXml->setChecked(false);
        useXml->setCheckable(false);
    } else {
        useXml->setGUIMode(Active);
        // Made checkable first for the same reason. XML style comes back checked, whatever was
        // chosen before python was switched on.
        useXml->setCheckable(true);
        useXml->setChecked(true);
    }
    fixFileNameSuffix();
}

bool MacroStartDialog::checkInputs()
{
    // The name may have been typed after the python box last changed, so the suffix is settled
    // again before the check.
    fixFileNameSuffix();
    message.clear();
    return group->check(message);
}

bool MacroStartDialog::applySettings()
{
    // A local map carries the values from the inputs to the recorder, so this step writes no
    // stored settings.
    SettingsMap values;
    group->write(values);
    const QString name = values.getString(QStringLiteral("FileName"));
    const bool relative = values.getBool(QStringLiteral("UseRelativePath"));
    const bool own = values.getBool(QStringLiteral("RecordToOwnFolder"));
    const bool xml = values.getBool(QStringLiteral("UseXMLStyle"));
    const bool python = values.getBool(QStringLiteral("UsePythonSyntax"));
    const bool preferences = values.getBool(QStringLiteral("SetPreferences"));

    useRelativeMacroPaths = relative;
    try {
        MacroRecorder::instance().start(name, xml, own, preferences, python);
    } catch (const std::exception& error) {
        message = QString::fromUtf8(error.what());
        return false;
    }
    // start can return without throwing and still not record, as when the user cancels it, so the
    // recorder's state decides the result.
    if (!MacroRecorder::isRecording()) {
        message = QStringLiteral("Could not start macro recording.\n");
        return false;
    }
    return true;
}

}  // namespace tessaro
