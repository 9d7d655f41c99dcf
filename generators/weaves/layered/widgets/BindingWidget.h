#pragma once

#include <QWidget>

#include <vector>

class QDoubleSpinBox;
class QLabel;
class QTableView;

namespace tessaro::Textavo::NewWeave {

class BindingMatrix;
class BindingModel;
class MaterialColors;
class ShotSequenceLengthSpinBox;
class ThreadVisualizer;
class ViewModel;

// The binding page of the layered weave dialog: the binding matrix with the
// two shot-sequence tables and the two thread views around one view model,
// and, floating beside the thread views, the spin boxes of the layer shifts
// (mm), the z-shifts between weft layers (mm) and the repeat counts.
class BindingWidget : public QWidget
{
    Q_OBJECT
public:
    BindingWidget(BindingModel* model, MaterialColors* weftColors, MaterialColors* warpColors, QWidget* parent = nullptr);
    ~BindingWidget() override;

    BindingMatrix* matrix() const { return m_matrix; }
    ViewModel* viewModel() const { return m_viewModel; }
    QTableView* weftSequenceTable() const { return m_weftTable; }
    QTableView* warpSequenceTable() const { return m_warpTable; }
    const std::vector<QDoubleSpinBox*>& weftShiftBoxes() const { return m_weftShifts; }
    const std::vector<QDoubleSpinBox*>& zShiftBoxes() const { return m_zShifts; }
    const std::vector<QDoubleSpinBox*>& warpShiftBoxes() const { return m_warpShifts; }

public slots:
    void modelChanged();
    void modelChangedDeferred();
    void shiftsChanged();
    void toClipboardClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QTableView* makeSequenceTable(int headerWidth);
    // Grows or shrinks the boxes to the values (m) and shows them in mm.
    void syncBoxes(std::vector<QDoubleSpinBox*>& boxes, const std::vector<double>& values);

    BindingModel* m_model;
    ViewModel* m_viewModel = nullptr;
    BindingMatrix* m_matrix = nullptr;
    ThreadVisualizer* m_warpView = nullptr;
    ThreadVisualizer* m_weftView = nullptr;
    QLabel* m_weftShiftLabel = nullptr;
    QLabel* m_zShiftLabel = nullptr;
    std::vector<QDoubleSpinBox*> m_weftShifts;
    std::vector<QDoubleSpinBox*> m_zShifts;
    QLabel* m_warpShiftLabel = nullptr;
    std::vector<QDoubleSpinBox*> m_warpShifts;
    QLabel* m_repeatLabel = nullptr;
    ShotSequenceLengthSpinBox* m_weftRepeat = nullptr;
    ShotSequenceLengthSpinBox* m_warpRepeat = nullptr;
    QTableView* m_weftTable = nullptr;
    QTableView* m_warpTable = nullptr;
};

}  // namespace tessaro::Textavo::NewWeave
