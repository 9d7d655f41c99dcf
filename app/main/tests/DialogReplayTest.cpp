// Every generator dialog and panel as the user drives it: the dialog is
// opened from its panel, filled through its widgets and OK'd, Generate is
// pressed once while a macro records; the console program then replays the
// recording in a fresh folder and must build the same structure.
#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "app/commands/ColamerCmd_12R1.h"
#include "app/core/TS.h"
#include "app/core/TadFileWriting.h"
#include "app/generalcommands/GeneralCommandTable.h"
#include "app/macros/MacroRecorder.h"
#include "app/main/ModuleCommandTables.h"
#include "app/main/ModulePanelTable.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "core/startup/SettingsStore.h"
#include "core/testsupport/AppProgramRun.h"
#include "core/testsupport/TestDir.h"
#include "gui/dialogs/ModuleDialogs.h"
#include "gui/dialogs/TDialog.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/generatorwidgets/DomainWidget.h"
#include "gui/generatorwidgets/TadObjectWidget.h"
#include "gui/generatorwidgets/dialogs/TadCreateDialog.h"
#include "gui/generatorwidgets/dialogs/TadPileDialog.h"
#include "gui/generatorwidgets/panels/NemavoGUI.h"
#include "gui/generatorwidgets/panels/PsammelGUI.h"
#include "gui/generatorwidgets/panels/SolidraGUI.h"
#include "gui/generatorwidgets/panels/SpumavoDlg.h"
#include "gui/generatorwidgets/panels/SpumavoGUI.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/dialogs/SimpleDialog.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/inputs/TextInput.h"
#include "gui/inputs/UintInput.h"
#include "gui/mainwindow/ModulePanels.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "gui/objecteditors/SphereTadWidget.h"
#include "gui/objecteditors/TadSingleObjectWidget.h"
#include "gui/objecteditors/dialogs/AddTadFileDialog.h"
#include "gui/objecteditors/dialogs/CoarsenFiberDialog.h"
#include "gui/objecteditors/dialogs/EditDomainDialog.h"
#include "gui/objecteditors/dialogs/PerDomainCopiesDialog.h"
#include "gui/objecteditors/dialogs/RemoveTadOverlapDialog.h"
#include "gui/objecteditors/dialogs/TadAddDialog.h"
#include "gui/objecteditors/dialogs/TadDeleteDialog.h"
#include "gui/objecteditors/dialogs/TadEditDialog.h"
#include "gui/objecteditors/dialogs/TadShiftDialog.h"
#include "gui/generatorwidgets/TadWidget.h"
#include "core/results/ResultInfo.h"
#include "generators/distributions/widgets/DistributionTableWidget.h"
#include "generators/paper/dialogs/PaperMaskDLG.h"
#include "generators/paper/dialogs/PaperMaskDLG2.h"
#include "generators/paper/panels/ChartaneGUI.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "generators/weaves/dialogs/SimpleWeaveDLG.h"
#include "generators/weaves/dialogs/WeaveDLG2.h"
#include "generators/weaves/WeaveThread.h"
#include "generators/weaves/widgets/WeaveDiagramTable.h"
#include "generators/weaves/widgets/weaveSideViewWidget.h"
#include "generators/weaves/layered/BindingModel.h"
#include "generators/weaves/layered/dialogs/NewWeaveDlg.h"
#include "generators/weaves/layered/widgets/BindingMatrix.h"
#include "generators/weaves/layered/widgets/BindingWidget.h"
#include "generators/weaves/layered/widgets/SolverWidget.h"
#include "generators/weaves/panels/TextavoGUI.h"
#include "gui/gridstructures/dialogs/CanceloCylindricalGridOptionsDLG.h"
#include "gui/gridstructures/dialogs/CanceloFoilGridOptionsDLG.h"
#include "gui/gridstructures/dialogs/CanceloSphericalGridOptionsDLG.h"
#include "gui/gridstructures/dialogs/GridUnitCellDlg.h"
#include "gui/gridstructures/panels/CanceloGUI.h"
#include "solverrun/inputs/widgets/StopCriterionInput.h"
#include "solverrun/widgets/ComputationBox.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"
#include "structure/tadfile/TadFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <memory>

namespace tessaro {
namespace {

// Waits for the modal dialog of type D that open() shows, fills it and
// presses OK. Empty when the dialog accepted; otherwise what went wrong.
template <class D>
QString acceptDialog(const std::function<void()>& open, const std::function<void(D&)>& fill)
{
    // This text survives when open() returns before the poll has seen a modal widget, so a panel
    // that shows nothing counts as a failure. The lambda clears it only after an accepted OK.
    QString failure = QStringLiteral("no dialog opened");
    QTimer poll;
    // open() blocks in the dialog's own event loop, so the dialog can only be filled from
    // something that loop runs. The timer has to be started before open() and fires inside it; a
    // tick that comes before the dialog is active does nothing and waits for the next one.
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // Stopping first matters because fill and clickedOk may run events themselves; a further
        // tick would then fill the same dialog a second time.
        poll.stop();
        auto* dialog = qobject_cast<D*>(modal);
        if (!dialog) {
            failure = QStringLiteral("another dialog opened: ") + modal->windowTitle();
            // The unexpected dialog must be closed too, or open() would not return and the test
            // would hang instead of reporting the window title.
            modal->close();
            return;
        }
        fill(*dialog);
        dialog->clickedOk();
        // Acceptance is read from the dialog's result, since clickedOk() can leave the dialog open
        // when it refuses the input. In that case the message is copied first and reject() then
        // ends the modal loop, so that open() returns.
        if (dialog->result() == QDialog::Accepted) {
            failure.clear();
        } else {
            failure = QStringLiteral("OK refused: ") + dialog->message;
            dialog->reject();
        }
    });
    poll.start();
    open();
    return failure;
}

