/*
 * Lays out a selector with one page for each of three methods above a run box, and connects the
 * buttons on the pages to slots that open dialogs. The selector's current key links the parts: it
 * decides whether the run box is enabled, which command run() builds and which settings
 * showSolverDialog() edits. Each dialog lives on the stack and runs modally, so its slot returns
 * only after the dialog has closed.
 */
#include "modules/acoustics/panels/SonivarGUI.h"

#include "app/commands/Cmd.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "modules/acoustics/commands/SonivarCmd.h"
#include "modules/acoustics/dialogs/SonivarConfigDlg.h"
#include "modules/acoustics/dialogs/SonivarInputDlg.h"
#include "modules/acoustics/dialogs/SonivarMultiLayerDlg.h"
#include "modules/acoustics/dialogs/SonivarOptimizeDlg.h"
#include "solverrun/dialogs/SolverDialog.h"
#include "solverrun/widgets/ComputationBox.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace tessaro::Sonivar {

namespace {

const QString sonivarModule = QStringLiteral("Sonivar");
constexpr int databaseKey = 2;

}  // namespace

SonivarGUI::SonivarGUI(QWidget* parent)
    : QGroupBox(sonivarModule, parent)
{
    auto* grid = new QGridLayout(this);
    methodBox = new GuiComboBox;
    // These keys are also the numbers that run() hands to SonivarCmd and that showSolverDialog()
    // maps to a settings name, so renumbering a page means changing those places too.
    for (int key : {0, 1}) {
        auto* page = new QGroupBox;
        auto* g = new QGridLayout(page);
        g->addWidget(new QLabel(QStringLiteral("Solver Options")), 0, 0);
        auto* edit = new QPushButton(QStringLiteral("Edit ..."));
        g->addWidget(edit, 0, 1);
        connect(edit, &QPushButton::clicked, this, &SonivarGUI::showSolverDialog);
        methodBox->addGroupBox(key,
                               key == 0 ? QStringLiteral("Delany-Bazley Model") : QStringLiteral("Allard-Johnson Model"),
                               page);
    }
    auto* database = new QGroupBox;
    auto* dg = new QGridLayout(database);
    auto* editor = new QPushButton(QStringLiteral("Edit ..."));
    dg->addWidget(editor, 1, 1);
    connect(editor, &QPushButton::clicked, this, &SonivarGUI::showInputDialog);
    auto* match = new QPushButton(QStringLiteral("Match ..."));
    dg->addWidget(match, 2, 1);
    connect(match, &QPushButton::clicked, this, &SonivarGUI::showOptimizeDialog);
    auto* stack = new QPushButton(QStringLiteral("Stack ..."));
    dg->addWidget(stack, 3, 1);
    connect(stack, &QPushButton::clicked, this, &SonivarGUI::showMultiLayerDialog);
    auto* configure = new QPushButton(QStringLiteral("Configure ..."));
    dg->addWidget(configure, 4, 1);
    connect(configure, &QPushButton::clicked, this, &SonivarGUI::showConfigDialog);
    methodBox->addGroupBox(databaseKey, QStringLiteral("Database"), database);
    grid->addWidget(methodBox, 0, 0);
    runBox = new ComputationBox(sonivarModule);
    // Row 1 stays empty and takes the spare height, which keeps the selector at the top and the
    // run box in row 5 at the bottom.
    grid->setRowStretch(1, 1);
    grid->addWidget(runBox, 5, 0);
    connect(methodBox, &GuiComboBox::currentChanged, this, &SonivarGUI::methodChanged);
    connect(runBox, &ComputationBox::clicked, this, &SonivarGUI::run);
    // The signal reports later changes only, so the run box is set here for the entry that is
    // current at the start.
    methodChanged(methodBox->getCurrentKey());
}

SonivarGUI::~SonivarGUI() = default;

void SonivarGUI::methodChanged(int key)
{
    runBox->setEnabled(key != databaseKey);
}

void SonivarGUI::run(bool computeNow)
{
    const int key = methodBox->getCurrentKey();
    // The slot is public and can be called while the run box is disabled; with the database entry
    // selected it returns without building a command.
    if (key != 0 && key != 1)
        return;
    SonivarCmd command(key);
    Cmd::runInGui(command, computeNow, sonivarModule);
}

void SonivarGUI::showSolverDialog()
{
    const int key = methodBox->getCurrentKey();
    if (key != 0 && key != 1)
        return;
    // The settings name is spelled differently from the label "Delany-Bazley Model". It is a
    // lookup name, so the two spellings must not be unified.
    SolverDialog dialog(key == 0 ? QStringLiteral("Sonivar:DelaneyBazley") : QStringLiteral("Sonivar:AllardJohnson"),
                        QStringLiteral("FlowSolverData"), key == 0 ? 7 : 8);
    dialog.exec();
}

void SonivarGUI::showInputDialog()
{
    SonivarInputDlg dialog;
    dialog.exec();
}

void SonivarGUI::showOptimizeDialog()
{
    SonivarOptimizeDlg dialog;
    dialog.exec();
}

void SonivarGUI::showMultiLayerDialog()
{
    SonivarMultiLayerDlg dialog;
    dialog.exec();
}

void SonivarGUI::showConfigDialog()
{
    SonivarConfigDlg dialog;
    dialog.exec();
}

}  // namespace tessaro::Sonivar
