/*
 * Shows the model's global settings in a column of input fields and sends edits back. A finished
 * edit in one field collects all seven values into a new record for the model. The model's change
 * signal carries a record the other way, into the fields. The constructor wires both directions
 * and then fills the fields once from the model.
 */
#include "generators/weaves/layered/widgets/GlobalSettingsWidget.h"

#include "generators/weaves/layered/BindingModel.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/IntInput.h"

#include <QGridLayout>

namespace tessaro::Textavo::NewWeave {

GlobalSettingsWidget::GlobalSettingsWidget(BindingModel* model, QWidget* parent)
    : QGroupBox(QStringLiteral("Global Settings"), parent), m_model(model)
{
    auto* grid = new QGridLayout(this);
    // The four inputs given this unit exchange their values with the record unscaled, so the
    // record holds the same metres that the fields show.
    const QString m = QStringLiteral("m");
    cellsInWeftDir = new IntInput(QStringLiteral("Unit Cells in X/Weft-Direction"), QStringLiteral("UnitCellsInWeftDir"),
                                  QString(), QString(), QStringLiteral("min1"));
    cellsInWarpDir = new IntInput(QStringLiteral("Unit Cells in Y/Warp-Direction"), QStringLiteral("UnitCellsInWarpDir"),
                                  QString(), QString(), QStringLiteral("min1"));
    voxelLength = new DoubleInput(QStringLiteral("Voxel Length"), QStringLiteral("VoxelLength"), m, QString(),
                                  QStringLiteral("positive"));
    crimpFactor = new DoubleInput(QStringLiteral("Crimp factor"), QStringLiteral("CrimpFactor"), QString(), QString(),
                                  QStringLiteral("min-1;max1"));
    inlet = new DoubleInput(QStringLiteral("Inlet size"), QStringLiteral("Inlet"), m, QString(), QStringLiteral("min0"));
    outlet = new DoubleInput(QStringLiteral("Outlet size"), QStringLiteral("Outlet"), m, QString(), QStringLiteral("min0"));
    overlap = new DoubleInput(QStringLiteral("Vertical Thread Overlap"), QStringLiteral("Overlap"), m, QString(),
                              QStringLiteral("min0"));
    // The row counter runs on through both loops: the counts take rows 0 and 1, the decimal inputs
    // rows 2 to 6. The order inside the braces is the order on screen.
    int row = 0;
    for (IntInput* in : {cellsInWeftDir, cellsInWarpDir}) {
        in->addToLayout(grid, row++, 0);
        connect(in, &QLineEdit::editingFinished, this, &GlobalSettingsWidget::widgetsChanged);
    }
    for (DoubleInput* in : {voxelLength, crimpFactor, inlet, outlet, overlap}) {
        in->addToLayout(grid, row++, 0);
        connect(in, &QLineEdit::editingFinished, this, &GlobalSettingsWidget::widgetsChanged);
    }
    // The signal reports later changes only, so the current record is shown by a direct call as
    // well.
    connect(model, &BindingModel::globalSettingsChanged, this, &GlobalSettingsWidget::set);
    set(model->getGlobalSettings());
}

void GlobalSettingsWidget::set(GlobalSettings gs)
{
    // QLineEdit emits editingFinished on Return or loss of focus, not on setText(), so showing a
    // count does not come back as an edit.
    cellsInWeftDir->setText(QString::number(gs.cellsInWeftDir));
    cellsInWarpDir->setText(QString::number(gs.cellsInWarpDir));
    voxelLength->setValue(gs.voxelLength);
    crimpFactor->setValue(gs.crimpFactor);
    inlet->setValue(gs.inlet);
    outlet->setValue(gs.outlet);
    overlap->setValue(gs.overlap);
}

void GlobalSettingsWidget::widgetsChanged()
{
    // The record is built from all the fields, not just the edited one, so a new setting has to be
    // read here too or each edit would reset it to its default.
    GlobalSettings gs;
    // An unparsable count gives 0.
    gs.cellsInWeftDir = cellsInWeftDir->text().toULongLong(nullptr, 10);
    gs.cellsInWarpDir = cellsInWarpDir->text().toULongLong(nullptr, 10);
    gs.voxelLength = voxelLength->getValue();
    gs.crimpFactor = crimpFactor->getValue();
    gs.inlet = inlet->getValue();
    gs.outlet = outlet->getValue();
    gs.overlap = overlap->getValue();
    m_model->setGlobalSettings(gs);
}

}  // namespace tessaro::Textavo::NewWeave
