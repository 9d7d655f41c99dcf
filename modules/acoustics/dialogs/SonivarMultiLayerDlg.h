#pragma once

#include "modules/acoustics/dialogs/SonivarBaseDlg.h"

#include <array>

class QComboBox;
class QSpinBox;

namespace tessaro::Sonivar {

class KundtTubeWidget;
class LabelSquare;

// "Predict absorption for stacked material": up to four layers, each a
// database material or air with a thickness, in front of a rigid wall (the
// last row on the wall, the first facing the sound). The absorption of the
// stack is recomputed on every change and shown in the read-only table, the
// graph and a drawing of the tube. Writes nothing.
class SonivarMultiLayerDlg : public SonivarBaseDlg
{
    Q_OBJECT

public:
    SonivarMultiLayerDlg();
    ~SonivarMultiLayerDlg() override;

    virtual QString dialogName() const { return QStringLiteral("SonivarMultiLayerDlg"); }
    // "Air" and then every material, in each row; every row to air at 0 mm.
    void fillMaterials(std::vector<MaterialPtr> list);

    std::array<QComboBox*, 4> materialBoxes{};
    std::array<QSpinBox*, 4> thicknessBoxes{};
    std::array<LabelSquare*, 4> squares{};
    KundtTubeWidget* tube = nullptr;

public slots:
    void clickedOk() override { accept(); }
    void materialsChanged();

protected:
    QLayout* buildWidgets() override;
};

}  // namespace tessaro::Sonivar