// Creates the panel registered under the module's name and hands it over as its concrete type P. A
// null result means that there is no such panel or that it is of another type; callers turn this
// into a failure text.
template <class P>
std::unique_ptr<P> panel(const char* module)
{
    std::unique_ptr<QWidget> widget(createModulePanel(QString::fromLatin1(module)));
    auto* typed = qobject_cast<P*>(widget.get());
    if (!typed)
        return nullptr;
    // Ownership moves only after the cast has succeeded. On the early return above, the first
    // pointer still owns the widget and deletes it.
    widget.release();
    return std::unique_ptr<P>(typed);
}

// Sets a cube of n voxels a side, with the voxel length in metres: 40 voxels of 1e-6 give an edge
// of 40 µm.
void smallDomain(DomainWidget& domain, unsigned n, double voxelLength)
{
    domain.nx->setValue(int(n));
    domain.ny->setValue(int(n));
    domain.nz->setValue(int(n));
    domain.setVoxelLength(voxelLength);
}

// A seeded run of a few objects of the dialog's first generator type.
template <class D>
void fewObjects(D& dialog, int count, bool keepDomain = false)
{
    // keepDomain leaves the dialog's own domain in place, for objects that would not fit the 40 µm
    // cube; the paper lay-down row needs it.
    if (!keepDomain)
        smallDomain(*dialog.domain, 40, 1e-6);
    // The seed is fixed so that the console run draws the same random objects as the window run;
    // without it the two structure hashes could not be compared.
    dialog.randomSeed->setValue(2017);
    if (dialog.objects->rowCount() == 0)
        dialog.objects->addGenerator();
    // The radio button makes the object count the criterion in force, and the next line gives its
    // value. With a count of 6 the run aims at six objects, which keeps the row short.
    dialog.stopCriterion->radio(StopCriterionInput::Number)->setChecked(true);
    dialog.stopCriterion->edit(StopCriterionInput::Number)->setText(QString::number(count));
    dialog.stopCriterion->timeEdit()->setText(QStringLiteral("60"));
}

// The create dialogs have no stored block to start from.
void named(TadCreateDialog& dialog)
{
    static_cast<QLineEdit*>(dialog.resultFileName)->setText(QStringLiteral("Created.tsr"));
}
// The pile dialog needs no file name here. The empty overload lets modePanelRow call named() for
// either dialog type.
void named(TadPileDialog&) {}

// The lines of an analytic-object file but its creation date and time, its
// blank reserve lines and its constituent materials: this fixture does not
// read the start-up materials as the program does.
QStringList objectLines(const QString& path)
{
    // A file that cannot be read gives one line holding its path. The two sides have different
    // paths, so even if both files were missing the comparison would fail rather than find two
    // equal empty lists.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("missing ") + path};
    QStringList lines;
    // The flag is raised before a line is tested for keeping and lowered after it, so the opening
    // and closing tags are dropped along with what lies between them. From A, opening tag, x,
    // closing tag, B only A and B remain. Kept lines are not trimmed, so indentation is compared
    // as well.
    bool inMaterials = false;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString tag = line.trimmed();
        if (tag == QLatin1String("<ConstituentMaterials>"))
            inMaterials = true;
        if (!inMaterials && !tag.isEmpty() && !line.contains(QStringLiteral("Creation")))
            lines << line;
        if (tag == QLatin1String("</ConstituentMaterials>"))
            inMaterials = false;
    }
    return lines;
}

// The grain and fibre panels' create and pile entries: Edit, then Generate.
template <class P, class D>
QString modePanelRow(const char* module, int key, int count)
{
    std::unique_ptr<P> p = panel<P>(module);
    if (!p)
        return QStringLiteral("no panel");
    // edit() takes no key, so the mode has to be chosen before it is called. With another mode
    // selected a different dialog could open, which acceptDialog reports by its title.
    p->chooser()->selectKey(key);
    const QString failure =
        acceptDialog<D>([&] { p->edit(); }, [count](D& dialog) {
            fewObjects(dialog, count);
            named(dialog);
        });
    if (!failure.isEmpty())
        return failure;
    // Nothing is returned about the run itself; the test judges it by the structure it leaves. The
    // run must be over when click() returns, because the panel is destroyed on leaving this
    // function and the test reads the structure right afterwards.
    p->computationBox(key)->runButton()->click();
    return QString();
}

