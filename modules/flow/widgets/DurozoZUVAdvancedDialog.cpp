/*
 * Lets the user pick inner loop iteration counts by preset or by hand and hands the result back
 * through a record reference. The widgets must exist before fill() copies the record into them.
 * After that the slots change widgets only, and clickedOk() alone writes the record, which must
 * outlive the dialog.
 */
#include "modules/flow/widgets/DurozoZUVAdvancedDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

namespace tessaro {

DurozoZUVAdvancedDialog::DurozoZUVAdvancedDialog(QWidget* parent, DurozoZUVInnerIterations& record)
    : TSDialog(parent, Qt::WindowFlags(), false, false)
    , m_record(record)
{
    createButtons();
    setWindowTitle(QStringLiteral("Simple FFT Advanced Settings"));
    setSaveButtonVisible(false);
    setLoadButtonVisible(false);
    setRestoreButtonVisible(false);
    setRestoreStartupButtonVisible(false);
    setSetStartupButtonVisible(false);
    fill();
}

DurozoZUVAdvancedDialog::~DurozoZUVAdvancedDialog() = default;

QLayout* DurozoZUVAdvancedDialog::buildWidgets()
{
    auto* grid = new QGridLayout;
    auto* box = new QGroupBox(QStringLiteral("Inner Loop Iterations"));
    grid->addWidget(box, 4, 0, 1, 3);
    auto* g = new QGridLayout(box);
    presetButton = new QRadioButton(QStringLiteral("Preset:"));
    presetCombo = new QComboBox;
    // The order is fixed: the index is stored as presetType and passed to preset(), where 1 raises
    // the flow direction count and 2 the pressure correction count.
    presetCombo->addItems({QStringLiteral("Default"), QStringLiteral("High Porosity"), QStringLiteral("Low  Porosity")});
    manualButton = new QRadioButton(QStringLiteral("Manual:"));
    g->addWidget(presetButton, 0, 0);
    g->addWidget(presetCombo, 0, 1);
    g->addWidget(manualButton, 2, 0);
    const char* const labels[3] = {"Maximal Iterations PDE flow direction:",
                                   "Maximal Iterations PDE tangential direction:",
                                   "Maximal Iterations PDE pressure correction: "};
    for (int i = 0; i < 3; ++i) {
        countLabels[std::size_t(i)] = new QLabel(QString::fromLatin1(labels[i]));
        counts[std::size_t(i)] = new QSpinBox;
        // setValue() clamps to this range, so a manual record with a count of 12 shows 10.
        counts[std::size_t(i)]->setRange(1, 10);
        g->addWidget(countLabels[std::size_t(i)], 2 + i, 1);
        g->addWidget(counts[std::size_t(i)], 2 + i, 2);
    }
    // One connection is enough: both radio buttons have the group box as parent and exclude each
    // other, so choosing manual arrives here as false.
    connect(presetButton, &QRadioButton::toggled, this, &DurozoZUVAdvancedDialog::usePresetToggled);
    connect(presetCombo, &QComboBox::activated, this, &DurozoZUVAdvancedDialog::presetSelected);
    return grid;
}

void DurozoZUVAdvancedDialog::showCounts(const DurozoZUVInnerIterations& values)
{
    counts[0]->setValue(values.flowDirection);
    counts[1]->setValue(values.tangential);
    counts[2]->setValue(values.pressureCorrection);
}

void DurozoZUVAdvancedDialog::fill()
{
    // setCurrentIndex() does not emit activated(), so the counts are shown directly. A preset
    // record shows the counts of its type, not the stored ones; a manual record replaces them
    // below.
    showCounts(DurozoZUVInnerIterations::preset(m_record.presetType));
    presetCombo->setCurrentIndex(m_record.presetType);
    if (m_record.isPreset != 0) {
        presetButton->setChecked(true);
        usePresetToggled(true);
        return;
    }
    manualButton->setChecked(true);
    // toggled() is silent when the preset button was already unchecked, as in a new dialog;
    // without this call the combo box would stay enabled.
    usePresetToggled(false);
    showCounts(m_record);
}

void DurozoZUVAdvancedDialog::presetSelected(int index)
{
    showCounts(DurozoZUVInnerIterations::preset(index));
}

void DurozoZUVAdvancedDialog::usePresetToggled(bool on)
{
    presetCombo->setEnabled(on);
    for (std::size_t i = 0; i < 3; ++i) {
        counts[i]->setEnabled(!on);
        countLabels[i]->setEnabled(!on);
    }
}

void DurozoZUVAdvancedDialog::clickedOk()
{
    m_record.isPreset = presetButton->isChecked() ? 1 : 0;
    m_record.presetType = presetCombo->currentIndex();
    m_record.flowDirection = counts[0]->text().toInt();
    m_record.tangential = counts[1]->text().toInt();
    m_record.pressureCorrection = counts[2]->text().toInt();
    accept();
}

}  // namespace tessaro
