#include "gui/dialogs/TDialog.h"

#include "app/commands/CmdError.h"
#include "app/commands/CmdQueue.h"
#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ReplacementFile.h"
#include "core/results/FileHeader.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "gui/dialogs/DialogSettingsFile.h"
#include "gui/dialogs/RunGuarded.h"

#include <QFile>

#include <memory>
#include <stdexcept>

namespace tessaro {

namespace {

const QString materialsKey = QStringLiteral("ConstituentMaterials");

void warn(const QString& title, const QString& text)
{
    messageBoxWarning(nullptr, title, text, MsgOk, MsgOk);
}

}  // namespace

TDialog::TDialog(QWidget* parent, Qt::WindowFlags flags, bool showLogo, bool closeOnly)
    : TSDialog(parent, flags, showLogo, closeOnly)
{
}

TDialog::~TDialog() = default;

void TDialog::writeMaterialsToMap(SettingsMap&)
{
}

bool TDialog::checkInputs()
{
    return true;
}

bool TDialog::applySettings()
{
    return true;
}

void TDialog::writeInto(SettingsMap& map)
{
    map.setPrefix(commandName());
    runGuarded(this, [&] { writeToMap(map); });
    runGuarded(this, [&] { writeMaterialsToMap(map); });
    map.resetPrefix();
}

bool TDialog::checkWriteAndApply(const QString& checkFailureTitle)
{
    if (!runGuarded(this, [this] { return checkInputs(); }, false)) {
        warn(checkFailureTitle, message);
        return false;
    }
    writeInto(SettingsStore::instance().current);
    if (!runGuarded(this, [this] { return applySettings(); }, false)) {
        warn(QStringLiteral("Can't Apply"), message);
        return false;
    }
    return true;
}

void TDialog::clickedOk()
{
    if (checkWriteAndApply(QStringLiteral("Wrong Choice of Parameters")))
        accept();
}

void TDialog::clickedApply()
{
    checkWriteAndApply(QStringLiteral("Can't Apply"));
}

void TDialog::clickedSetStartup()
{
    if (!runGuarded(this, [this] { return checkInputs(); }, false)) {
        warn(QStringLiteral("Cannot set Startup Settings"), message);
        return;
    }
    SettingsStore& store = SettingsStore::instance();
    writeInto(store.startupSettings);
    if (!store.saveStartupSettings())
        warn(QStringLiteral("Cannot set Startup Settings"), store.startupSettings.errorText());
}

void TDialog::restoreFrom(SettingsMap& source)
{
    source.setPrefix(commandName());
    if (source.contains(materialsKey)
        && messageBoxQuestion(nullptr, QStringLiteral("Tessaro"),
                              QStringLiteral("Do you want to update the 'ConstituentMaterials'?"), MsgYes | MsgNo,
                              MsgYes)
               == MsgNo) {
        // The widgets get the current materials from a copy: the stored
        // defaults and start-up settings, and so the start-up file, stay as
        // they are.
        SettingsMap copy(source);
        copy.setPrefix(commandName());
        SettingsMap& current = SettingsStore::instance().current;
        copy.remove(materialsKey);
        copy.push(materialsKey);
        current.setPrefix(materialsKey);
        copy.merge(&current);
        current.resetPrefix();
        copy.pop(1);
        if (!runGuarded(this, [&] { return readFromMap(copy); }, false))
            warn(QStringLiteral("Cannot restore settings"), QStringLiteral("StringMap is corrupt:\n") + message);
        source.resetPrefix();
        return;
    }
    if (!runGuarded(this, [&] { return readFromMap(source); }, false))
        warn(QStringLiteral("Cannot restore settings"), QStringLiteral("StringMap is corrupt:\n") + message);
    source.resetPrefix();
}

void TDialog::clickedRestore()
{
    restoreFrom(SettingsStore::instance().builtinDefaults);
}

void TDialog::clickedRestoreStartup()
{
    restoreFrom(SettingsStore::instance().startupSettings);
}

void TDialog::loadCurrentSettings()
{
    SettingsMap& current = SettingsStore::instance().current;
    try {
        current.setPrefix(commandName());
        if (!runGuarded(this, [&] { return readFromMap(current); }, false))
            warn(QStringLiteral("Cannot load settings"), QStringLiteral("StringMap is corrupt:\n") + message);
    } catch (const std::runtime_error& error) {
        warn(QStringLiteral("Cannot load settings"), QString::fromUtf8(error.what()));
    }
    current.resetPrefix();
}

QString TDialog::fileRememberKey()
{
    return QStringLiteral("TDialog") + commandName();
}

void TDialog::clickedSave()
{
    if (!runGuarded(this, [this] { return checkInputs(); }, false)) {
        messageBoxCritical(nullptr, QStringLiteral("Cannot save settings"), message, MsgOk, MsgOk);
        return;
    }
    const QString fileName = selectSaveFileName(fileRememberKey(), dialogSettingsFilter());
    if (fileName.isEmpty())
        return;
    saveSettingsFile(fileName);
}

bool TDialog::saveSettingsFile(const QString& fileName)
{
    // Written beside the target and renamed over it only when complete, so
    // that a failed save leaves the previous file as it was.
    ReplacementFile file(fileName);
    if (!file.stream()) {
        messageBoxCritical(nullptr, QStringLiteral("Cannot save settings"),
                           QStringLiteral("Cannot open file for writing."), MsgOk, MsgOk);
        return false;
    }
    const QString name = commandName();
    SettingsMap values;
    values.setPrefix(name);
    runGuarded(this, [&] { writeToMap(values); });
    values.resetPrefix();
    QString valueText;
    values.toText(valueText, true, false);
    SettingsMap::alignMapText(valueText);

    const QString text = QStringLiteral("<Header>\n") + FileHeader().toText() + QStringLiteral("</Header>\n\n")
                         + QStringLiteral("<Dialog>\n  Name ") + name + QStringLiteral("\n</Dialog>\n\n") + valueText;
    if (!file.write(text.toUtf8()) || !file.commit()) {
        messageBoxCritical(nullptr, QStringLiteral("Cannot save settings"),
                           QStringLiteral("Error while writing file '") + fileName + QStringLiteral("': ")
                               + file.errorString(),
                           MsgOk, MsgOk);
        return false;
    }
    return true;
}

void TDialog::clickedLoad()
{
    const QString fileName = selectFile(fileRememberKey(), dialogSettingsFilter());
    if (fileName.isEmpty())
        return;
    loadSettingsFile(fileName);
}

void TDialog::loadSettingsFile(const QString& fileName)
{
    SettingsStore::instance().current.clearError();
    SettingsMap fileMap;
    if (!fileMap.readFile(fileName)) {
        // Nothing of a file that does not parse is read.
        warn(QStringLiteral("Cannot load settings"), fileMap.errorText());
        return;
    }
    fileMap.resetPrefix();

    int release = UnknownRelease;
    if (fileMap.contains(keys::Header)) {
        fileMap.push(keys::Header);
        QString headerText;
        fileMap.toText(headerText, false, true);
        FileHeader header;
        header.parse(headerText);
        release = header.getReleaseNumber();
        fileMap.pop(1);
    }

    QString fileCommand;
    QString blockName;
    bool restoreMaterials = false;
    if (findDialogName(fileMap, release, fileCommand, blockName, restoreMaterials)) {
        logDebug("The name of the dialog is: %s.\n", blockName.toUtf8().constData());
        if (fileCommand == commandName()) {
            loadRecognisedFile(fileMap, release, fileCommand, blockName, restoreMaterials);
        } else {
            warn(QStringLiteral("Cannot load settings"),
                 QStringLiteral("You try to load a *.tps file which belongs to '") + fileCommand
                     + QStringLiteral("'\ninto the dialog '") + commandName()
                     + QStringLiteral("'. This is not possible."));
        }
        return;
    }

    if (release == PresentRelease) {
        if (!fileMap.contains(commandName())) {
            warn(QStringLiteral("Cannot load settings"), QStringLiteral("The *.tps file does not belong to this dialog."));
            return;
        }
        readFileDirectly(fileMap);
        return;
    }

    const QString question = QStringLiteral(
        "This .tps file was saved in a previous Tessaro version.\nPossibly some data cannot be read due to a "
        "modified syntax.\n\nHint: if the data cannot be read, open the old .tps file in a text editor.\nRetrieve "
        "the missing values and manually enter them into the dialog.\nThen save a new .tps file for further "
        "use.\nTry loading the file anyway?");
    if (messageBoxQuestion(nullptr, QStringLiteral("Tessaro"), question, MsgYes | MsgNo, MsgYes) == MsgNo)
        return;
    fileMap.setPrefix(commandName());
    if (!runGuarded(this, [&] { return readFromMap(fileMap); }, false))
        warn(QStringLiteral("Cannot load settings"), QStringLiteral("StringMap is corrupt:\n") + message);
}

void TDialog::loadRecognisedFile(SettingsMap& fileMap, int release, const QString& fileCommand,
                                 const QString& blockName, bool restoreMaterials)
{
    SettingsMap& current = SettingsStore::instance().current;
    current.setPrefix(materialsKey);
    const std::unique_ptr<SettingsMap> materials = current.makeSubMap();
    current.resetPrefix();

    fileMap.setPrefix(blockName);
    const std::unique_ptr<SettingsMap> block = fileMap.makeSubMap();
    fileMap.resetPrefix();
    try {
        CmdQueue queue;
        queue.addCommand(fileCommand, block ? *block : SettingsMap(), release, 0);
        queue.extractToSettings();
    } catch (const CmdError& error) {
        messageBoxCritical(this, QStringLiteral("Load Dialog Map"), QStringLiteral("Failure: ") + error.getMessage(),
                           MsgOk, MsgOk);
        current.resetPrefix();
        return;
    }

    if (restoreMaterials && materials) {
        // The conversion must leave the current materials as they were.
        current.setPrefix(materialsKey);
        current.merge(materials.get());
        current.resetPrefix();
    }

    current.setPrefix(commandName());
    const bool read = runGuarded(this, [&] { return readFromMap(current); }, false);
    current.resetPrefix();
    if (read && !current.hasError()) {
        messageBoxInformation(this, QStringLiteral("Load Dialog Map"), QStringLiteral("Dialog map successfully loaded."),
                              MsgOk, MsgOk);
    } else {
        messageBoxWarning(this, QStringLiteral("Load Dialog Map"),
                          QStringLiteral("Errors while loading map:\n") + message + QStringLiteral("\n")
                              + current.errorText(),
                          MsgOk, MsgOk);
        current.clearError();
    }
}

void TDialog::readFileDirectly(SettingsMap& fileMap)
{
    const QString name = commandName();
    fileMap.setPrefix(name);
    if (!runGuarded(this, [&] { return readFromMap(fileMap); }, false)) {
        warn(QStringLiteral("Cannot load settings"), QStringLiteral("StringMap is corrupt:\n") + message);
        return;
    }
    // The file must hold every key the dialog writes.
    SettingsMap written;
    written.setPrefix(name);
    runGuarded(this, [&] { writeToMap(written); });
    message.clear();
    for (const QString& key : written.keys(false)) {
        if (!fileMap.contains(key))
            message += QStringLiteral("Key '") + key + QStringLiteral("' is missing in input map.\n");
    }
    if (!message.isEmpty())
        warn(QStringLiteral("Load settings"), message);
}

void TDialog::show()
{
    loadCurrentSettings();
    TSDialog::show();
}

}  // namespace tessaro
