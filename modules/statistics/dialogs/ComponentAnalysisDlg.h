#pragma once

#include "gui/dialogs/TDialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace tessaro {

class HistogramWidget;

// The settings of "Substrel:ComponentAnalysis": periodicity, component and
// neighbourhood modes, what is counted and written, and the histogram of the
// component volumes. Plain Qt widgets, read and written by the dialog itself.
class ComponentAnalysisDlg : public TDialog
{
    Q_OBJECT

public:
    ComponentAnalysisDlg();
    ~ComponentAnalysisDlg() override;

    QString commandName() override;
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override;

    QLineEdit* resultFileEdit() const { return m_resultFile; }
    QCheckBox* periodicBox(int axis) const { return m_periodic[axis]; }
    QComboBox* componentModeBox() const { return m_componentMode; }
    QRadioButton* neighbourhoodButton(int mode) const { return m_neighbourhood[mode]; }
    QCheckBox* countPoreBox() const { return m_countPore; }
    QCheckBox* labelGridBox() const { return m_writeVG32; }
    HistogramWidget* histogram() const { return m_histogram; }

protected:
    QLayout* buildWidgets() override;

private:
    QLineEdit* m_resultFile = nullptr;
    QCheckBox* m_periodic[3] = {};
    QComboBox* m_componentMode = nullptr;
    QRadioButton* m_neighbourhood[3] = {};
    QCheckBox* m_countPore = nullptr;
    QCheckBox* m_writeVG32 = nullptr;
    HistogramWidget* m_histogram = nullptr;
};

}  // namespace tessaro
