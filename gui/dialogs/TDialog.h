#pragma once

#include "gui/dialogs/TSDialog.h"

#include <QString>

namespace tessaro {

class SettingsMap;

// The base of the command settings dialogs. The dialog edits the block of one
// command in the global parameter store, under commandName(): OK and Apply
// check the inputs and write them into the current settings; the restore
// buttons fill the widgets from the built-in defaults or the start-up
// settings; set-start-up writes the start-up settings and saves their file.
// Every hook runs guarded: an exception counts as a failed hook.
class TDialog : public TSDialog
{
    Q_OBJECT

public:
    TDialog(QWidget* parent, Qt::WindowFlags flags, bool showLogo, bool closeOnly);
    ~TDialog() override;

    // Fills the widgets from the current settings under commandName().
    void loadCurrentSettings();

    // The save and load steps of the settings-file buttons after the file was
    // chosen. Saving writes only what writeToMap writes; false when the file
    // could not be written.
    bool saveSettingsFile(const QString& fileName);
    void loadSettingsFile(const QString& fileName);

    // The key prefix of the dialog's block in every settings map; asked
    // afresh in every flow.
    virtual QString commandName() = 0;
    // Map to widgets, the prefix set by the caller; false when the map holds
    // no readable block.
    virtual bool readFromMap(SettingsMap& map) = 0;
    // Widgets to map, the prefix set by the caller; the result is ignored.
    virtual bool writeToMap(SettingsMap& map) = 0;
    // Dialogs with a constituent-materials panel hand the map to it here.
    virtual void writeMaterialsToMap(SettingsMap& map);
    // On failure the explanation is left in message.
    virtual bool checkInputs();
    // Runs after OK and Apply have written the current settings.
    virtual bool applySettings();

    // Set by failing checks; the error boxes show it.
    QString message;

public slots:
    void clickedOk() override;
    void clickedApply() override;
    void clickedSave() override;
    void clickedLoad() override;
    void clickedRestore() override;
    void clickedRestoreStartup() override;
    void clickedSetStartup() override;
    void show() override;

private:
    // OK and Apply: false when the check or the apply step failed.
    bool checkWriteAndApply(const QString& checkFailureTitle);
    void writeInto(SettingsMap& map);
    void restoreFrom(SettingsMap& source);
    QString fileRememberKey();
    void loadRecognisedFile(SettingsMap& fileMap, int release, const QString& fileCommand, const QString& blockName,
                            bool restoreMaterials);
    void readFileDirectly(SettingsMap& fileMap);
};

}  // namespace tessaro
