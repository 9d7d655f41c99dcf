/*
 * Builds result pages that hand field files, one per direction, or a trajectory file to a load
 * button. The X, Y, Z pages share buildDirections, which looks up each direction in the result
 * map, enables the buttons whose file exists and creates the load button with an empty path. The
 * page's slot then gets the path behind the checked button from checkedFile and passes it on.
 * Constructors call that slot once themselves, because checking a button in code emits no clicked
 * signal.
 */
#include "gui/results/tabs/FieldTabs.h"

#include "core/TSUtilityLib/Logger.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

namespace tessaro {

namespace {

// The index ties button, label and map key together: entry 1 is "Y", so the stem PdeSolutionFile
// leads to PdeSolutionFileY.
const char* const axes[3] = {"X", "Y", "Z"};

// Rows 0..2 hold the directions, row 5 the load button at loadColumn.
void buildDirections(DirectionGroup& group, QGridLayout* grid, VisualisationTab& tab, const QString& keyStem,
                     int loadColumn)
{
    // checkedFile rebuilds the map key from this stem later.
    group.keyStem = keyStem;
    // Ends as the highest index with a file: with X and Y present and Z absent it is 1, so Y is
    // preselected. -1 means none was found.
    int last = -1;
    for (int i = 0; i < 3; ++i) {
        const QString axis = QString::fromLatin1(axes[i]);
        auto* button = new QRadioButton(axis + QStringLiteral(" Direction:  unavailable"));
        button->setEnabled(false);
        // The grid already sits on a widget, which becomes the button's parent. Radio buttons
        // exclude each other only among siblings, so this makes the three one choice.
        grid->addWidget(button, i, 0);
        group.buttons[i] = button;
        const QString key = keyStem + axis;
        // Either continue leaves the button disabled and marked unavailable, so the grid keeps its
        // three rows whatever is found.
        if (!tab.resultPage.resultFolderExists || !tab.resultMap.contains(key))
            continue;
        const QString name = tab.resultMap.getString(key);
        if (!isExistingFile(tab.resultPage.resultFolderPath + QLatin1Char('/') + name))
            continue;
        button->setText(axis + QStringLiteral(" Direction: ") + name);
        button->setEnabled(true);
        last = i;
    }
    group.anyAvailable = last >= 0;
    if (last >= 0)
        group.buttons[last]->setChecked(true);
    // The path stays empty until the page's slot sets it.
    group.load = makeLoadFieldButton(QString(), tab.resultPage, QStringLiteral("Load Results"));
    grid->addWidget(group.load, 5, loadColumn);
}

// The checked direction's file, empty when there is nothing to offer.
QString checkedFile(const DirectionGroup& group, VisualisationTab& tab)
{
    if (!tab.resultPage.resultFolderExists)
        return QString();
    // Gives -1 when no direction had a file: nothing was preselected then, and disabled buttons
    // take no clicks.
    const int i = group.checked();
    if (i < 0)
        return QString();
    return tab.resultPage.resultFolderPath + QLatin1Char('/') + tab.resultMap.getString(group.keyStem + QLatin1String(axes[i]));
}

}  // namespace

// Null entries are skipped, so a group that was never built gives -1.
int DirectionGroup::checked() const
{
    for (int i = 0; i < 3; ++i)
        if (buttons[i] && buttons[i]->isChecked())
            return i;
    return -1;
}

FlowVTab::FlowVTab(ResultPage page)
    : VisualisationTab(std::move(page))
{
    auto* grid = new QGridLayout(this);
    buildDirections(directions, grid, *this, QStringLiteral("PdeSolutionFile"), 0);
    closedPores = new QCheckBox(QStringLiteral("Load structure with closed pores"));
    closedPores->setToolTip(QStringLiteral(
        "If checked the structure file where closed pores are filled with non-active fluid material is loaded in "
        "addition to the flow field.\nThe structure file exists for each computed direction and was used within the "
        "flow solver"));
    closedPores->setEnabled(directions.anyAvailable);
    grid->addWidget(closedPores, 4, 0);
    for (QRadioButton* button : directions.buttons)
        connect(button, &QRadioButton::clicked, this, &FlowVTab::loadFileChanged);
    // stateChanged reports ticking and unticking, so the load button learns of both.
    connect(closedPores, &QCheckBox::stateChanged, this, &FlowVTab::loadFileChanged);
    loadFileChanged();
}

void FlowVTab::loadFileChanged()
{
    const QString field = checkedFile(directions, *this);
    if (field.isEmpty())
        return;
    // Only the file name's suffix changes, whatever dots the folders have.
    const QFileInfo info(field);
    const QString base = info.fileName();
    // Cuts at the last dot: flow.v2.vap becomes flow.v2.tst, and a name without a dot just gets
    // .tst appended.
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    const QString structure =
        info.path() + QLatin1Char('/') + (dot >= 0 ? base.left(dot) : base) + QStringLiteral(".tst");
    logDebug("The new file name is: %s.\n", field.toLocal8Bit().constData());
    logDebug("The new structure file name is: %s.\n", structure.toLocal8Bit().constData());
    directions.load->setLoadStructureFirst(closedPores->isChecked(), structure);
    directions.load->setFieldFile(field);
}

DiffusionVTab::DiffusionVTab(ResultPage page)
    : VisualisationTab(std::move(page))
{
    auto* grid = new QGridLayout(this);
    buildDirections(directions, grid, *this, QStringLiteral("PdeSolutionFile"), 1);
    for (QRadioButton* button : directions.buttons)
        connect(button, &QRadioButton::clicked, this, &DiffusionVTab::loadFileChanged);
    loadFileChanged();
}

void DiffusionVTab::loadFileChanged()
{
    const QString field = checkedFile(directions, *this);
    if (!field.isEmpty())
        directions.load->setFieldFile(field);
}

SonivarTab::SonivarTab(ResultPage page)
    : VisualisationTab(std::move(page))
{
    auto* grid = new QGridLayout(this);
    // Each group has its own box as parent, so choosing a flow direction leaves the diffusion
    // choice alone.
    auto* flowBox = new QGroupBox(QStringLiteral("Flow Field"));
    auto* flowGrid = new QGridLayout(flowBox);
    buildDirections(flow, flowGrid, *this, QStringLiteral("FlowField"), 0);
    grid->addWidget(flowBox, 0, 0);
    for (QRadioButton* button : flow.buttons)
        connect(button, &QRadioButton::clicked, this, &SonivarTab::flowChanged);
    flowChanged();
    // For other commands the second group is not built and diffusion.load stays null, which
    // diffChanged tests for.
    if (resultPage.commandName == QLatin1String("Sonivar:AllardJohnson")) {
        auto* diffusionBox = new QGroupBox(QStringLiteral("Diffusion"));
        auto* diffusionGrid = new QGridLayout(diffusionBox);
        buildDirections(diffusion, diffusionGrid, *this, QStringLiteral("DiffusionField"), 0);
        grid->addWidget(diffusionBox, 0, 1);
        for (QRadioButton* button : diffusion.buttons)
            connect(button, &QRadioButton::clicked, this, &SonivarTab::diffChanged);
        diffChanged();
    }
}

void SonivarTab::flowChanged()
{
    const QString field = checkedFile(flow, *this);
    if (field.isEmpty())
        return;
    logDebug("The new file name is: %s.\n", field.toLocal8Bit().constData());
    flow.load->setFieldFile(field);
}

void SonivarTab::diffChanged()
{
    if (!diffusion.load)
        return;
    const QString field = checkedFile(diffusion, *this);
    if (field.isEmpty())
        return;
    logDebug("The new file name is: %s.\n", field.toLocal8Bit().constData());
    diffusion.load->setFieldFile(field);
}

KnudsenDiffVTab::KnudsenDiffVTab(ResultPage page)
    : VisualisationTab(std::move(page))
{
    auto* grid = new QGridLayout(this);
    fileLabel = new QLabel(QStringLiteral("Particle trajectory file: unavailable"));
    grid->addWidget(fileLabel, 1, 0);
    QStringList files;
    SettingsMap& input = resultPage.inputMap;
    const QString key = QStringLiteral("TrajectoriesFile");
    if (input.contains(key) && input.getBool(key, false) && resultPage.resultFolderExists) {
        files << resultFile(QStringLiteral("trajectories.tpt"));
        if (isExistingFile(files.first()))
            fileLabel->setText(QStringLiteral("Particle trajectory file: trajectories.tpt"));
    }
    load = makeLoadParticlesButton(files, 3, 0, resultPage, QStringLiteral("Load Particles"));
    grid->addWidget(load, 2, 0);
    // The empty row 3 takes the spare height and keeps label and button at the top.
    grid->setRowStretch(3, 1);
}

}  // namespace tessaro
