#pragma once

#include "gui/dialogs/TDialog.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tessaro {

class MaterialChooserInput;
class TadWidget;

// The settings of the sedimentation growth command under module word +
// ":SedimentationGrowth". Plain widgets whose values the dialog moves itself;
// the interface material row is the only bound input. Every key is written
// whatever the switches say, so a recorded block is complete.
class TadSedimentationGrowthDialog : public TDialog
{
    Q_OBJECT

public:
    explicit TadSedimentationGrowthDialog(const QString& moduleWord);
    ~TadSedimentationGrowthDialog() override;

    QString commandName() override;
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    // The framework's check on OK and Apply is this dialog's extraCheck.
    bool checkInputs() override { return extraCheck(); }
    bool extraCheck();

    QComboBox* tadSource = nullptr;
    QGroupBox* tadImport = nullptr;
    TadWidget* tad = nullptr;
    QRadioButton* exceedMode = nullptr;
    QLineEdit* exceedSVF = nullptr;
    QRadioButton* coatingMode = nullptr;
    QLineEdit* coatingThickness = nullptr;
    MaterialChooserInput* interfaceMaterial = nullptr;
    QCheckBox* writeVG32 = nullptr;
    QLineEdit* labelFile = nullptr;
    QPushButton* browseButton = nullptr;
    QCheckBox* markInterfaces = nullptr;

public slots:
    void tadModeChanged(int index);
    void browseVG32Filename();
    void materialChanged();

protected:
    QLayout* buildWidgets() override;

private:
    const QString m_moduleWord;
};

}  // namespace tessaro
