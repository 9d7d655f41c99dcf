#pragma once

#include "gui/dialogs/TDialog.h"

namespace tessaro {

class BoolInput;
class ComboInput;
class FileInput;
class FileTypeList;
class InputGroup;

// "Clean-Up / Pack Results": which file types of a result folder to delete,
// or to pack into the archive. Without the result-file input it works on the
// result file named in the current settings.
class PackResultsDialog : public TDialog
{
    Q_OBJECT

public:
    explicit PackResultsDialog(bool withResultFileInput, QWidget* parent = nullptr);

    QString commandName() override { return QStringLiteral("Tessaro:PackResults"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override;

    InputGroup* group = nullptr;
    FileInput* resultFileInput = nullptr;
    ComboInput* packMode = nullptr;
    FileTypeList* fileTypes = nullptr;
    BoolInput* deleteAfterPack = nullptr;

public slots:
    void clickedOk() override;
    void packModeChanged(int index);
    void updateTable(const QString& resultFile);

protected:
    QLayout* buildWidgets() override;

private:
    const bool m_withResultFileInput;
    QString m_resultFile;
};

}  // namespace tessaro
