/*
 * Lays out the operation selector, the Edit button and the run box, and routes their signals. Edit
 * opens the settings dialog, while the run box passes its flag on to Cmd::runInGui() with a fresh
 * command. Both handlers first ask the selector for its key, so a further operation needs its own
 * key and a branch in each. Dialog and command get no data from the panel.
 */
#include "gui/results/panels/TervaloGUI.h"

#include "app/commands/Cmd.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "modules/statistics/commands/ComputeResultNormCmd.h"
#include "modules/statistics/dialogs/ResultNormDlg.h"
#include "solverrun/widgets/ComputationBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <memory>

namespace tessaro {

namespace {

// Ties the selector's entry to the checks in makeDialog() and compute().
constexpr int computeResultNormKey = 0;

}  // namespace

TervaloGUI::TervaloGUI(QWidget* parent)
    : QGroupBox(QStringLiteral("Tervalo"), parent)
{
    setToolTip(QStringLiteral("Computes norms, min, max from loaded volume fields."));
    auto* grid = new QGridLayout(this);
    m_operations = new GuiComboBox;
    m_operations->setToolTip(
        QStringLiteral("Compute Result Norm: Computes norms, min, max from loaded volume fields."));
    grid->addWidget(m_operations, 0, 0);

    auto* normBox = new QGroupBox;
    auto* normGrid = new QGridLayout(normBox);
    normGrid->addWidget(new QLabel(QStringLiteral("Options")), 1, 0);
    m_edit = new QPushButton(QStringLiteral("Edit..."));
    normGrid->addWidget(m_edit, 1, 1);
    m_operations->addGroupBox(computeResultNormKey, QStringLiteral("Compute Result Norm"), normBox);

    m_box = new ComputationBox(QString());
    grid->addWidget(m_box, 3, 0);
    // Row 2 stays empty and takes the spare height, which pushes the run box in row 3 to the
    // bottom.
    grid->setRowStretch(2, 2);

    connect(m_edit, &QPushButton::clicked, this, &TervaloGUI::makeDialog);
    connect(m_box, &ComputationBox::clicked, this, &TervaloGUI::compute);
    connect(m_operations, &GuiComboBox::currentChanged, this, &TervaloGUI::modeChanged);
    // Comes after addGroupBox(), so that the key has an entry to select.
    m_operations->selectKey(computeResultNormKey);
}

TervaloGUI::~TervaloGUI() = default;

void TervaloGUI::makeDialog()
{
    if (m_operations->getCurrentKey() != computeResultNormKey)
        return;
    ResultNormDlg dialog;
    dialog.exec();
}

void TervaloGUI::compute(bool run)
{
    if (m_operations->getCurrentKey() != computeResultNormKey)
        return;
    ComputeResultNormCmd cmd;
    Cmd::runInGui(cmd, run, QStringLiteral("Tervalo"));
}

// There is no state to refresh, as the handlers read the key at each click.
void TervaloGUI::modeChanged(int)
{
}

}  // namespace tessaro
