#pragma once

#include "gui/inputs/DialogInput.h"
#include "gui/inputs/InputGroup.h"

#include <QObject>
#include <QPointer>

#include <QComboBox>

namespace tessaro {

class DoubleWithCheckInput;

// The stopping criterion of the iterative solvers: tolerance, optionally an
// error bound and a residual, at most one of them checked at a time. With the
// flow/tangential choice a combo beside tolerance (and error bound) selects
// "UseLateral"; both combos stand for that one setting.
class ToleranceErrorBoundInput : public QObject, public DialogInput
{
    Q_OBJECT

public:
    // Joins group at once.
    ToleranceErrorBoundInput(InputGroup* group, bool lateralChoice, bool errorBound, bool residual);
    ~ToleranceErrorBoundInput() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    // The criteria's values are not checked here: the command checks them.
    bool check(QString& message) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;
    int rowCount() override;

    bool isAnyCriterionChecked() const;
    void setIndent(int level);

    // Null when the criterion is not offered.
    DoubleWithCheckInput* toleranceInput() const { return m_tolerance; }
    DoubleWithCheckInput* errorBoundInput() const { return m_errorBound; }
    DoubleWithCheckInput* residualInput() const { return m_residual; }
    QComboBox* toleranceCombo() const { return m_toleranceCombo; }
    QComboBox* errorBoundCombo() const { return m_errorCombo; }

public slots:
    void useErrorSlot();
    void useToleranceSlot();
    void useResidualSlot();

private:
    QComboBox* makeCombo();
    static void setChecked(DoubleWithCheckInput* input, bool on);
    static bool isChecked(const DoubleWithCheckInput* input);
    static void setEnabled(QComboBox* combo, bool on);

    InputGroup m_inner;
    DoubleWithCheckInput* m_errorBound = nullptr;
    DoubleWithCheckInput* m_tolerance = nullptr;
    DoubleWithCheckInput* m_residual = nullptr;
    QPointer<QComboBox> m_errorCombo;
    QPointer<QComboBox> m_toleranceCombo;
};

}  // namespace tessaro
