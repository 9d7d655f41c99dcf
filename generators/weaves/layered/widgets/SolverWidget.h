#pragma once

#include "generators/weaves/layered/ModelRecords.h"

#include <QWidget>

namespace tessaro {
class BoolInput;
class DoubleInput;
class UintInput;
}  // namespace tessaro

namespace tessaro::Textavo::NewWeave {

class BindingModel;

// The solver settings page of the layered weave dialog; like the global
// settings it exchanges whole records with the model.
class SolverWidget : public QWidget
{
    Q_OBJECT
public:
    SolverWidget(BindingModel* model, QWidget* parent = nullptr);

    UintInput* numIterations = nullptr;
    DoubleInput* maxSegmentLength = nullptr;
    DoubleInput* minSegmentLength = nullptr;
    DoubleInput* maxStepSizeRel = nullptr;
    DoubleInput* maxStepSizeAbs = nullptr;
    BoolInput* fixLateralWarpShift = nullptr;
    BoolInput* writeDebugOutput = nullptr;

signals:
    void settingsChanged(tessaro::Textavo::NewWeave::SolverSettings ss);

public slots:
    void set(tessaro::Textavo::NewWeave::SolverSettings ss);
    void widgetsChanged();
};

}  // namespace tessaro::Textavo::NewWeave