// The paper panel's entries by mode.
template <class D>
QString paperRow(int mode, const std::function<void(D&)>& fill)
{
    std::unique_ptr<Chartane::ChartaneGUI> p = panel<Chartane::ChartaneGUI>("Chartane");
    if (!p)
        return QStringLiteral("no panel");
    // The same key picks the entry, its Edit button and its computation box, so all three must be
    // addressed with one value of mode.
    p->chooser()->selectKey(mode);
    const QString failure = acceptDialog<D>([&] { p->editButton(mode)->click(); }, fill);
    if (!failure.isEmpty())
        return failure;
    p->computationBox(mode)->runButton()->click();
    return QString();
}

// Opens the panel with one entry of its operations box selected. The rows use the indices 0 to 8:
// 1 also carries the quick operations, and 5 and 6 are run without a dialog. Reordering that box
// would send rows to the wrong operation.
std::unique_ptr<SolidraGUI> solidraOn(int operation)
{
    std::unique_ptr<SolidraGUI> p = panel<SolidraGUI>("Solidra");
    if (p)
        p->operations->setCurrentIndex(operation);
    return p;
}

// Solidra's operations with a dialog: Edit, then Generate.
template <class D>
QString solidraRow(int operation, const std::function<void(D&)>& fill)
{
    std::unique_ptr<SolidraGUI> p = solidraOn(operation);
    if (!p)
        return QStringLiteral("no panel");
    const QString failure = acceptDialog<D>([&] { p->edit(); }, fill);
    if (!failure.isEmpty())
        return failure;
    p->runBox->runButton()->click();
    return QString();
}

// The objects every Solidra row edits: the built-in sphere and fibre, which
// overlap, and a curved fibre, in a smaller domain whose middle slices (those
// the structure hash counts) cut the sphere and the fibre.
// The quick operations' dialogs are built from descriptors: their inputs in
// the descriptors' order take the texts given.
QString quickRow(void (SolidraGUI::*edit)(), int button, const QStringList& texts)
{
    // The quick operations belong to entry 1, the one for editing objects. Which of them runs is
    // given twice, by the member function that opens the dialog and by the index of the button
    // that starts it, and the two must match.
    std::unique_ptr<SolidraGUI> p = solidraOn(1);
    if (!p)
        return QStringLiteral("no panel");
    int filled = 0;
    const QString failure = acceptDialog<SimpleDialog>([&] { (p.get()->*edit)(); }, [&](SimpleDialog& dialog) {
        const std::vector<DialogInput*>& inputs = dialog.group()->members();
        for (int i = 0; i < texts.size() && i < int(inputs.size()); ++i) {
            // An input of another kind is passed over without being counted, while its text is
            // used up. If the second of three inputs were no DoubleInput, filled would end at 2
            // and the row would fail with "the dialog has 2 of 3 inputs" instead of running with a
            // value left out.
            if (auto* input = dynamic_cast<DoubleInput*>(inputs[std::size_t(i)])) {
                static_cast<QLineEdit*>(input)->setText(texts[i]);
                ++filled;
            }
        }
    });
    if (!failure.isEmpty())
        return failure;
    if (filled != texts.size())
        return QStringLiteral("the dialog has %1 of %2 inputs").arg(filled).arg(texts.size());
    // As the rows use them, button 0 scales, 1 shifts, 2 rotates and 3 deletes.
    p->quickButtons[button]->click();
    return QString();
}

// Serves as a row of its own and as the first step of the rows that set startsFromObjects. It goes
// through the panel like any other operation, so the recording contains it and the console replay
// can begin with no structure at all.
QString addObjects()
{
    return solidraRow<TadAddDialog>(0, [](TadAddDialog& dialog) {
        smallDomain(*dialog.domain, 40, 1e-6);
        dialog.domain->periodicX->setChecked(true);
        // The type is looked up by name, so a new entry in the type list does not shift the choice
        // to another object.
        const int curved = int(TadSingleObjectWidget::typeNames().indexOf(QStringLiteral("CurvedCircularFiber")));
        dialog.objects->addObjectOfType(curved, true);
        // The object just added is taken to be the last row. The built-in objects keep the rows
        // before it, which the editing row relies on when it expects the sphere in row 0.
        dialog.objects->setMaterialID(dialog.objects->rowCount() - 1, 3);
    });
}

// The weave panel's entries: the simple weaves of kind mode - 1 and the free weave.
template <class D>
QString weaveRow(int mode, const std::function<void(D&)>& fill)
{
    std::unique_ptr<Textavo::TextavoGUI> p = panel<Textavo::TextavoGUI>("Textavo");
    if (!p)
        return QStringLiteral("no panel");
    // The mode numbers here start at 1: plain, twill and satin are 1 to 3, the free weave is 4 and
    // the layered weave 5.
    p->modeBox->selectKey(mode);
    const QString failure = acceptDialog<D>([&] { p->editButton(mode)->click(); }, fill);
    if (!failure.isEmpty())
        return failure;
    p->computationBox(mode)->runButton()->click();
    return QString();
}

// The grid panel's four entries.
template <class D>
QString gridRow(int key, const std::function<void(D&)>& fill)
{
    std::unique_ptr<CanceloGUI> p = panel<CanceloGUI>("Cancelo");
    if (!p)
        return QStringLiteral("no panel");
    p->chooser()->selectKey(key);
    const QString failure = acceptDialog<D>([&] { p->editButton(key)->click(); }, fill);
    if (!failure.isEmpty())
        return failure;
    p->computationBox(key)->runButton()->click();
    return QString();
}

