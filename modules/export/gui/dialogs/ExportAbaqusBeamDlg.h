#pragma once

#include "gui/dialogs/TDialog.h"
#include "gui/inputs/InputGroup.h"

namespace tessaro {

class BoolInput;

// The one option of the beam-element export "Emitrex:AbaqusBeams"; the
// panel asks for the file.
class ExportAbaqusBeamDlg : public TDialog
{
    Q_OBJECT

public:
    ExportAbaqusBeamDlg();
    ~ExportAbaqusBeamDlg() override;

    QString commandName() override { return QStringLiteral("Emitrex:AbaqusBeams"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override;

    BoolInput* cutToDomain() const { return m_cut; }

protected:
    QLayout* buildWidgets() override;

private:
    InputGroup m_top{this};
    BoolInput* m_cut = nullptr;
};

}  // namespace tessaro
