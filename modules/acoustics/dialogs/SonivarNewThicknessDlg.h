#pragma once

#include "modules/acoustics/dialogs/SonivarBaseDlg.h"

class QLineEdit;

namespace tessaro {

class GuiComboBox;

namespace Sonivar {

// Creates or edits one measurement entry of a material in place: its
// thickness and either absorption values typed into the table ("Manual
// Input") or a curve predicted at the given frequencies from a flow
// measurement ("Flow Velocity") or a flow resistivity ("Flow Resistivity").
// The opener takes the entry over only when the dialog is accepted.
class SonivarNewThicknessDlg : public SonivarBaseDlg
{
    Q_OBJECT

public:
    SonivarNewThicknessDlg(VliessDataPtr entry, std::vector<int> frequencies);
    ~SonivarNewThicknessDlg() override;

    virtual QString dialogName() const { return QStringLiteral("SonivarNewThicknessDlg"); }

    QLineEdit* thicknessEdit = nullptr;
    QLineEdit* pressureEdit = nullptr;
    QLineEdit* velocityEdit = nullptr;
    QLineEdit* resistivityEdit = nullptr;
    GuiComboBox* methodChooser = nullptr;

public slots:
    void clickedOk() override;
    void inputMethodChanged();
    void doResize();

protected:
    QLayout* buildWidgets() override;

private:
    VliessDataPtr m_entry;
    std::vector<int> m_frequencies;
};

}  // namespace Sonivar
}  // namespace tessaro
