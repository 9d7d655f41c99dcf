#pragma once

#include "gui/dialogs/TDialog.h"

class QLineEdit;

namespace tessaro {

class InputGroup;

// The parameters of "Osmivar:BosanquetApproximation": the gas's mean
// thermal speed and mean free path, the result file, and the two result
// files it combines, each picked only from a result of its own command.
class BosanquetDialog : public TDialog
{
    Q_OBJECT

public:
    explicit BosanquetDialog(QWidget* parent = nullptr);
    ~BosanquetDialog() override;

    QString commandName() override { return QStringLiteral("Osmivar:BosanquetApproximation"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override;

    // The step of the browse buttons after a file was chosen.
    void chooseResultFile(QLineEdit* edit, const QString& command, const QString& file);

    QLineEdit* laplaceEdit = nullptr;
    QLineEdit* knudsenEdit = nullptr;
    QLineEdit* fileNameEdit = nullptr;

public slots:
    void browseLaplace();
    void browseFreeMol();

protected:
    QLayout* buildWidgets() override;

private:
    InputGroup* m_inputs = nullptr;
};

}  // namespace tessaro