void coarseWeave(Textavo::SimpleWeaveDLG& dialog)
{
    // 10 µm voxels: the built-in 200 µm pitches in 20 voxels.
    dialog.unitBox->setCurrentIndex(2);
    // The 10 counts in the unit chosen just before, so the unit box has to be set first. setText
    // is not virtual in QLineEdit; the cast picks the plain version, which takes the text as a
    // user would type it.
    static_cast<QLineEdit*>(dialog.voxelLength)->setText(QStringLiteral("10"));
}

struct Row
{
    // The name becomes the last part of the test's name, so it must be unique and made of letters,
    // digits and underscores only, as googletest requires.
    const char* name;
    // Runs before the row, recorded with it.
    bool startsFromObjects;
    // Does everything a user would do and returns an empty text on success, otherwise what went
    // wrong. The argument is the folder in which the macro is being recorded, for rows that must
    // put a file there first.
    std::function<QString(const QString& project)> drive;
    // The generator changes the structure it starts from.
    bool changesStructure = true;
    // A result the replay must give too.
    const char* resultFile = nullptr;
    // Belongs with resultFile, which is a name relative to the project folder. The test looks only
    // at the key to decide whether to compare a result, so a row with a key needs a file too.
    const char* resultKey = nullptr;
};

// The rows do not depend on each other, because SetUp restores the settings and deletes the
// structure each time. The values after the drive function are positional: a single false there
// means that the structure hash need not change, and a result file can only be given after an
// explicit true.
const Row rows[] = {
    {"GrainCreate", false, [](const QString&) { return modePanelRow<PsammelGUI, TadCreateDialog>("Psammel", 1, 6); }},
    {"FibreCreate", false, [](const QString&) { return modePanelRow<NemavoGUI, TadCreateDialog>("Nemavo", 1, 6); }},
    {"PaperCreate", false,
     [](const QString&) {
         // The sheet thickness set below is typed in the unit the dialog shows. Where that is µm,
         // with a factor of 1e6, 2e-5 becomes the text 20.
         return paperRow<TadCreateDialog>(2, [](TadCreateDialog& dialog) {
             fewObjects(dialog, 6);
             named(dialog);
             // 20 µm in the dialog's unit.
             static_cast<QLineEdit*>(dialog.sheetThickness)
                 ->setText(QString::number(2e-5 * dialog.unitBox->getCurrentFactor()));
         });
     }},
    {"LatticeMask", false,
     [](const QString&) {
         return paperRow<Chartane::PaperMaskDLG>(0, [](Chartane::PaperMaskDLG& dialog) {
             // 0.1 mm voxels (shown in mm) and a staggered lattice.
             dialog.voxelLength->setValue(1e-4);
             dialog.pattern->setCurrentItemText(QStringLiteral("Staggered"));
             dialog.steepness->setValue(8.0);
         });
     }},
    {"TuftMask", false,
     [](const QString&) {
         return paperRow<Chartane::PaperMaskDLG2>(1, [](Chartane::PaperMaskDLG2& dialog) {
             dialog.voxelLength->setValue(2e-4);
             dialog.elementShape->setCurrentItemText(QStringLiteral("Rectangle"));
             dialog.cornerRadius->setValue(0.5);
             // The outer tuft 0.2 mm wider at its top row (shown in mm).
             dialog.tables[Chartane::PaperMaskDLG2::OuterWidth]->setCellText(2, 1, QStringLiteral("5"));
         });
     }},
    {"GrainPile", false, [](const QString&) { return modePanelRow<PsammelGUI, TadPileDialog>("Psammel", 2, 2); }},
    {"FibrePile", false, [](const QString&) { return modePanelRow<NemavoGUI, TadPileDialog>("Nemavo", 2, 4); }},
    {"PaperLayDown", false,
     [](const QString&) {
         // The built-in sheet: its fibres are longer than a small domain.
         return paperRow<TadPileDialog>(3, [](TadPileDialog& dialog) { fewObjects(dialog, 4, true); });
     }},
    {"AddObjects", false, [](const QString&) { return addObjects(); }},
    {"EditObjects", true,
     [](const QString&) {
         std::unique_ptr<SolidraGUI> p = solidraOn(1);
         const QString failure = acceptDialog<TadEditDialog>([&] { p->edit(); }, [](TadEditDialog& dialog) {
             auto* sphere = qobject_cast<SphereTadWidget*>(dialog.objects->settingsWidget(0));
             // A failed ASSERT leaves only this lambda. acceptDialog still presses OK, so the
             // dialog closes, and googletest has the failure on record.
             ASSERT_NE(sphere, nullptr);
             // Halving the displayed text works in whatever unit the dialog shows, and it changes
             // the structure for any diameter large enough to be resolved.
             sphere->diameter->setText(QString::number(sphere->diameter->text().toDouble() / 2));
             dialog.objects->setMaterialID(1, 4);
             dialog.changeTadMaterialID(1);
         });
         if (failure.isEmpty())
             p->modifyButton->click();
         return failure;
     }},
    {"DeleteByType", true,
     [](const QString&) {
         std::unique_ptr<SolidraGUI> p = solidraOn(1);
         const QString failure = acceptDialog<TadDeleteDialog>([&] { p->deleteEdit(); }, [](TadDeleteDialog& dialog) {
             dialog.deleteType->setChecked(true);
             dialog.type->setCurrentIndex(dialog.type->findText(QStringLiteral("Sphere")));
         });
         if (failure.isEmpty())
             p->quickButtons[3]->click();
         return failure;
     }},
    {"Scale", true, [](const QString&) { return quickRow(&SolidraGUI::scaleEdit, 0, {QStringLiteral("1.5")}); }},
    {"Rotate", true,
     [](const QString&) {
         return quickRow(&SolidraGUI::rotateEdit, 2,
                         {QStringLiteral("30"), QStringLiteral("45"), QStringLiteral("10")});
     }},
    {"Shift", true,
     [](const QString&) {
         std::unique_ptr<SolidraGUI> p = solidraOn(1);
         // This dialog has its own type and a unit box, so the descriptor-based quickRow does not
         // fit. The y shift is left as it was; x moves by 7 µm and z by -3 µm.
         const QString failure = acceptDialog<TadShiftDialog>([&] { p->shiftEdit(); }, [](TadShiftDialog& dialog) {
             dialog.unitBox->setCurrentIndex(2);
             static_cast<QLineEdit*>(dialog.shift[0])->setText(QStringLiteral("7"));
             static_cast<QLineEdit*>(dialog.shift[2])->setText(QStringLiteral("-3"));
         });
         if (failure.isEmpty())
             p->quickButtons[1]->click();
         return failure;
     }},
    {"EditDomain", true,
     [](const QString&) {
         return solidraRow<EditDomainDialog>(2, [](EditDomainDialog& dialog) {
             dialog.domain->nx->setValue(50);
             dialog.domain->periodicX->setChecked(true);
         });
     }},
    {"AddObjectsFromFile", true,
     [](const QString& project) {
         // A file of two spheres beside the recording.
         TadFile file(project + QStringLiteral("/spheres.tad"));
         if (!file.open(0, 2017))
             return file.getErrorMessage();
         Domain domain;
         domain.setByVoxelNumber({0, 0, 0}, 30, 30, 30, 1e-6, {false, false, false});
         file.setDomain(domain);
         // Shifted by 12 µm in y, the first one crosses the hash's slices.
         file.writeObject(SphereTAD({2e-5, 8e-6, 3.4e-5}, 4e-6), 2, false);
         file.writeObject(SphereTAD({5e-6, 5e-6, 5e-6}, 3e-6), 5, false);
         // The file has to be closed before the dialog is opened, so that its whole content is on
         // disk when the operation reads it.
         if (!file.close())
             return file.getErrorMessage();
         return solidraRow<AddTadFileDialog>(3, [](AddTadFileDialog& dialog) {
             // The name is given without a folder so that the recording can find the file wherever
             // it is replayed: the test copies it next to the macro in the fresh folder. The y
             // shift below takes the first sphere's centre from (20, 8, 34) to (20, 20, 34) µm,
             // the middle of the 40 µm domain in x and y.
             dialog.file->fileNameEdit->setText(QStringLiteral("spheres.tad"));
             dialog.unitBox->setCurrentIndex(2);
             dialog.shift[1]->setText(QStringLiteral("12"));
         });
     }},
    {"CoarsenFibres", true,
     [](const QString&) {
         return solidraRow<CoarsenFiberDialog>(4, [](CoarsenFiberDialog& dialog) {
             dialog.useAngle->setChecked(true);
             dialog.angle->setText(QStringLiteral("20"));
         });
     },
     false},
    {"CutFibresToDomain", true,
     [](const QString&) {
         // This operation has no dialog, so Generate is pressed at once with the built-in
         // settings. The row does not ask for a changed hash; it checks that the replay agrees
         // with the window.
         std::unique_ptr<SolidraGUI> p = solidraOn(5);
         p->runBox->runButton()->click();
         return QString();
     },
     false},
    {"ExposePeriodicObjects", true,
     [](const QString&) {
         std::unique_ptr<SolidraGUI> p = solidraOn(6);
         p->runBox->runButton()->click();
         return QString();
     },
     false},
    {"RemoveOverlap", true,
     [](const QString&) {
         return solidraRow<RemoveTadOverlapDialog>(7, [](RemoveTadOverlapDialog& dialog) {
             // Only shifts are allowed, so the overlap of the built-in sphere and fibre has to be
             // resolved by moving objects, which shows in the structure hash.
             dialog.allowShift->setChecked(true);
             dialog.numberOfShifts->setValue(20);
             dialog.allowRotation->setChecked(false);
             dialog.allowDeformation->setChecked(false);
         });
     }},
    {"PeriodicDomainCopies", true,
     [](const QString&) {
         return solidraRow<PerDomainCopiesDialog>(8, [](PerDomainCopiesDialog& dialog) { dialog.copies[0]->setValue(2); });
     }},
    {"KelvinFoam", false,
     [](const QString&) {
         std::unique_ptr<SpumavoGUI> p = panel<SpumavoGUI>("Spumavo");
         if (!p)
             return QStringLiteral("no panel");
         // Both foam rows use the same dialog class, so its type would not show a wrong mode; the
         // key alone decides which foam is generated.
         p->chooser()->selectKey(0);
         const QString failure = acceptDialog<SpumavoDlg>([&] { p->edit(); }, [](SpumavoDlg& dialog) {
             // Coarse voxels (shown in µm) keep the cell small.
             static_cast<QLineEdit*>(dialog.voxelLength)->setText(QStringLiteral("2.5"));
             dialog.randomSeed->setValue(7);
         });
         if (failure.isEmpty())
             p->computationBox(0)->runButton()->click();
         return failure;
     }},
    // The smallest grid the dialog's checks allow for the built-in 30 µm pores:
    // 25 voxels across a pore, four pores across the domain; 100 voxels of
    // 1.2 µm fall short of 120 µm by rounding. Its own ctest entry: it is long.
    {"RandomFoam", false,
     [](const QString&) {
         std::unique_ptr<SpumavoGUI> p = panel<SpumavoGUI>("Spumavo");
         if (!p)
             return QStringLiteral("no panel");
         p->chooser()->selectKey(1);
         const QString failure = acceptDialog<SpumavoDlg>([&] { p->edit(); }, [](SpumavoDlg& dialog) {
             // 102 voxels of 1.2 µm make 122.4 µm, which clears the 120 µm needed for four pores
             // of 30 µm, and 30 / 1.2 gives the 25 voxels across a pore.
             dialog.domain->setVoxelCounts(102, 102, 102);
             dialog.domain->setVoxelLength(1.2e-6);
             dialog.randomSeed->setValue(7);
         });
         if (failure.isEmpty())
             p->computationBox(1)->runButton()->click();
         return failure;
     }},
    {"PlainWeave", false, [](const QString&) { return weaveRow<Textavo::SimpleWeaveDLG>(1, coarseWeave); }, true,
     "PlainWeave.tsr", "WeaveHeight"},
    {"TwillWeave", false,
     [](const QString&) {
         return weaveRow<Textavo::SimpleWeaveDLG>(2, [](Textavo::SimpleWeaveDLG& dialog) {
             coarseWeave(dialog);
             dialog.twillWeftShift->setValue(1);
         });
     },
     true, "TwillWeave.tsr", "WeaveHeight"},
    {"SatinWeave", false,
     [](const QString&) {
         return weaveRow<Textavo::SimpleWeaveDLG>(3, [](Textavo::SimpleWeaveDLG& dialog) {
             coarseWeave(dialog);
             dialog.satinWeftShift->setValue(2);
         });
     },
     true, "SatinWeave.tsr", "WeaveHeight"},
    {"FreeWeave", false,
     [](const QString&) {
         return weaveRow<Textavo::WeaveDLG2>(4, [](Textavo::WeaveDLG2& dialog) {
             dialog.numWeftThreads->setValue(5);
             // Coarse voxels (shown in mm) keep the weave small.
             static_cast<QLineEdit*>(dialog.voxelLength)->setText(QStringLiteral("0.4"));
             // A diagram click: warp 1 at weft 1 goes up one level.
             QTableWidget* table = dialog.diagramTable;
             const QString level = table->item(0, 0)->text();
             // visualItemRect is in viewport coordinates, so the click must go to the viewport and
             // not to the table, whose headers would offset it.
             QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(0, 0)).center());
             EXPECT_NE(table->item(0, 0)->text(), level);
             // The second control point of warp 1 dragged 20 pixels up in the side view.
             dialog.tabs->setCurrentIndex(4);
             Textavo::weaveSideViewWidget* view = dialog.sideView;
             view->updateSize();
             // Looks for the second control point among the curve points, which include points
             // that are none. With control points at indices 0 and 10 the loop ends with k = 10; k
             // is an index into all points, and the shift table below is read with it too.
             const std::vector<ThreadPoint>& points = dialog.weaveModel.warpThreads[0].getCurvePoints();
             std::size_t k = 0;
             int controls = 0;
             for (std::size_t i = 0; i < points.size() && controls < 2; ++i)
                 if (points[i].isControl) {
                     k = i;
                     ++controls;
                 }
             ASSERT_EQ(controls, 2);
             // Pixels per metre in the side view: its width spans the domain in y, its height 1.2
             // times the weave height, with a margin of a tenth below. Widget y grows downwards,
             // hence the subtraction from the height. For a view 600 pixels high, weave height 1
             // and minimum 0, c is 500: z = 0 lies at pixel 550 and z = 1 at pixel 50.
             const double b = view->width() / (dialog.ny->value() * dialog.voxelLength->getValue());
             const double c = view->height() / (1.2 * dialog.weaveHeight);
             const QPointF at(b * points[k].y,
                              view->height() - (points[k].z - (dialog.minimalValue - 0.1 * dialog.weaveHeight)) * c);
             // sendEvent delivers each event before it returns, so the checks after the drag see
             // its full effect. The drag uses the right button.
             const auto send = [view](QEvent::Type type, QPointF p) {
                 QMouseEvent event(type, p, p, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
                 QApplication::sendEvent(view, &event);
             };
             send(QEvent::MouseButtonPress, QPointF(1, 1));
             send(QEvent::MouseMove, at);
             // Going up means a smaller y, so 20 pixels less must give a positive shift in z. With
             // c = 500 from the example above that is a rise of 0.04.
             send(QEvent::MouseMove, at - QPointF(0, 20));
             send(QEvent::MouseButtonRelease, at - QPointF(0, 20));
             // Has to come before the next line, which would read past the end if the drag had
             // stored no shift for this point.
             ASSERT_GT(dialog.warpPointEdits[0].pointShiftZ.size(), k);
             EXPECT_GT(dialog.warpPointEdits[0].pointShiftZ[k], 0.0);
         });
     },
     true, "FreeWeave.tsr", "WeaveHeight"},
    {"LayeredWeave", false,
     [](const QString&) {
         return weaveRow<Textavo::NewWeave::NewWeaveDlg>(5, [](Textavo::NewWeave::NewWeaveDlg& dialog) {
             dialog.resize(1200, 900);
             // Raise the warp of the bottom-left cell, as a click on the matrix does.
             Textavo::NewWeave::BindingMatrix* matrix = dialog.bindingWidget()->matrix();
             // The cell clicked in the view at row 1, column 0 is the one that holds entry (0, 0)
             // of the model. Comparing the entry before and after shows that the click reached
             // that cell.
             const int before = dialog.model()->getMatrixEntry(0, 0);
             QTest::mouseClick(matrix->viewport(), Qt::LeftButton, Qt::NoModifier,
                               matrix->visualRect(matrix->model()->index(1, 0)).center());
             EXPECT_NE(dialog.model()->getMatrixEntry(0, 0), before);
             // Few relaxation steps keep the row short.
             auto* solver = dialog.findChild<Textavo::NewWeave::SolverWidget*>();
             ASSERT_NE(solver, nullptr);
             solver->numIterations->setValue(4);
             // setValue does not emit editingFinished as typing and leaving the field would, so
             // the signal is sent by hand for whatever listens to it to take the new count.
             emit solver->numIterations->editingFinished();
         });
     }},
    {"SphereGrid", false,
     [](const QString&) {
         return gridRow<CanceloSphericalGridOptionsDLG>(0, [](CanceloSphericalGridOptionsDLG& dialog) {
             dialog.cellsX->setValue(2);
         });
     }},
    {"CylinderGrid", false,
     [](const QString&) {
         return gridRow<CanceloCylindricalGridOptionsDLG>(1, [](CanceloCylindricalGridOptionsDLG& dialog) {
             dialog.edges->setValue(6);
         });
     }},
    {"UserDefinedGrid", false,
     [](const QString&) {
         return gridRow<GridUnitCellDlg>(2, [](GridUnitCellDlg& dialog) { dialog.cellSpins[0]->setValue(2); });
     }},
    {"FoilGrid", false,
     [](const QString&) {
         return gridRow<CanceloFoilGridOptionsDLG>(3, [](CanceloFoilGridOptionsDLG& dialog) {
             dialog.cellsXSpin->setValue(2);
         });
     }},
};

