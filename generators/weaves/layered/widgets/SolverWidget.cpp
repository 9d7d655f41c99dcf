/*
 * Exchanges solver settings with the model as whole records. Finishing an edit or toggling a box
 * makes widgetsChanged gather every input into a new record and emit it to the model; the model's
 * own change signal leads back to set, which fills the inputs. The set slot must not trigger
 * widgetsChanged, or a half-filled form would be sent back.
 */
#include "generators/weaves/layered/widgets/SolverWidget.h"

#include "generators/weaves/layered/BindingModel.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/UintInput.h"

#include <QGridLayout>

namespace tessaro::Textavo::NewWeave {

SolverWidget::SolverWidget(BindingModel* model, QWidget* parent) : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    const QString none;
    numIterations = new UintInput(QStringLiteral("Number of iterations"), none, none, none, QStringLiteral("min0"));
    maxSegmentLength = new DoubleInput(QStringLiteral("Segment max length (fraction of min. fiber radius)"), none, none,
                                       none, QStringLiteral("min0.1"));
    minSegmentLength = new DoubleInput(QStringLiteral("Segment min length (fraction of min. fiber radius)"), none, none,
                                       none, QStringLiteral("min0.1"));
    maxStepSizeRel = new DoubleInput(QStringLiteral("Max relative step-size"), none, none, none, QStringLiteral("min0.01"));
    maxStepSizeAbs = new DoubleInput(QStringLiteral("Max absolute step-size (fraction of min. fiber radius)"), none, none,
                                     none, QStringLiteral("min0.01"));
    fixLateralWarpShift = new BoolInput(QStringLiteral("Fix lateral warp shift"), none,
                                        QStringLiteral("Fix lateral position of warp threads at crossing points during simulation"));
    writeDebugOutput = new BoolInput(QStringLiteral("Write debug output"), none,
                                     QStringLiteral("Write debug output TST files for each iteration"));
    numIterations->addToLayout(grid, 0, 0);
    // editingFinished comes on Enter or loss of focus, so half-typed numbers are not sent to the
    // model.
    connect(numIterations, &QSpinBox::editingFinished, this, &SolverWidget::widgetsChanged);
    int row = 1;
    for (DoubleInput* in : {maxSegmentLength, minSegmentLength, maxStepSizeRel, maxStepSizeAbs}) {
        in->addToLayout(grid, row++, 0);
        connect(in, &QLineEdit::editingFinished, this, &SolverWidget::widgetsChanged);
    }
    for (BoolInput* in : {fixLateralWarpShift, writeDebugOutput}) {
        in->addToLayout(grid, row++, 0);
        connect(in, &QCheckBox::toggled, this, &SolverWidget::widgetsChanged);
    }
    // The inputs fill rows 0 to 6; the empty row 10 takes the spare height and keeps them together
    // at the top.
    grid->setRowStretch(10, 1);
    // Both directions are connected before the first fill. That fill, at the end of the
    // constructor, brings the inputs in line with the model.
    connect(this, &SolverWidget::settingsChanged, model, &BindingModel::setSolverSettings);
    connect(model, &BindingModel::solverSettingsChanged, this, &SolverWidget::set);
    set(model->getSolverSettings());
}

void SolverWidget::set(SolverSettings ss)
{
    // Showing a record is no edit: the check boxes' toggles stay quiet.
    const bool fixBlocked = fixLateralWarpShift->blockSignals(true);
    // toggled also fires when code changes a check box, while editingFinished does not fire for a
    // value set by code, so only the two boxes need blocking. Without it, a change of the first
    // box would send a record holding the second box's old state.
    const bool debugBlocked = writeDebugOutput->blockSignals(true);
    numIterations->setValue(int(ss.numIterations));
    maxSegmentLength->setValue(ss.maxSegmentLength);
    minSegmentLength->setValue(ss.minSegmentLength);
    maxStepSizeRel->setValue(ss.maxStepSizeRel);
    maxStepSizeAbs->setValue(ss.maxStepSizeAbs);
    fixLateralWarpShift->setChecked(ss.fixLateralWarpShift);
    // The record holds this switch as a number. Anything but 0 ticks the box, and widgetsChanged
    // writes back 1.0 or 0.0, so 0.5 would return as 1.0.
    writeDebugOutput->setChecked(ss.writeDebugOutput != 0.0);
    // The former block states are restored rather than cleared, so a block set by a caller
    // outlives this call.
    fixLateralWarpShift->blockSignals(fixBlocked);
    writeDebugOutput->blockSignals(debugBlocked);
}

void SolverWidget::widgetsChanged()
{
    // Each setting is read from its input, so one edit also resends the other values as they are
    // shown.
    SolverSettings ss;
    ss.numIterations = std::uint64_t(numIterations->value());
    ss.maxSegmentLength = maxSegmentLength->getValue();
    ss.minSegmentLength = minSegmentLength->getValue();
    ss.maxStepSizeRel = maxStepSizeRel->getValue();
    ss.maxStepSizeAbs = maxStepSizeAbs->getValue();
    ss.fixLateralWarpShift = fixLateralWarpShift->isChecked();
    ss.writeDebugOutput = writeDebugOutput->isChecked() ? 1.0 : 0.0;
    emit settingsChanged(ss);
}

}  // namespace tessaro::Textavo::NewWeave
