/*
 * Turns clicks in five export group boxes into dialogs and command runs. An options button opens a
 * modal dialog, while an export button builds a command on the stack and hands it to
 * Cmd::runInGui. Where the panel supplies a file name, it first writes it into the current map of
 * SettingsStore under the command's prefix, because the command takes its parameters from that map
 * and not from the call. The write therefore has to come before the run, and the prefix has to be
 * the one the command reads. Panels with a format box put alternative widgets into the same grid
 * cells and switch between them by hiding.
 */
#include "modules/export/gui/panels/EmitrexPanels.h"

#include "app/commands/Cmd.h"
#include "app/generalcommands/SaveCmd.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/FileDialogs.h"
#include "core/startup/SettingsStore.h"
#include "gui/widgets/HelpButton.h"
#include "modules/export/cad/commands/ExportToCADCmd.h"
#include "modules/export/commands/EmitrexQandOCmd.h"
#include "modules/export/commands/ExportAbaqusBeamsCmd.h"
#include "modules/export/commands/ExportAbaqusCmd.h"
#include "modules/export/commands/ExportAvizoCmd.h"
#include "modules/export/commands/ExportFluentCmd.h"
#include "modules/export/commands/ExportStackCmd.h"
#include "modules/export/commands/ExportToTADCmd.h"
#include "modules/export/gui/dialogs/AbaqusSolverOptionsDLG.h"
#include "modules/export/gui/dialogs/EmitrexFluentSolverOptionDLG.h"
#include "modules/export/gui/dialogs/EmitrexQandODlg.h"
#include "modules/export/gui/dialogs/ExportAbaqusBeamDlg.h"
#include "modules/export/gui/dialogs/ExportCadDlg.h"
#include "modules/export/gui/dialogs/ExportToTadDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tessaro {

namespace {

// Serves both as the topic of the help buttons and as the last argument of the runInGui calls
// here, so changing it affects both.
const QString kEmitrex = QStringLiteral("Emitrex");

// The output file, or the null text when the user cancelled.
QString askOutputFile(const QString& filter)
{
    return selectSaveFileName(QStringLiteral("Set Output Filename ..."), filter, nullptr);
}

// One parameter of the command into the current settings, then the run: the
// runner reads every parameter from there and reports failures itself.
void putAndRun(Cmd& cmd, const QString& command, const QString& key, const QString& value)
{
    // A reference is needed here: with a copy the parameter would never reach the command.
    SettingsMap& map = SettingsStore::instance().current;
    // The prefix is joined to the key, so "Emitrex:Stack" and "ResultFileName" end up as
    // "Emitrex:Stack:ResultFileName".
    map.setPrefix(command);
    map.put(key, value, QString());
    // The map is shared, so the prefix has to be off again before the command or anyone else looks
    // up a full key.
    map.resetPrefix();
    Cmd::runInGui(cmd, true, kEmitrex);
}

// The question comes before any write, so a cancelled dialog leaves a file name stored earlier
// untouched and the command unrun.
void runWithFile(Cmd& cmd, const QString& command, const QString& filter)
{
    const QString name = askOutputFile(filter);
    // Null alone means cancelled; an empty but non-null text would pass this test and be stored.
    if (name.isNull())
        return;
    putAndRun(cmd, command, QStringLiteral("FileName"), name);
}

// The caller names only the dialog type; the arguments are deduced and taken by value. A literal 0
// thus arrives as an int and can no longer act as a null pointer. With no arguments the definition
// below still creates an object, since an empty pack does not turn it into a function declaration.
// exec() blocks until the dialog closes, so a local object lives long enough, and its result is
// ignored.
template <typename Dialog, typename... Args>
void openDialog(Args... args)
{
    Dialog dialog(args...);
    dialog.exec();
}

// The blank label whose row takes the free height.
void addSpacer(QGridLayout* grid, int row)
{
    grid->addWidget(new QLabel(QStringLiteral(" ")), row, 0);
    grid->setRowStretch(row, 1);
}

}  // namespace

