#pragma once

#include "gui/results/postprocessing/PostProcessingWidget.h"

#include <QStringList>

namespace tessaro {

class ComboInput;
class InputGroup;

// Stress and strain definitions, units and axis quantities of a stored
// load-deformation curve, including the averaged internal variables of user
// material laws.
class KestraneLDWidget : public PostProcessingWidget
{
    Q_OBJECT

public:
    explicit KestraneLDWidget(ResultPage page);

    QLayout* createOptionsLayout() override;
    void writeInputs(SettingsMap& map) override;
    void readInputs(SettingsMap& map) override;
    void runPostProcessing(SettingsMap& options) override;

    const QStringList& internalVariableNames() const { return m_internalVariables; }
    ComboInput* row(int index) const { return m_rows[index]; }

private:
    InputGroup* m_group = nullptr;
    bool m_largeDeformation = false;
    QString m_timeStepMode;
    QStringList m_internalVariables;
    ComboInput* m_rows[6] = {};
};

}  // namespace tessaro
