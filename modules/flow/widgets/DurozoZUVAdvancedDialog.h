#pragma once

#include "gui/dialogs/TSDialog.h"
#include "modules/flow/widgets/DurozoZUVAdvancedInputWidget.h"

#include <array>

class QComboBox;
class QLabel;
class QRadioButton;
class QSpinBox;

namespace tessaro {

// Edits an inner-iteration record through a preset or three manual counts
// (1 to 10); OK copies the choice into the record it was given.
class DurozoZUVAdvancedDialog : public TSDialog
{
    Q_OBJECT

public:
    DurozoZUVAdvancedDialog(QWidget* parent, DurozoZUVInnerIterations& record);
    ~DurozoZUVAdvancedDialog() override;

    void fill();

    QRadioButton* presetButton = nullptr;
    QRadioButton* manualButton = nullptr;
    QComboBox* presetCombo = nullptr;
    std::array<QSpinBox*, 3> counts{};
    std::array<QLabel*, 3> countLabels{};

public slots:
    void usePresetToggled(bool on);
    void presetSelected(int index);
    void clickedOk() override;

protected:
    QLayout* buildWidgets() override;

private:
    void showCounts(const DurozoZUVInnerIterations& values);

    DurozoZUVInnerIterations& m_record;
};

}  // namespace tessaro