// Creates the widgets of all formats at once. The edit pair and the result name pair share row 1,
// and the five export buttons share cell (3, 1), so the panel is only readable after
// changeBaseFormat has hidden the ones not in use.
EmitrexBaseGUI::EmitrexBaseGUI(QWidget* parent)
    : QGroupBox(QStringLiteral("Emitrex-Base"), parent)
{
    // The layout installs itself on the panel and makes the panel the parent of what is added to
    // it, so the widgets created without a parent are deleted with the panel.
    auto* grid = new QGridLayout(this);
    m_format = new QComboBox;
    // The order of the entries is fixed by changeBaseFormat, which switches on the index. A new
    // format needs a case at the same position.
    m_format->addItems({QStringLiteral("Tessaro Analytic Data (*.tad)"), QStringLiteral("1 Byte Integer (*.raw)"),
                        QStringLiteral("4 Byte Floats (*.vol)"), QStringLiteral("Avizo Binary Files (*.am)"),
                        QStringLiteral("2D Image Stack (*.png)")});
    grid->addWidget(m_format, 0, 0, 1, 2);
    m_optionsLabel = new QLabel(QStringLiteral("Export Options"));
    m_edit = new QPushButton(QStringLiteral("Edit ..."));
    m_resultLabel = new QLabel(QStringLiteral("Result File Name (*.tsr)"));
    m_result = new QLineEdit(QStringLiteral("ExportStack.tsr"));
    grid->addWidget(m_optionsLabel, 1, 0);
    grid->addWidget(m_edit, 1, 1);
    grid->addWidget(m_resultLabel, 1, 0);
    grid->addWidget(m_result, 1, 1);
    addSpacer(grid, 2);
    grid->addWidget(new HelpButton(kEmitrex, nullptr), 3, 0);
    // This order is not that of the format box: the PNG stack is button 3 but entry 4, and AM is
    // button 4 but entry 3. The connections below and changeBaseFormat rely on the button order.
    const char* texts[5] = {"Export TAD ...", "Export RAW ...", "Export VOL ...", "Export PNG Stack ...",
                            "Export AM ..."};
    for (int i = 0; i < 5; ++i) {
        m_export[i] = new QPushButton(QString::fromLatin1(texts[i]));
        grid->addWidget(m_export[i], 3, 1);
    }
    connect(m_format, &QComboBox::currentIndexChanged, this, &EmitrexBaseGUI::changeBaseFormat);
    connect(m_edit, &QPushButton::clicked, this, &EmitrexBaseGUI::editTAD);
    connect(m_export[0], &QPushButton::clicked, this, &EmitrexBaseGUI::exportTAD);
    connect(m_export[1], &QPushButton::clicked, this, &EmitrexBaseGUI::exportRaw);
    connect(m_export[2], &QPushButton::clicked, this, &EmitrexBaseGUI::exportVol);
    connect(m_export[3], &QPushButton::clicked, this, &EmitrexBaseGUI::exportStack);
    connect(m_export[4], &QPushButton::clicked, this, &EmitrexBaseGUI::exportAvizoAM);
    // Filling the empty box has already made entry 0 current, so this call changes nothing and
    // emits no signal. The direct call after it is what hides the surplus widgets for the first
    // time.
    m_format->setCurrentIndex(0);
    changeBaseFormat(0);
}

EmitrexBaseGUI::~EmitrexBaseGUI() = default;

