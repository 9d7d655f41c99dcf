#pragma once

#include "gui/inputs/DialogInput.h"
#include "gui/inputs/InputGroup.h"

#include <QWidget>

class QLabel;

namespace tessaro {

class BoolInput;
class DoubleWithCheckInput;
class ParallelDataInput;
class RestartFileBox;
class ResultFileNameInput;
class ToleranceErrorBoundInput;
class UIntWithCheckInput;

// The "Solver" tab of the iterative solver dialogs: stopping criteria,
// iteration and run-time limits, an optional caller input, the
// parallelisation, a restart and the handling of the solver's files. The
// inputs are written, read, checked and laid out in that order under the
// tab's key prefix.
class SolverTab : public QWidget, public DialogInput
{
    Q_OBJECT

public:
    // extra, parallel and resultName may be null; the tab takes no ownership
    // of the inputs it is given.
    SolverTab(QWidget* parent, const QString& prefix, DialogInput* extra, ParallelDataInput* parallel, bool restart,
              bool files, bool lateralChoice, bool relativeStopping, bool errorBound, bool residual,
              ResultFileNameInput* resultName);
    ~SolverTab() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    // The restart, then the inputs' own checks, then at least one stopping
    // criterion among tolerance, error bound, residual and the two limits.
    bool check(QString& message) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;

    InputGroup& group() { return m_group; }
    bool hasHeading() const { return m_heading; }
    ToleranceErrorBoundInput* stoppingInput() const { return m_stopping; }
    BoolInput* relativeStoppingInput() const { return m_relative; }
    UIntWithCheckInput* maxIterationsInput() const { return m_maxIterations; }
    DoubleWithCheckInput* maxTimeInput() const { return m_maxTime; }
    ParallelDataInput* parallelInput() const { return m_parallel; }
    RestartFileBox* restartBox() const { return m_restart; }
    BoolInput* discardInput() const { return m_discard; }
    BoolInput* skipAnalysisInput() const { return m_skipAnalysis; }

protected:
    // Subclasses call it once, after adding their own inputs to group().
    void buildLayout();

private:
    InputGroup m_group;
    bool m_heading;
    ToleranceErrorBoundInput* m_stopping = nullptr;
    BoolInput* m_relative = nullptr;
    UIntWithCheckInput* m_maxIterations = nullptr;
    DoubleWithCheckInput* m_maxTime = nullptr;
    ParallelDataInput* m_parallel;
    RestartFileBox* m_restart = nullptr;
    BoolInput* m_discard = nullptr;
    BoolInput* m_skipAnalysis = nullptr;
};

}  // namespace tessaro
