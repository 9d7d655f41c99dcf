/*
 * Builds result tabs whose buttons load solution fields, deformed geometry and material axes of a
 * finished run. The constructor runs buildPage, which picks a layout from the page's command name
 * and creates load buttons, at first with a placeholder file. loadFileChanged later gives the
 * button for the selected load case or time step its real file, so it runs once at the end of
 * buildPage and again on selection changes. Step-dependent lookups go through stepKey, which
 * relies on timeSeries being set first. The second tab is a plain one with a single solution file
 * and no selection.
 */
#include "gui/results/tabs/ElasticityTabs.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

namespace tessaro {

namespace {

// The position in this array is also the grid row and the index into loadCaseButtons, and the text
// is the suffix of the result key, so index 2 gives row 2 and a key ending in "ZZ". The loops use
// a literal 7, and the buttons below start at row 7, so a further entry means changing those too.
const char* const loadCases[7] = {"XX", "YY", "ZZ", "YZ", "XZ", "XY", "TE"};

// Returns a null string for a missing key, which lets callers test the result with isEmpty.
QString mapText(SettingsMap& map, const QString& key)
{
    return map.contains(key) ? map.getString(key) : QString();
}

}  // namespace

// The page is moved into the base class before the members are initialised, so everything from
// here on has to read resultPage; page has already been moved from.
KestraneVTab::KestraneVTab(ResultPage page)
    : VisualisationTab(std::move(page))
    , strainPmaFile(resultFile(QStringLiteral("PMA_StrainEquivalence.stl")))
    , energyPmaFile(resultFile(QStringLiteral("PMA_EnergyEquivalence.stl")))
{
    setLayout(buildPage());
}

bool KestraneVTab::newFormat() const
{
    return resultPage.header.getReleaseNumber() > 4;
}

// Turns a base key into the key for step n, counted from 1. For "DeformedGeometry" and n = 2 the
// result is "Step2:DeformedGeometry" from release 5 on and "DeformedGeometry2" up to release 4.
// Without a time series the key comes back unchanged and n is ignored.
QString KestraneVTab::stepKey(const QString& key, int n) const
{
    if (!timeSeries)
        return key;
    if (newFormat())
        return QStringLiteral("Step%1:").arg(n) + key;
    return key + QString::number(n);
}

// True only if the result folder exists, the key is present and the file it names is on disk. The
// order matters: the value is read only once the key is known to exist.
bool KestraneVTab::available(const QString& key)
{
    return resultPage.resultFolderExists && resultMap.contains(key)
           && isExistingFile(resultFile(resultMap.getString(key)));
}

QGridLayout* KestraneVTab::buildPage()
{
    auto* grid = new QGridLayout;
    const QString& command = resultPage.commandName;
    if (command == QLatin1String("Tensivar:SolveKestraneVOX")) {
        int last = -1;
        for (int i = 0; i < 7; ++i) {
            const QString name = QString::fromLatin1(loadCases[i]);
            auto* button = new QRadioButton(name + QStringLiteral(" Load Case:  unavailable"), this);
            button->setEnabled(false);
            const QString key = QStringLiteral("TensivarSolutionFile") + name;
            if (available(key)) {
                button->setText(name + QStringLiteral(" Load Case: ") + resultMap.getString(key));
                button->setEnabled(true);
                // Ends up as the highest available index: with XX and ZZ present it is 2, so ZZ is
                // preselected. It stays -1 if no case has a file, and then no button is checked.
                last = i;
            }
            grid->addWidget(button, i, 0);
            connect(button, &QRadioButton::clicked, this, &KestraneVTab::loadFileChanged);
            loadCaseButtons[i] = button;
        }
        // setChecked does not emit clicked, so the file for this preselection is set by the
        // loadFileChanged call at the end of buildPage.
        if (last >= 0)
            loadCaseButtons[last]->setChecked(true);
        loadResultsButton = makeLoadFieldButton(QStringLiteral("dummy"), resultPage, QStringLiteral("Load Results"));
        grid->addWidget(loadResultsButton, 6, 1);
        const QString tip =
            QStringLiteral("You have to switch to '3D Rendering' to see the Principal Material Axes (PMA).");
        strainPmaButton = new QPushButton(QStringLiteral("Show Principal Material Axes (PMA) for Strain Equivalence"));
        energyPmaButton = new QPushButton(QStringLiteral("Show Principal Material Axes (PMA) for Energy Equivalence"));
        for (QPushButton* button : {strainPmaButton, energyPmaButton})
            button->setToolTip(tip);
        strainPmaButton->setEnabled(isExistingFile(strainPmaFile));
        energyPmaButton->setEnabled(isExistingFile(energyPmaFile));
        grid->addWidget(strainPmaButton, 7, 0, 1, 2);
        grid->addWidget(energyPmaButton, 8, 0, 1, 2);
        connect(strainPmaButton, &QPushButton::clicked, this, &KestraneVTab::loadStrainPMASTL);
        connect(energyPmaButton, &QPushButton::clicked, this, &KestraneVTab::loadEnergyPMASTL);
    } else if (command == QLatin1String("Tensivar:SolveKestraneLD")) {
        SettingsMap& input = resultPage.inputMap;
        // Any experiment other than ComplexLoad counts as a time series. For ComplexLoad the step
        // mode decides, and a missing mode gives an empty string, which leads to the single-step
        // layout.
        QString mode = QStringLiteral("TimeSeries");
        if (mapText(input, QStringLiteral("SolverData:Experiment")) == QLatin1String("ComplexLoad"))
            mode = mapText(input, QStringLiteral("SolverData:TimeStepMode"));
        const int release = resultPage.header.getReleaseNumber();
        if (mode == QLatin1String("TimeSeries")) {
            // Must be set before createStepBox and loadFileChanged run, because stepKey reads it
            // to choose the key form.
            timeSeries = 1;
            QStringList times;
            if (newFormat()) {
                // Counting stops at the first gap: with steps 1, 2 and 4 only two are listed. A
                // step without a time still adds an empty entry, so list index i keeps matching
                // step i + 1.
                for (int n = 1; resultMap.contains(QStringLiteral("Step%1").arg(n)); ++n)
                    times << mapText(resultMap, QStringLiteral("Step%1:Time").arg(n));
            } else if (resultMap.contains(QStringLiteral("TimeSteps"))) {
                // Drops the first entry, so that index 0 of the list belongs to step 1; three
                // stored times give two steps.
                times = resultMap.getStringList(QStringLiteral("TimeSteps")).mid(1);
            }
            stepCount = static_cast<int>(times.size());
            auto* container = new QWidget;
            auto* inner = new QGridLayout(container);
            inner->addWidget(new QLabel(QStringLiteral("Time Step [s]")), 0, 0);
            stepChoice = new QComboBox;
            stepChoice->addItems(times);
            inner->addWidget(stepChoice, 0, 1);
            for (int i = 0; i < stepCount; ++i) {
                QGroupBox* box = createStepBox(i, release);
                stepBoxes.push_back(box);
                // All step boxes share one grid cell and only one is visible at a time. The box
                // gets its parent here, before setVisible, as a parentless widget would open as
                // its own window.
                inner->addWidget(box, 1, 0, 1, 2);
                box->setVisible(i == 0);
            }
            grid->addWidget(container, 0, 0);
            currentStep = 0;
            loadFileChanged();
            // Connected only after the combo box is filled, since adding the first item changes
            // the current index and would call stepChanged before the boxes exist.
            connect(stepChoice, &QComboBox::currentIndexChanged, this, &KestraneVTab::stepChanged);
        } else {
            timeSeries = 0;
            stepCount = 0;
            QGroupBox* box = createStepBox(0, release);
            stepBoxes.push_back(box);
            grid->addWidget(box, 0, 0);
        }
    }
    loadFileChanged();
    return grid;
}

// Builds the box for zero-based step i and appends one entry to each button vector, so calls must
// come in step order for the vector index to equal the step index.
QGroupBox* KestraneVTab::createStepBox(int i, int)
{
    const int n = i + 1;
    auto* box = new QGroupBox(timeSeries ? QStringLiteral("Step %1").arg(n) : QStringLiteral("One Step"));
    auto* grid = new QGridLayout(box);
    const QString geometry = resultFile(mapText(resultMap, stepKey(QStringLiteral("DeformedGeometry"), n)));
    grid->addWidget(new QLabel(QStringLiteral("Deformed Geometry (*.tst)")), 0, 0);
    if (QPushButton* load = makeLoadTstButton(geometry, false, resultPage.hash, QStringLiteral("Load")))
        grid->addWidget(load, 0, 1);
    else
        grid->addWidget(new QLabel(QStringLiteral("unavailable")), 0, 1);

    // The placeholder keeps both disabled until loadFileChanged gives the current step its files.
    const QString placeholder = QStringLiteral("dummy");
    LoadFieldVTabButton* solution = makeLoadFieldButton(placeholder, resultPage, QStringLiteral("Load Results"));
    LoadFieldVTabButton* deformed = makeLoadFieldButton(placeholder, resultPage, QStringLiteral("Load Results"));
    deformed->setLoadStructureFirst(true, geometry);
    // Both buttons are stored even when their file is unavailable and they get hidden below;
    // skipping one would shift the indices loadFileChanged uses.
    solutionButtons.push_back(solution);
    deformedSolutionButtons.push_back(deformed);
    const bool solutionAvailable = available(stepKey(QStringLiteral("TensivarSolution"), n));
    const bool deformedAvailable = newFormat() && available(stepKey(QStringLiteral("TensivarSolutionDef"), n));

    grid->addWidget(new QLabel(QStringLiteral("Deformed Solution File (*.zur)")), 1, 0);
    grid->addWidget(deformed, 1, 1);
    if (!deformedAvailable) {
        grid->addWidget(new QLabel(QStringLiteral("unavailable")), 1, 1);
        deformed->hide();
    }
    grid->addWidget(new QLabel(QStringLiteral("Solution File (*.zur)")), 2, 0);
    grid->addWidget(solution, 2, 1);
    if (!solutionAvailable) {
        grid->addWidget(new QLabel(QStringLiteral("unavailable")), 2, 1);
        solution->hide();
    }
    grid->setRowStretch(3, 1);
    return box;
}

void KestraneVTab::loadFileChanged()
{
    if (!resultPage.resultFolderExists)
        return;
    const QString& command = resultPage.commandName;
    if (command == QLatin1String("Tensivar:SolveKestraneVOX")) {
        // The radio buttons share one parent and are therefore mutually exclusive, so the first
        // checked one is the only one. With none checked, the load button keeps its placeholder.
        for (int i = 0; i < 7; ++i)
            if (loadCaseButtons[i] && loadCaseButtons[i]->isChecked()) {
                loadResultsButton->setFieldFile(resultFile(
                    mapText(resultMap, QStringLiteral("TensivarSolutionFile") + QLatin1String(loadCases[i]))));
                break;
            }
    } else if (command == QLatin1String("Tensivar:SolveKestraneLD")) {
        const int n = currentStep + 1;
        const QString solution = mapText(resultMap, stepKey(QStringLiteral("TensivarSolution"), n));
        const QString deformed =
            newFormat() ? mapText(resultMap, stepKey(QStringLiteral("TensivarSolutionDef"), n)) : QString();
        const auto index = static_cast<std::size_t>(currentStep);
        // Covers a result without steps as well as a combo box index of -1, which becomes a huge
        // unsigned value in the cast.
        if (index >= solutionButtons.size())
            return;
        // An empty name is skipped, leaving the button with the file it had. For releases up to 4
        // the deformed name is always empty.
        if (!solution.isEmpty())
            solutionButtons[index]->setFieldFile(resultFile(solution));
        if (!deformed.isEmpty())
            deformedSolutionButtons[index]->setFieldFile(resultFile(deformed));
    }
}

// The index is stored before loadFileChanged runs, because that method takes the step from
// currentStep.
void KestraneVTab::stepChanged(int index)
{
    currentStep = index;
    for (std::size_t i = 0; i < stepBoxes.size(); ++i)
        stepBoxes[i]->setVisible(static_cast<int>(i) == index);
    loadFileChanged();
}

// Passes the file name through the shared current settings, under the command's own name as
// prefix, then creates and runs the command. The prefix is reset right after the write so that
// later accesses to the shared map are not made under it.
void KestraneVTab::loadPma(const QString& file)
{
    const QString name = QStringLiteral("Tensivar:LoadPMA");
    SettingsMap& map = SettingsStore::instance().current;
    map.setPrefix(name);
    map.put(QStringLiteral("FileName"), file);
    map.resetPrefix();
    std::unique_ptr<Cmd> load = createCmd(name);
    if (!load) {
        messageBoxCritical(this, QStringLiteral("Tensivar"),
                           QStringLiteral("Unknown command '") + name + QStringLiteral("'."), MsgOk, MsgOk);
        return;
    }
    // The module word gives the 3D view's module its start page during the load.
    Cmd::runInGui(*load, true, QStringLiteral("Tensivar"));
}

void KestraneVTab::loadStrainPMASTL()
{
    loadPma(strainPmaFile);
}

void KestraneVTab::loadEnergyPMASTL()
{
    loadPma(energyPmaFile);
}

KestraneConVTab::KestraneConVTab(ResultPage page)
    : VisualisationTab(std::move(page))
{
    setLayout(buildPage());
}

// The file name serves as both label text and load target; if the key is missing, the label is
// empty.
QGridLayout* KestraneConVTab::buildPage()
{
    auto* grid = new QGridLayout;
    const QString value = mapText(resultMap, QStringLiteral("SolutionFile"));
    grid->addWidget(new QLabel(value), 0, 0);
    grid->addWidget(makeLoadFieldButton(resultFile(value), resultPage, QStringLiteral("Load Results")), 0, 1);
    return grid;
}

}  // namespace tessaro
