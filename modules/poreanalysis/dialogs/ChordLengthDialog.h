#pragma once

#include "gui/dialogs/TDialog.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;

namespace tessaro {

class MaterialIDInput;

// Settings of "Lacuvar:ChordLengthDistribution". The fractions have no
// widget: the dialog always writes 10, 50, 90.
class ChordLengthDialog : public TDialog
{
    Q_OBJECT

public:
    ChordLengthDialog();
    ~ChordLengthDialog() override;

    QString commandName() override { return QStringLiteral("Lacuvar:ChordLengthDistribution"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;

    QLineEdit* fileNameEdit = nullptr;
    MaterialIDInput* materialInput = nullptr;
    // X, Y, Z, all face diagonals, all volume diagonals.
    QCheckBox* directions[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    QCheckBox* periodic[3] = {nullptr, nullptr, nullptr};
    QGroupBox* perVoxelGroup = nullptr;
    QRadioButton* minimumButton = nullptr;
    QRadioButton* maximumButton = nullptr;

public slots:
    void perVoxelGroupBoxToggled(bool on);

protected:
    QLayout* buildWidgets() override;
};

}  // namespace tessaro
