#pragma once

#include "gui/dialogs/TDialog.h"

class QComboBox;
class QGroupBox;
class QLineEdit;

namespace tessaro {

class BoolInput;
class ComboInput;
class DoubleInput;
class FileInput;
class InputGroup;
class MaterialChooserInput;
class MaterialIDInput;
class TadWidget;

// The settings of the sinter command under module word + ":SinterTAD". The
// bound inputs form one group; the source combo and the random seed are
// plain widgets moved by readFromMap and writeToMap. The .tad file and its
// domain are written only while the file is the source.
class TadSinterDialog : public TDialog
{
    Q_OBJECT

public:
    explicit TadSinterDialog(const QString& moduleWord);
    ~TadSinterDialog() override;

    QString commandName() override;
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    // The framework's check on OK and Apply is this dialog's extraCheck.
    bool checkInputs() override { return extraCheck(); }
    bool extraCheck();

    QComboBox* tadSource = nullptr;
    QGroupBox* tadImport = nullptr;
    TadWidget* tad = nullptr;
    ComboInput* sinterMode = nullptr;
    DoubleInput* exceedSVP = nullptr;
    DoubleInput* shrinkage = nullptr;
    QLineEdit* randomSeed = nullptr;
    BoolInput* findInterfaces = nullptr;
    MaterialChooserInput* interfaceMaterial = nullptr;
    BoolInput* saveLabels = nullptr;
    FileInput* labelFile = nullptr;
    BoolInput* saveOrientation = nullptr;
    FileInput* orientationFile = nullptr;
    BoolInput* excludeMaterial = nullptr;
    MaterialIDInput* materialToExclude = nullptr;
    BoolInput* excludeType = nullptr;
    ComboInput* typeToExclude = nullptr;

public slots:
    void tadModeChanged(int index);
    void sinterModeChanged(int index);
    // Labels the chooser with the ID the command will give the interfaces.
    void materialChanged();

protected:
    QLayout* buildWidgets() override;

private:
    const QString m_moduleWord;
    InputGroup* m_group = nullptr;
};

}  // namespace tessaro