// Rows show by name in test listings.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

// Gives each row a clean application state: an empty folder, the built-in settings, registered
// commands and panels, and no structure. TearDown also runs after a failed assertion, so a row
// that breaks off does not leave its recorder, dialogs or structure to the next.
class DialogReplayTest : public ::testing::TestWithParam<Row>
{
protected:
    void SetUp() override
    {
        // The counter lives as long as the process, so each row gets its own folder, replay1,
        // replay2 and so on, and cannot pick up files of an earlier one.
        static int counter = 0;
        project = QString::fromStdString(::tessaro::testing::testDir().string()) +
                  QStringLiteral("/replay%1").arg(++counter);
        QDir().mkpath(project);
        setProjectFolder(project);
        QDir::setCurrent(project);
        Config::instance().setMode(true, false);
        // The defaults are loaded once per process. The flag is set only after a successful load,
        // so after a failure the next row tries again.
        static bool defaultsLoaded = false;
        SettingsStore& store = SettingsStore::instance();
        if (!defaultsLoaded) {
            ASSERT_TRUE(store.loadBuiltinDefaults());
            defaultsLoaded = true;
        }
        // The dialogs change the current settings when they are accepted. Copying the defaults
        // back keeps one row's input from becoming the next row's starting values; the panel modes
        // are removed just below for the same reason.
        store.current = store.builtinDefaults;
        for (const char* key : {"Nemavo:GUI:Mode", "Psammel:GUI:Mode", "Solidra:GUI:TadMode", "Spumavo:GUI:FoamMode"})
            store.startupSettings.remove(QString::fromLatin1(key));
        addFrameworkCommands();
        addGeneralCommands();
        addGenerationCommands();
        addAnalysisCommands();
        registerModulePanels();
        ConstituentMaterialsHost::install(&TS::instance());
        // Starting without a structure is what gives the later null checks their meaning: a
        // structure found after the run was built by this row.
        TS::instance().deleteVG();
    }
    void TearDown() override
    {
        // The test stops the recorder itself on its normal way, but an assertion before that point
        // returns early and would leave it recording into this row's file.
        MacroRecorder::instance().stop();
        clearModuleDialogs();
        clearModulePanels();
        ConstituentMaterialsHost::install(nullptr);
        TS::instance().deleteVG();
        Config::instance().setMode(false, false);
    }

