/*
 * Offers nine operations on tad-objects in a combo box and shows the buttons that suit the
 * selected one. solidraBoxChanged() sets what is visible and stores the index; compute() uses the
 * current index as table row and edit() uses it as switch case. Index 1 is special: the run box
 * gives way to four quick operations and Modify Objects, which start their commands through
 * runQuick(). Commands are created by name at the moment they run, so the panel holds no command
 * between clicks.
 */
#include "gui/generatorwidgets/panels/SolidraGUI.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "app/core/TS.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/text/TextFormat.h"
#include "gui/dialogs/SimpleDialog.h"
#include "gui/objecteditors/dialogs/AddTadFileDialog.h"
#include "gui/objecteditors/dialogs/CoarsenFiberDialog.h"
#include "gui/objecteditors/dialogs/EditDomainDialog.h"
#include "gui/objecteditors/dialogs/PerDomainCopiesDialog.h"
#include "gui/objecteditors/dialogs/RemoveTadOverlapDialog.h"
#include "gui/objecteditors/dialogs/TadAddDialog.h"
#include "gui/objecteditors/dialogs/TadDeleteDialog.h"
#include "gui/objecteditors/dialogs/TadEditDialog.h"
#include "gui/objecteditors/dialogs/TadShiftDialog.h"
#include "gui/widgets/HelpButton.h"
#include "solverrun/widgets/ComputationBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <memory>

namespace tessaro {

namespace {

const QString solidraWord = QStringLiteral("Solidra");
const QString solidraModeKey = QStringLiteral("Solidra:GUI:TadMode");

// One combo box entry; its position in the table is also its index in the box.
struct SolidraOperation
{
    const char* text;
    const char* command;
    // Named structure before a run; null marks the title modified instead.
    const char* structureName;
};

// The order is fixed by more than the box: the saved index, the cases in edit() and the tests for
// 1, 2, 5 and 6 in solidraBoxChanged() all count on it. A new row also needs the bound of 9 in
// compute() raised.
const SolidraOperation solidraOperations[9] = {
    {"Create / Add Tad-Objects", "Solidra:TadAdd", "Solidra Add"},
    {"Edit Tad-Objects", "Solidra:TadEdit", nullptr},
    {"Edit Domain", "Solidra:EditDomain", nullptr},
    {"Add Tad-Objects from File", "Solidra:AddTadFile", "Solidra ImportTad"},
    {"Coarsen Curved Fibers", "Solidra:CoarsenFibers", nullptr},
    {"Cut Fibers to Domain", "Solidra:CutFibersToWorld", nullptr},
    {"Expose Periodic Objects", "Solidra:AddPeriodicCopies", nullptr},
    {"Remove Object Overlap", "Solidra:RemoveTadOverlap", "Solidra RemoveOverlap"},
    {"Add Periodic Copies", "Solidra:PeriodicDomainCopies", nullptr},
};

// Builds the title from the file name and not from the present title, so that repeated changes do
// not pile up the suffix.
void markModified()
{
    TS& core = TS::instance();
    core.setTitle(core.getStructureFileName() + QStringLiteral(" (modified)"));
}

}  // namespace

SolidraGUI::SolidraGUI(QWidget* parent) : QGroupBox(solidraWord, parent)
{
    auto* grid = new QGridLayout(this);
    operations = new QComboBox;
    for (const SolidraOperation& op : solidraOperations)
        operations->addItem(QString::fromLatin1(op.text));
    const int stored = SettingsStore::instance().startupSettings.getInt(solidraModeKey, 0);
    // Done before the signal is connected, since the slot works on widgets that do not exist yet.
    // The constructor calls it by hand at its end instead.
    operations->setCurrentIndex(stored);

    optionsLabel = new QLabel(QStringLiteral("Solidra Options"));
    editButton = new QPushButton(QStringLiteral("Edit ..."));
    runBox = new ComputationBox(solidraWord);
    // Both arrays and the button arrays share one order, which the connections below rely on: 0
    // scale, 1 shift, 2 rotate, 3 delete.
    const char* quick[4] = {"Scale", "Shift", "Rotate", "Delete"};
    const char* tips[4] = {"Click here to scale the tad-objects.", "Click here to shift the tad-objects.",
                           "Click here to rotate the tad-objects.", "Click here to delete specified tad-objects."};
    for (int i = 0; i < 4; ++i) {
        quickButtons[i] = new QPushButton(QString::fromLatin1(quick[i]));
        quickButtons[i]->setToolTip(QString::fromLatin1(tips[i]));
        quickEditButtons[i] = new QPushButton(QStringLiteral("Edit..."));
    }
    modifyButton = new QPushButton(QStringLiteral("Modify Objects"));
    helpButton = new HelpButton(solidraWord, this);

    connect(operations, qOverload<int>(&QComboBox::currentIndexChanged), this, &SolidraGUI::solidraBoxChanged);
    connect(editButton, &QPushButton::clicked, this, &SolidraGUI::edit);
    connect(runBox, &ComputationBox::clicked, this, &SolidraGUI::compute);
    connect(quickButtons[0], &QPushButton::clicked, this, &SolidraGUI::scale);
    connect(quickButtons[1], &QPushButton::clicked, this, &SolidraGUI::shift);
    connect(quickButtons[2], &QPushButton::clicked, this, &SolidraGUI::rotate);
    connect(quickButtons[3], &QPushButton::clicked, this, &SolidraGUI::deleteTad);
    connect(quickEditButtons[0], &QPushButton::clicked, this, &SolidraGUI::scaleEdit);
    connect(quickEditButtons[1], &QPushButton::clicked, this, &SolidraGUI::shiftEdit);
    connect(quickEditButtons[2], &QPushButton::clicked, this, &SolidraGUI::rotateEdit);
    connect(quickEditButtons[3], &QPushButton::clicked, this, &SolidraGUI::deleteEdit);
    connect(modifyButton, &QPushButton::clicked, this, &SolidraGUI::modifyTad);

    grid->addWidget(operations, 0, 0, 1, 2);
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(quickButtons[i], 1 + i, 0);
        grid->addWidget(quickEditButtons[i], 1 + i, 1);
    }
    grid->addWidget(optionsLabel, 5, 0);
    // Shares its cell with the options label, as the help button does with the run box.
    // solidraBoxChanged() shows just one of each pair, so they do not cover one another.
    grid->addWidget(modifyButton, 5, 0);
    grid->addWidget(editButton, 5, 1);
    grid->addWidget(new QLabel(QStringLiteral(" ")), 6, 0);
    grid->setRowStretch(6, 1);
    grid->addWidget(runBox, 7, 0, 1, 2);
    grid->addWidget(helpButton, 7, 0);
    helpButton->hide();
    // The stored index itself, also one the box has no entry for.
    solidraBoxChanged(stored);
}

// First returns the widgets to the common state and then applies the exceptions, so the result
// depends on the index alone and not on the entry shown before.
void SolidraGUI::solidraBoxChanged(int index)
{
    optionsLabel->show();
    runBox->show();
    modifyButton->hide();
    helpButton->hide();
    // Cutting fibres and exposing periodic objects have no options dialog; edit() returns at once
    // for the same two indices.
    const bool noDialog = index == 5 || index == 6;
    editButton->setEnabled(!noDialog);
    optionsLabel->setEnabled(!noDialog);
    SettingsStore::instance().startupSettings.put(solidraModeKey, index);
    for (int i = 0; i < 4; ++i) {
        quickButtons[i]->hide();
        quickEditButtons[i]->hide();
    }
    optionsLabel->setText(QStringLiteral("Solidra Options"));
    // Objects are edited through the quick buttons and Modify Objects, so the run box is not
    // needed. The edit button stays and opens the dialog for Modify Objects.
    if (index == 1) {
        optionsLabel->hide();
        runBox->hide();
        for (int i = 0; i < 4; ++i) {
            quickButtons[i]->show();
            quickEditButtons[i]->show();
        }
        modifyButton->show();
        helpButton->show();
    } else if (index == 2) {
        optionsLabel->setText(QStringLiteral("Domain Options"));
    }
}

void SolidraGUI::compute(bool computeNow)
{
    // The box gives -1 when nothing is selected, which must not reach the array access below.
    const int index = operations->currentIndex();
    if (index < 0 || index >= 9)
        return;
    const SolidraOperation& op = solidraOperations[index];
    const QString name = QString::fromLatin1(op.command);
    std::unique_ptr<Cmd> command = createCmd(name);
    if (!command) {
        messageBoxWarning(this, solidraWord, QStringLiteral("The command '") + name + QStringLiteral("' is not available."));
        return;
    }
    // Entry 3 names the structure 'Solidra ImportTad', while entry 2 has no name and only marks
    // the title. Both happen before the run, and a recording does neither.
    if (computeNow) {
        if (op.structureName)
            TS::instance().setStructureFile(solidraWord, QString::fromLatin1(op.structureName));
        else
            markModified();
    }
    Cmd::runInGui(*command, computeNow, solidraWord);
}

void SolidraGUI::edit()
{
    // The cases follow the order of the table. Each dialog is modal and local: exec() returns once
    // it is closed, and the dialog is then destroyed.
    switch (operations->currentIndex()) {
    case 0: {
        TadAddDialog dialog;
        dialog.exec();
        return;
    }
    case 1: {
        TadEditDialog dialog;
        dialog.exec();
        return;
    }
    case 2: {
        EditDomainDialog dialog;
        dialog.exec();
        return;
    }
    case 3: {
        AddTadFileDialog dialog;
        dialog.exec();
        return;
    }
    case 4: {
        CoarsenFiberDialog dialog;
        dialog.exec();
        return;
    }
    case 5:
    case 6:
        return;
    case 7: {
        RemoveTadOverlapDialog dialog;
        dialog.exec();
        return;
    }
    case 8: {
        PerDomainCopiesDialog dialog;
        dialog.exec();
        return;
    }
    default:
        // No entry is selected when the stored index named none.
        return;
    }
}

// Shared by the quick buttons and Modify Objects. It passes true, so these runs cannot be merely
// recorded, and it marks the title after the call has returned. With an unknown command name it
// warns and leaves the title alone.
void SolidraGUI::runQuick(const QString& commandName)
{
    std::unique_ptr<Cmd> command = createCmd(commandName);
    if (!command) {
        messageBoxWarning(this, solidraWord,
                          QStringLiteral("The command '") + commandName + QStringLiteral("' is not available."));
        return;
    }
    Cmd::runInGui(*command, true, solidraWord);
    markModified();
}

void SolidraGUI::scale()
{
    runQuick(QStringLiteral("Solidra:ScaleTad"));
}

void SolidraGUI::shift()
{
    runQuick(QStringLiteral("Solidra:ShiftTad"));
}

void SolidraGUI::rotate()
{
    runQuick(QStringLiteral("Solidra:RotateTad"));
}

void SolidraGUI::deleteTad()
{
    runQuick(QStringLiteral("Solidra:DeleteTad"));
}

// Runs the command of table entry 1, which compute() cannot be asked for while that entry hides
// the run box.
void SolidraGUI::modifyTad()
{
    runQuick(QStringLiteral("Solidra:TadEdit"));
}

void SolidraGUI::scaleEdit()
{
    // The field is described by one string with parts split at semicolons: label, settings key,
    // type, unit and tip. Unit and tip are blank here, but their semicolons keep the places.
    SimpleDialog dialog(QStringLiteral("Solidra:ScaleTad"), QStringLiteral("TAD Scale"),
                        {QStringLiteral("Scaling Factor;ScalingFactor;double;;;")});
    dialog.exec();
}

void SolidraGUI::shiftEdit()
{
    TadShiftDialog dialog;
    dialog.exec();
}

void SolidraGUI::rotateEdit()
{
    const QString degrees = degreeSign();
    // arg() puts the degree sign into the unit part of each field. The three angles turn about z,
    // then the new x-axis, then the new z-axis; each turn works on axes moved by the one before,
    // so the same angles in another order give another orientation.
    SimpleDialog dialog(QStringLiteral("Solidra:RotateTad"), QStringLiteral("TAD Rotation"),
                        {QStringLiteral("Phi;Phi;double;%1;Rotation about z-axis.;").arg(degrees),
                         QStringLiteral("Theta;Theta;double;%1;Rotation about new x-axis.;").arg(degrees),
                         QStringLiteral("Psi;Psi;double;%1;Rotation about new z-axis.;").arg(degrees)});
    dialog.exec();
}

void SolidraGUI::deleteEdit()
{
    TadDeleteDialog dialog;
    dialog.exec();
}

}  // namespace tessaro