// Starts from everything hidden and shows what the format needs, so the outcome does not depend on
// the format chosen before. Index 0, for instance, leaves the options label, the edit button and
// export button 0.
void EmitrexBaseGUI::changeBaseFormat(int index)
{
    // The element type is spelled out because labels, buttons and the line edit are different
    // pointer types, from which a plain braced list could not be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{m_optionsLabel, m_edit, m_resultLabel, m_result, m_export[0],
                                                      m_export[1], m_export[2], m_export[3], m_export[4]})
        w->hide();
    switch (index) {
    case 0:
        m_optionsLabel->show();
        m_edit->show();
        m_export[0]->show();
        break;
    case 1:
        m_export[1]->show();
        break;
    case 2:
        m_export[2]->show();
        break;
    // Entry 3 is Avizo, whose button is number 4; the PNG stack in the default branch takes button
    // 3.
    case 3:
        m_export[4]->show();
        break;
    // Takes entry 4, and also the -1 that a combo box reports when nothing is selected.
    default:
        m_export[3]->show();
        m_resultLabel->show();
        m_result->show();
        break;
    }
}

void EmitrexBaseGUI::editTAD()
{
    openDialog<ExportToTadDlg>();
}

// Writes nothing into the settings beforehand, so the command runs with what they already hold.
void EmitrexBaseGUI::exportTAD()
{
    ExportToTADCmd cmd;
    Cmd::runInGui(cmd, true, kEmitrex);
}

// Shares the command and the key "Tessaro:SaveFile:FileName" with exportVol, so the later of the
// two replaces the earlier name. The panel passes on no format besides the file name; the filter
// only goes to the file dialog.
void EmitrexBaseGUI::exportRaw()
{
    SaveCmd cmd;
    runWithFile(cmd, QStringLiteral("Tessaro:SaveFile"), QStringLiteral("1 Byte Integer (*.raw)"));
}

void EmitrexBaseGUI::exportVol()
{
    SaveCmd cmd;
    runWithFile(cmd, QStringLiteral("Tessaro:SaveFile"), QStringLiteral("4 Byte Floats (*.vol)"));
}

// The name is read from the line edit at the moment of the click and passed on as it stands, even
// when the field is empty.
void EmitrexBaseGUI::exportStack()
{
    ExportStackCmd cmd;
    putAndRun(cmd, QStringLiteral("Emitrex:Stack"), QStringLiteral("ResultFileName"), m_result->text());
}

void EmitrexBaseGUI::exportAvizoAM()
{
    ExportAvizoCmd cmd;
    runWithFile(cmd, QStringLiteral("Emitrex:Avizo"), QStringLiteral("Avizo Binary Files (*.am)"));
}

EmitrexCadGUI::EmitrexCadGUI(QWidget* parent)
    : QGroupBox(QStringLiteral("Emitrex-CAD"), parent)
{
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Export Options")), 0, 0);
    m_edit = new QPushButton(QStringLiteral("Edit..."));
    // Spans two columns so that it lies above both Preview and Export in row 2.
    grid->addWidget(m_edit, 0, 1, 1, 2);
    addSpacer(grid, 1);
    grid->addWidget(new HelpButton(kEmitrex, nullptr), 2, 0);
    m_preview = new QPushButton(QStringLiteral("Preview"));
    m_export = new QPushButton(QStringLiteral("Export..."));
    grid->addWidget(m_preview, 2, 1);
    grid->addWidget(m_export, 2, 2);
    connect(m_edit, &QPushButton::clicked, this, &EmitrexCadGUI::editCAD);
    connect(m_preview, &QPushButton::clicked, this, &EmitrexCadGUI::previewCAD);
    connect(m_export, &QPushButton::clicked, this, &EmitrexCadGUI::exportCAD);
}

EmitrexCadGUI::~EmitrexCadGUI() = default;

// Runs the same command class as exportCAD, told apart by the constructor flag. The inner block
// destroys the command before the key is written, so the false below is the last value stored,
// whether or not the run succeeded.
void EmitrexCadGUI::previewCAD()
{
    {
        ExportToCADCmd cmd(true);
        Cmd::runInGui(cmd, true, kEmitrex);
    }
    // An export started later must not take the preview for itself.
    SettingsMap& map = SettingsStore::instance().current;
    map.setPrefix(QStringLiteral("Emitrex:CAD"));
    map.put(QStringLiteral("Preview"), false, QString());
    map.resetPrefix();
}

void EmitrexCadGUI::exportCAD()
{
    ExportToCADCmd cmd(false);
    Cmd::runInGui(cmd, true, kEmitrex);
}

void EmitrexCadGUI::editCAD()
{
    openDialog<ExportCadDlg>();
}

EmitrexAbaqusGUI::EmitrexAbaqusGUI(QWidget* parent)
    : QGroupBox(QStringLiteral("Emitrex-Abaqus"), parent)
{
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Solver Options")), 0, 0);
    // A local is enough, as the button is needed only for the connection and the layout makes the
    // panel its owner.
    auto* edit = new QPushButton(QStringLiteral("Edit ..."));
    grid->addWidget(edit, 0, 1);
    addSpacer(grid, 1);
    grid->addWidget(new HelpButton(kEmitrex, nullptr), 2, 0);
    m_export = new QPushButton(QStringLiteral("Export Abaqus as ..."));
    grid->addWidget(m_export, 2, 1);
    connect(edit, &QPushButton::clicked, this, &EmitrexAbaqusGUI::editAbqSolverParam);
    connect(m_export, &QPushButton::clicked, this, &EmitrexAbaqusGUI::exportToAbq);
}

EmitrexAbaqusGUI::~EmitrexAbaqusGUI() = default;

void EmitrexAbaqusGUI::editAbqSolverParam()
{
    openDialog<AbaqusSolverOptionsDLG>(0);
}

void EmitrexAbaqusGUI::exportToAbq()
{
    ExportAbaqusCmd cmd;
    runWithFile(cmd, QStringLiteral("Emitrex:Abaqus"), QStringLiteral("Abaqus Files(*.inp)"));
}