    QString project;
};

TEST_P(DialogReplayTest, RecordedGenerationReplaysToTheSameStructure)
{
    const Row& row = GetParam();
    ::tessaro::testing::BoxLog boxes;
    const QString macro = project + QStringLiteral("/recorded.tmc");
    // Recording starts before the starting objects are made, so that the macro builds them as
    // well. The console program has nothing else to start from.
    MacroRecorder::instance().start(macro, false, false, false, false);
    ASSERT_TRUE(MacroRecorder::isRecording());
    std::uint32_t before = 0;
    if (row.startsFromObjects) {
        const QString failure = addObjects();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString() << boxes.text().toStdString();
        ASSERT_NE(TS::instance().getVG(), nullptr) << boxes.text().toStdString();
        before = TS::instance().getStructureHash();
    }
    const QString failure = row.drive(project);
    // Stopped before any check of the outcome, so that the file is complete when it is read and
    // the window's later saving of objects is not recorded.
    MacroRecorder::instance().stop();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString() << "\n" << boxes.text().toStdString();
    QFile recorded(macro);
    EXPECT_TRUE(recorded.open(QIODevice::ReadOnly));
    const std::string recording = recorded.readAll().toStdString();
    ASSERT_NE(TS::instance().getVG(), nullptr) << boxes.text().toStdString() << recording;
    const std::uint32_t built = TS::instance().getStructureHash();
    // Guards against a row that passes because its operation did nothing on either side. Rows
    // whose operation may leave the hashed slices alone opt out through changesStructure.
    if (row.startsFromObjects && row.changesStructure) {
        EXPECT_NE(built, before) << "the operation changed nothing\n" << boxes.text().toStdString() << recording;
    }

    // The replay gets a folder of its own, so a result found there can only come from the console
    // program.
    const QString fresh = project + QStringLiteral("/console");
    ASSERT_TRUE(QDir().mkpath(fresh));
    // Only the recording and the file it imports, none of the window's results.
    for (const QString& name : QDir(project).entryList({"recorded.tmc", "spheres.tad"}, QDir::Files)) {
        ASSERT_TRUE(QFile::copy(project + "/" + name, fresh + "/" + name)) << name.toStdString();
    }
    // The order counts: the recording builds the structure first, and objects.tmc, if added, then
    // saves the objects it left.
    QStringList macros{QStringLiteral("recorded.tmc")};
    // The analytic objects, where the run left any, are saved on both sides.
    const bool withObjects = !getTadObjects().empty();
    if (withObjects) {
        QString error;
        ASSERT_TRUE(writeTadFile(project + QStringLiteral("/window.tad"), 2017, error)) << error.toStdString();
        QFile save(fresh + QStringLiteral("/objects.tmc"));
        ASSERT_TRUE(save.open(QIODevice::WriteOnly));
        save.write("<Header>\n  Release 2017\n</Header>\n<Macro>\nTessaro:SaveFile { FileName replayed.tad }\n</Macro>\n");
        // Closing flushes the text to disk; the console program opens the file while this test is
        // still running.
        save.close();
        macros << QStringLiteral("objects.tmc");
    }
    // The random foam's replay alone takes minutes under the sanitizers; the
    // ctest entries' own limits still bound every row.
    EXPECT_EQ(::tessaro::testing::replayedStructureHash(QString::fromUtf8(TESSARO_APP_PROGRAM), fresh, macros, 600000),
              built)
        << recording;
    if (withObjects) {
        const QStringList replayed = objectLines(fresh + QStringLiteral("/replayed.tad"));
        const QStringList window = objectLines(project + QStringLiteral("/window.tad"));
        // Not fatal, so that the loop below still runs over the common length and shows where the
        // lists part. It stops at the first difference, because one extra line would make all
        // later ones differ, and prints up to 24 lines from each side.
        EXPECT_EQ(replayed.size(), window.size());
        for (qsizetype i = 0; i < std::min(replayed.size(), window.size()); ++i) {
            if (replayed[i] != window[i]) {
                ADD_FAILURE() << "analytic objects differ at line " << i << ":\n"
                              << replayed.mid(i, 24).join(QLatin1Char('\n')).toStdString() << "\n| window:\n"
                              << window.mid(i, 24).join(QLatin1Char('\n')).toStdString();
                break;
            }
        }
    }
    if (row.resultKey) {
        const QString file = QString::fromLatin1(row.resultFile);
        const QString key = QString::fromLatin1(row.resultKey);
        // The two defaults differ on purpose: a key missing on both sides gives -1 here and -2 for
        // the replay, so the values cannot agree by being absent. The comparison is exact, as the
        // same recorded steps must give the same number.
        const double here = ResultInfo(project + "/" + file).getResultMap().getDouble(key, -1.0);
        EXPECT_GT(here, 0.0) << file.toStdString();
        EXPECT_EQ(ResultInfo(fresh + "/" + file).getResultMap().getDouble(key, -2.0), here) << file.toStdString();
    }
}

// Names each test after its row instead of its index, so a single dialog can be picked with a
// filter and inserting a row does not rename the others.
INSTANTIATE_TEST_SUITE_P(EveryDialog, DialogReplayTest, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaro
