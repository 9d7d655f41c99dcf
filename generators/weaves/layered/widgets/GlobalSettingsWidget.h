#pragma once

#include "generators/weaves/layered/ModelRecords.h"

#include <QGroupBox>

namespace tessaro {
class DoubleInput;
class IntInput;
}  // namespace tessaro

namespace tessaro::Textavo::NewWeave {

class BindingModel;

// The global settings of the layered weave dialog. It exchanges whole
// records with the model: an edit hands the model a new record, a change of
// the model's record is shown. The inputs' keys are never read or written.
class GlobalSettingsWidget : public QGroupBox
{
    Q_OBJECT
public:
    GlobalSettingsWidget(BindingModel* model, QWidget* parent = nullptr);

    IntInput* cellsInWeftDir = nullptr;
    IntInput* cellsInWarpDir = nullptr;
    DoubleInput* voxelLength = nullptr;
    DoubleInput* crimpFactor = nullptr;
    DoubleInput* inlet = nullptr;
    DoubleInput* outlet = nullptr;
    DoubleInput* overlap = nullptr;

public slots:
    void set(tessaro::Textavo::NewWeave::GlobalSettings gs);
    void widgetsChanged();

private:
    BindingModel* m_model;
};

}  // namespace tessaro::Textavo::NewWeave