EmitrexFluentGUI::EmitrexFluentGUI(QWidget* parent)
    : QGroupBox(QStringLiteral("Emitrex-Fluent"), parent)
{
    auto* grid = new QGridLayout(this);
    m_problem = new QComboBox;
    // The index is used as the problem mode: 0 is flow and 1 is heat, both for the command and for
    // the options dialog. Reordering the entries would swap them.
    m_problem->addItems({QStringLiteral("Flow"), QStringLiteral("Heat")});
    m_problem->setCurrentIndex(0);
    grid->addWidget(m_problem, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Solver Options")), 1, 0);
    auto* edit = new QPushButton(QStringLiteral("Edit ..."));
    grid->addWidget(edit, 1, 1);
    addSpacer(grid, 2);
    grid->addWidget(new HelpButton(kEmitrex, nullptr), 3, 0);
    m_export = new QPushButton(QStringLiteral("Export to Fluent as ... "));
    grid->addWidget(m_export, 3, 1);
    connect(edit, &QPushButton::clicked, this, &EmitrexFluentGUI::editFluSolverParam);
    connect(m_export, &QPushButton::clicked, this, &EmitrexFluentGUI::exportToFluent);
}

EmitrexFluentGUI::~EmitrexFluentGUI() = default;

void EmitrexFluentGUI::editFluSolverParam()
{
    openDialog<EmitrexFluentSolverOptionDLG>(0, m_problem->currentIndex());
}

void EmitrexFluentGUI::exportToFluent()
{
    // Read once, so that the command and the settings prefix always belong to the same problem.
    const int mode = m_problem->currentIndex();
    ExportFluentCmd cmd(mode);
    // Flow and heat keep separate file names: mode 1 writes "Emitrex:FluentHeat:FileName", any
    // other value the FluentFlow key.
    runWithFile(cmd, mode == 1 ? QStringLiteral("Emitrex:FluentHeat") : QStringLiteral("Emitrex:FluentFlow"),
                QStringLiteral("Fluent Files(*.jou)"));
}

EmitrexQuenzelGUI::EmitrexQuenzelGUI(QWidget* parent)
    : QGroupBox(QStringLiteral("Quenzel and Osgarde"), parent)
{
    auto* grid = new QGridLayout(this);
    m_format = new QComboBox;
    // These texts are also used as file filters by the two save methods, so each has to keep the
    // form of a name followed by a pattern in parentheses. The Abaqus entry has to stay at index 2
    // or later for changeBaseFormat.
    m_format->addItems({QStringLiteral("Tessaro Analytic Data (*.tad)"), QStringLiteral("Quenzel Binary Files (*.bin)"),
                        QStringLiteral("Abaqus Beam Elements (*.inp)")});
    grid->addWidget(m_format, 0, 0, 1, 2);
    m_optionsLabel = new QLabel(QStringLiteral("Export Options"));
    m_options = new QPushButton(QStringLiteral("Options"));
    m_abaqusLabel = new QLabel(QStringLiteral("TAD to Abaqus Options"));
    m_abaqusEdit = new QPushButton(QStringLiteral("Edit..."));
    m_export = new QPushButton(QStringLiteral("Export"));
    m_abaqusExport = new QPushButton(QStringLiteral("Export to Abaqus..."));
    grid->addWidget(m_optionsLabel, 1, 0);
    grid->addWidget(m_options, 1, 1);
    grid->addWidget(m_abaqusLabel, 2, 0);
    grid->addWidget(m_abaqusEdit, 2, 1);
    grid->addWidget(m_export, 3, 1);
    grid->addWidget(m_abaqusExport, 3, 1);
    // The stretch goes to an empty row below the buttons, which keeps all controls together at the
    // top.
    grid->setRowStretch(4, 1);
    connect(m_format, &QComboBox::currentIndexChanged, this, &EmitrexQuenzelGUI::changeBaseFormat);
    connect(m_options, &QPushButton::clicked, this, &EmitrexQuenzelGUI::optionsDialogTAD);
    connect(m_abaqusEdit, &QPushButton::clicked, this, &EmitrexQuenzelGUI::optionsDialogAbaqus);
    connect(m_export, &QPushButton::clicked, this, &EmitrexQuenzelGUI::saveTADToQuenzel);
    connect(m_abaqusExport, &QPushButton::clicked, this, &EmitrexQuenzelGUI::saveTADToAbaqus);
    m_format->setCurrentIndex(0);
    changeBaseFormat(0);
}

EmitrexQuenzelGUI::~EmitrexQuenzelGUI() = default;

void EmitrexQuenzelGUI::changeBaseFormat(int index)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_optionsLabel, m_options, m_abaqusLabel, m_abaqusEdit,
                                                      m_export, m_abaqusExport})
        w->hide();
    // Splits the six widgets into two groups of three, of which exactly one is shown. Indices 0
    // and 1 give the general options and export button, as would -1; index 2 gives the Abaqus
    // ones.
    const bool abaqus = index >= 2;
    m_abaqusLabel->setVisible(abaqus);
    m_abaqusEdit->setVisible(abaqus);
    m_abaqusExport->setVisible(abaqus);
    m_optionsLabel->setVisible(!abaqus);
    m_options->setVisible(!abaqus);
    m_export->setVisible(!abaqus);
}

void EmitrexQuenzelGUI::optionsDialogTAD()
{
    openDialog<EmitrexQandODlg>();
}

void EmitrexQuenzelGUI::optionsDialogAbaqus()
{
    openDialog<ExportAbaqusBeamDlg>();
}

// Serves two formats with one command and one key. The chosen entry becomes the dialog's filter,
// so entry 1 asks for "*.bin" and entry 0 for "*.tad".
void EmitrexQuenzelGUI::saveTADToQuenzel()
{
    EmitrexQandOCmd cmd;
    runWithFile(cmd, QStringLiteral("Emitrex:QandO"), m_format->currentText());
}

// The current text is the Abaqus filter because the button for this slot is visible only while
// that entry is selected.
void EmitrexQuenzelGUI::saveTADToAbaqus()
{
    ExportAbaqusBeamsCmd cmd;
    runWithFile(cmd, QStringLiteral("Emitrex:AbaqusBeams"), m_format->currentText());
}

}  // namespace tessaro
