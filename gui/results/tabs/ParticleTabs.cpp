/*
 * Builds the filter result pages, which load structures, particles and fields from a result
 * folder. FilterVTab keeps a selection: choosing a time or another first batch leads to
 * updateFiles, which looks up the field paths for that time, while disableWidgets and the
 * exclusion slots keep the choices consistent. Its loadFiles then reads the selection and loads
 * structure, particles and field in that order, ending early when one of the first two fails. The
 * other pages find their files while being constructed and hand the paths to load buttons.
 */
#include "gui/results/tabs/ParticleTabs.h"

#include "app/commands/Cmd.h"
#include "app/core/TS.h"
#include "app/generalcommands/LoadFileCmd.h"
#include "app/generalcommands/LoadParticlesCmd.h"
#include "core/startup/SettingsStore.h"
#include "gui/widgets/EditSliderBox.h"
#include "gui/widgets/LinkedEditSliderBox.h"
#include "structure/fields/widgets/LoadVolumeFieldInteractively.h"
#include "view/viewers/particles/ParticlesState.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QScrollArea>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

namespace tessaro {

namespace {

// Indexed by row like fieldChecks, fieldLabels and fieldPaths, so the order must match the row
// texts in the FilterVTab constructor. updateFiles puts the time in front, as in
// Time2:MomentsFile.
const char* const fieldSuffixes[4] = {"StructureFile", "VolumeFractionsFile", "MomentsFile", "DErozuvFile"};

}  // namespace

FilterVTab::FilterVTab(ResultPage page, int filterMode)
    : VisualisationTab(std::move(page))
    , mode(filterMode)
{
    // A missing entry counts as zero batches.
    m_batches = resultMap.contains(QStringLiteral("NumberOfBatches"))
                    ? resultMap.getInt(QStringLiteral("NumberOfBatches"))
                    : 0;
    auto* outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll, 0, 0);
    auto* body = new QWidget;
    scroll->setWidget(body);
    auto* grid = new QGridLayout(body);

    auto* timeBox = new QGroupBox(QStringLiteral("Time"));
    auto* timeGrid = new QGridLayout(timeBox);
    // The button ids 0, 1 and 2 are the time codes that updateFields and updateFiles branch on:
    // initial, batch range, final.
    timeGroup = new QButtonGroup(this);
    const char* const times[3] = {"Initial", "Batches", "Final"};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(QString::fromLatin1(times[i]));
        timeGroup->addButton(button, i);
        timeGrid->addWidget(button, i, 0);
    }
    timeGroup->button(1)->setChecked(true);
    batchWidget = new QWidget;
    auto* batchGrid = new QGridLayout(batchWidget);
    batchRange = new LinkedEditSliderBox(QStringLiteral("First"), QStringLiteral("Last"), batchGrid, 0, 0, true,
                                         batchWidget, 0);
    // The composite is no widget: the tab owns it.
    batchRange->setParent(this);
    // With zero batches the upper bound would fall below the lower one, so it is raised to 1. Ten
    // batches give the range 1 to 10, all of it preselected.
    batchRange->first()->setRange(1, std::max(1, m_batches));
    batchRange->second()->setRange(1, std::max(1, m_batches));
    batchRange->first()->setValue(1);
    batchRange->second()->setValue(std::max(1, m_batches));
    timeGrid->addWidget(batchWidget, 1, 1);
    grid->addWidget(timeBox, 0, 0, 1, 2);

    auto* particles = new QGroupBox(QStringLiteral("Particles"));
    particlesBox = particles;
    auto* particlesGrid = new QGridLayout(particles);
    // Id 0 means no particles; loadFiles takes 1 as trajectories and 2 as final positions.
    particlesGroup = new QButtonGroup(this);
    const char* const kinds[3] = {"None", "Trajectories", "Final positions"};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(QString::fromLatin1(kinds[i]));
        particlesGroup->addButton(button, i);
        particlesGrid->addWidget(button, 0, i);
    }
    particlesGroup->button(1)->setChecked(true);
    grid->addWidget(particles, 1, 0, 1, 2);

    auto* fields = new QGroupBox(QStringLiteral("Fields"));
    auto* fieldsGrid = new QGridLayout(fields);
    const char* const texts[4] = {"Filter", "Volume Fractions", "Flow Field", "Electrostatic Field"};
    for (int r = 0; r < 4; ++r) {
        fieldChecks[r] = new QCheckBox(QString::fromLatin1(texts[r]));
        fieldLabels[r] = new QLabel;
        fieldsGrid->addWidget(fieldChecks[r], r, 1);
        fieldsGrid->addWidget(fieldLabels[r], r, 2);
    }
    // Mode 1 offers neither the filter nor the electrostatic field. Their widgets are only hidden,
    // because the slots go through all four rows and need valid pointers.
    if (mode == 1)
        for (int r : {0, 3}) {
            fieldChecks[r]->hide();
            fieldLabels[r]->hide();
        }
    grid->addWidget(fields, 2, 0, 1, 2);
    loadButton = new QPushButton(QStringLiteral("Load"));
    loadButton->setToolTip(QStringLiteral("Loads the selected results."));
    grid->addWidget(loadButton, 3, 1);

    connect(timeGroup, &QButtonGroup::idClicked, this, &FilterVTab::updateFields);
    connect(batchRange->first(), &EditSliderBox::signalValueChanged, this, &FilterVTab::updateFiles);
    connect(particlesGroup, &QButtonGroup::idClicked, this, &FilterVTab::disableWidgets);
    for (int r : {0, 2, 3})
        connect(fieldChecks[r], &QCheckBox::clicked, this, &FilterVTab::disableWidgets);
    // Row 1 listens to toggled because updateFields unticks it in code, which emits toggled but
    // not clicked. With clicked alone, the load button would miss that change.
    connect(fieldChecks[1], &QCheckBox::toggled, this, &FilterVTab::disableWidgets);
    connect(fieldChecks[1], &QCheckBox::clicked, this, &FilterVTab::loadVolChecked);
    connect(fieldChecks[2], &QCheckBox::clicked, this, &FilterVTab::loadMomChecked);
    connect(fieldChecks[3], &QCheckBox::clicked, this, &FilterVTab::loadEstChecked);
    connect(loadButton, &QPushButton::clicked, this, &FilterVTab::loadFiles);
    // Checking the defaults in code emitted no idClicked, so the slots run once by hand. The
    // argument must match the time button checked above, since updateFiles reads the checked id
    // from the group.
    updateFields(1);
    disableWidgets();
}

FilterVTab::~FilterVTab() = default;

// Adapts texts, tips and the batch and particle controls to the time id, then lets updateFiles
// look for the files. On a click the group already reports the same id, so both methods work on
// one time.
void FilterVTab::updateFields(int id)
{
    const bool initial = id == 0;
    fieldChecks[0]->setText(initial ? QStringLiteral("Filter") : QStringLiteral("Loaded Filter"));
    fieldChecks[0]->setToolTip(
        id == 0   ? QStringLiteral("Filter media before deposition of particles.")
        : id == 1 ? QStringLiteral("Filter and particles deposited before the first selected batch.")
                  : QStringLiteral("Filter and deposited particles."));
    fieldChecks[1]->setText(QStringLiteral("Volume Fractions"));
    // Nothing is deposited yet at the initial time, so there is no volume fraction to offer. The
    // tick is removed as well, because disableWidgets would still count it on a hidden box.
    if (initial) {
        fieldChecks[1]->setToolTip(QString());
        fieldChecks[1]->setChecked(false);
        fieldChecks[1]->hide();
    } else {
        fieldChecks[1]->setToolTip(id == 1
                                       ? QStringLiteral("Concentration of particles deposited before the first "
                                                        "selected batch.")
                                       : QStringLiteral("Concentration of deposited particles."));
        fieldChecks[1]->show();
    }
    fieldChecks[2]->setText(QStringLiteral("Flow Field"));
    fieldChecks[2]->setToolTip(initial ? QStringLiteral("Velocity field, arrows and streamlines on filter.")
                                       : QStringLiteral("Velocity field, arrows and streamlines on loaded filter."));
    fieldChecks[3]->setText(QStringLiteral("Electrostatic Field"));
    fieldChecks[3]->setToolTip(QString());
    // Range and particle choice apply to id 1 only. loadFiles tests whether the particles box is
    // enabled, so this also decides whether particles are loaded.
    batchWidget->setEnabled(id == 1);
    particlesBox->setEnabled(id == 1);
    updateFiles();
}

void FilterVTab::updateFiles()
{
    const int id = timeGroup->checkedId();
    // Time n is the state after n batches. A range starting at batch 3 therefore uses Time2, the
    // state before that batch, and one starting at batch 1 uses Time0, the same as Initial. Final
    // uses Time10 when there are ten batches.
    const int n = id == 0 ? 0 : id == 1 ? batchRange->first()->getValue() - 1 : m_batches;
    for (int r = 0; r < 4; ++r) {
        const QString key = QStringLiteral("Time%1:").arg(n) + QLatin1String(fieldSuffixes[r]);
        const QString value = resultMap.contains(key) ? resultMap.getString(key) : QString();
        // Path, label and enabled state change together, so an enabled box has an existing file
        // behind it at the time of the lookup.
        if (!value.isEmpty() && isExistingFile(resultFile(value))) {
            fieldPaths[r] = resultFile(value);
            fieldLabels[r]->setText(value);
            fieldChecks[r]->setEnabled(true);
        } else {
            fieldPaths[r].clear();
            fieldLabels[r]->clear();
            fieldChecks[r]->setEnabled(false);
        }
    }
}

// Without particles the end of the range has no use: only the first batch still matters, as it
// picks the time of the fields. The end is then disabled and the label "First" removed.
void FilterVTab::disableWidgets()
{
    const bool particles = particlesGroup->checkedId() != 0;
    batchRange->second()->setEnabled(particles);
    batchRange->first()->setLabel(particles ? QStringLiteral("First") : QString());
    // Load needs a particle choice or at least one ticked field.
    bool any = particles;
    for (QCheckBox* check : fieldChecks)
        any = any || check->isChecked();
    loadButton->setEnabled(any);
}

// Volume fractions, flow field and electrostatic field exclude each other through this slot and
// the next two. As these are check boxes, all three can be off, and unticking one leaves the
// others alone.
void FilterVTab::loadVolChecked()
{
    if (fieldChecks[1]->isChecked()) {
        fieldChecks[2]->setChecked(false);
        fieldChecks[3]->setChecked(false);
    }
}

// Unticking row 1 here emits toggled, so disableWidgets runs again; row 2 is already ticked by
// then, which keeps Load enabled.
void FilterVTab::loadMomChecked()
{
    if (fieldChecks[2]->isChecked()) {
        fieldChecks[1]->setChecked(false);
        fieldChecks[3]->setChecked(false);
    }
}

// setChecked emits no clicked, so the three exclusion slots cannot set each other off.
void FilterVTab::loadEstChecked()
{
    if (fieldChecks[3]->isChecked()) {
        fieldChecks[1]->setChecked(false);
        fieldChecks[2]->setChecked(false);
    }
}

// The commands are created without arguments and get their input through the shared settings, so
// each block writes its keys just before its own run.
void FilterVTab::loadFiles()
{
    if (!resultPage.resultFolderExists)
        return;
    SettingsMap& settings = SettingsStore::instance().current;
    QString structure;
    // A ticked filter wins. Otherwise the result's own structure is loaded, but only if its hash
    // differs from the current one; if they match, the path stays empty and the load is skipped.
    // Enabled and ticked are both tested because updateFiles disables a box without clearing its
    // tick.
    if (fieldChecks[0]->isEnabled() && fieldChecks[0]->isChecked())
        structure = fieldPaths[0];
    else if (resultPage.hash != static_cast<std::int32_t>(TS::instance().getStructureHash()))
        structure = resultPage.structureFilePath;
    if (!structure.isEmpty()) {
        settings.put(QStringLiteral("Tessaro:LoadFile:FileName"), structure);
        LoadFileCmd load;
        // Stopping here keeps particles and fields from being loaded onto a different structure.
        if (!Cmd::runInGui(load, true, QString()))
            return;
    }
    if (particlesBox->isEnabled() && particlesGroup->checkedId() != 0) {
        const QString file = particlesGroup->checkedId() == 1 ? QStringLiteral("Trajectories.tpt")
                                                              : QStringLiteral("TrackerFinalParticles.tpp");
        const int first = batchRange->first()->getValue();
        const int last = batchRange->second()->getValue();
        // Both ends are included: first 3 and last 5 give 3, 4, 5, with 3 as BatchOffset.
        std::vector<std::int32_t> batches;
        for (int b = first; b <= last; ++b)
            batches.push_back(b);
        settings.setPrefix(QStringLiteral("Tessaro:LoadParticles"));
        settings.put(QStringLiteral("BatchOffset"), first);
        settings.put(QStringLiteral("Mode"), QStringLiteral("FileMask"));
        // One mask serves for the whole range; the batch numbers go separately into ValueList.
        settings.put(QStringLiteral("FileMask"), resultFile(QStringLiteral("Batch#####/") + file));
        settings.put(QStringLiteral("ValueList"), batches);
        settings.put(QStringLiteral("FlowDirection"), resultMap.getInt(QStringLiteral("FlowDirection")));
        settings.resetPrefix();
        LoadParticlesCmd load;
        const bool ok = Cmd::runInGui(load, true, QString());
        ParticleVis::ParticlesState::instance().setShowOverlay(true);
        if (!ok)
            return;
    }
    // Row 0 was handled above as the structure. The exclusion slots leave at most one tick among
    // rows 1 to 3, so a selection made by clicks loads one field at most.
    for (int r = 1; r < 4; ++r) {
        if (!fieldChecks[r]->isEnabled() || !fieldChecks[r]->isChecked())
            continue;
        settings.setPrefix(QStringLiteral("Tessaro:LoadVolumeField"));
        settings.put(QStringLiteral("FileName"), fieldPaths[r]);
        settings.put(QStringLiteral("ScalePres"), 1.0);
        settings.put(QStringLiteral("ScaleVel"), 1.0);
        settings.resetPrefix();
        loadVolumeFieldInteractively();
    }
    raiseTabWindow(this);
}

FilterEffVTab::FilterEffVTab(ResultPage page)
    : VisualisationTab(std::move(page))
{
    const char* const prefixes[4] = {"Flow Field: ", "Electrostatic Field: ", "Final Particle Positions:",
                                     "Trajectories:"};
    const char* const keys[4] = {"MomentsFile", "DErozuvFile", "ParticlesFile", "TrajectoriesFile"};
    std::array<QString, 4> files;
    for (int r = 0; r < 4; ++r) {
        const QString key = QString::fromLatin1(keys[r]);
        if (resultPage.resultFolderExists && resultMap.contains(key)) {
            const QString value = resultMap.getString(key);
            // An absolute path from the map is taken as it is, a relative one is resolved against
            // the result folder. Without folder or key the entry stays empty and the row reads
            // unavailable.
            files[r] = QFileInfo(value).isAbsolute() ? value : resultFile(value);
        }
        const bool present = !files[r].isEmpty() && isExistingFile(files[r]);
        labels[r] = new QLabel(QString::fromLatin1(prefixes[r])
                               + (present ? QFileInfo(files[r]).fileName() : QStringLiteral("unavailable")));
    }
    flowButton = makeLoadFieldButton(files[0], resultPage, QStringLiteral("Load"));
    electrostaticButton = makeLoadFieldButton(files[1], resultPage, QStringLiteral("Load"));
    positionsButton = makeLoadParticlesButton({files[2]}, 2, 0, resultPage, QStringLiteral("Load"));
    trajectoriesButton = makeLoadParticlesButton({files[3]}, 2, 1, resultPage, QStringLiteral("Load"));
    QWidget* buttons[4] = {flowButton, electrostaticButton, positionsButton, trajectoriesButton};
    auto* grid = new QGridLayout(this);
    // Tests for the key, not the file: a listed file that is gone keeps its row, marked
    // unavailable.
    const bool electrostatic = resultMap.contains(QStringLiteral("DErozuvFile"));
    for (int r = 0; r < 4; ++r) {
        if (r == 1 && !electrostatic) {
            // This label goes into no layout, so it is given the tab as parent by hand; the tab
            // then deletes it. The button gets its parent through the grid and is hidden
            // afterwards.
            labels[r]->setParent(this);
            labels[r]->hide();
            grid->addWidget(buttons[r], r, 1);
            buttons[r]->hide();
            continue;
        }
        grid->addWidget(labels[r], r, 0);
        grid->addWidget(buttons[r], r, 1);
    }
}

StratavoVTab::StratavoVTab(ResultPage page)
    : VisualisationTab(std::move(page))
{
    auto* grid = new QGridLayout(this);
    const bool folder = resultPage.resultFolderExists;
    const QString positionsKey = QStringLiteral("ParticlesFile");
    const QString trajectoriesKey = QStringLiteral("TrajectoriesFile");
    // An empty string stands for a missing folder, key or file alike. Otherwise the result is the
    // name as the map has it, so callers still need resultFile for the path.
    const auto presentValue = [&](const QString& key) {
        if (!folder || !resultMap.contains(key))
            return QString();
        const QString value = resultMap.getString(key);
        return isExistingFile(resultFile(value)) ? value : QString();
    };
    const QString positions = presentValue(positionsKey);
    const QString trajectories = presentValue(trajectoriesKey);
    positionsLabel = new QLabel(QStringLiteral("Final particle position file: ")
                                + (positions.isEmpty() ? QStringLiteral("unavailable") : positions));
    trajectoriesLabel = new QLabel(QStringLiteral("Particle trajectory file: ")
                                   + (trajectories.isEmpty() ? QStringLiteral("unavailable") : trajectories));
    grid->addWidget(positionsLabel, 0, 0);
    grid->addWidget(trajectoriesLabel, 1, 0);

    QStringList particleFiles;
    if (folder && resultMap.contains(positionsKey) && !trajectories.isEmpty())
        particleFiles << resultFile(trajectories);
    const int direction = resultMap.getInt(QStringLiteral("FlowDirection"));
    particlesButton = makeLoadParticlesButton(particleFiles, direction, 0, resultPage, QStringLiteral("Load Particles"));
    grid->addWidget(particlesButton, 0, 1, 2, 1);

    // Builds one row and returns its widgets through the reference parameters. The combo is filled
    // before the caller connects it, so no slot runs while the button is still null; in exchange
    // the caller must invoke the slot once afterwards.
    const auto fieldRow = [&](int row, const QStringList& patterns, const QString& buttonText,
                              const QString& unavailable, QComboBox*& combo, LoadFieldVTabButton*& button,
                              QLabel*& label) {
        combo = new QComboBox;
        // Patterns are listed one after the other, so for the flow row the .bin names come before
        // the .vap names and the first entry is preselected.
        if (folder)
            for (const QString& pattern : patterns)
                combo->addItems(QDir(resultPage.resultFolderPath).entryList({pattern}, QDir::Files));
        button = makeLoadFieldButton(QString(), resultPage, buttonText);
        grid->addWidget(combo, row, 0);
        grid->addWidget(button, row, 1);
        label = new QLabel(unavailable);
        grid->addWidget(label, row, 0);
        // Combo and label share a cell and exactly one is shown. This comes after addWidget,
        // because a widget made visible without a parent would open as a window of its own.
        combo->setVisible(combo->count() > 0);
        label->setVisible(combo->count() == 0);
    };
    fieldRow(3, {QStringLiteral("moments*.bin"), QStringLiteral("moments*.vap")}, QStringLiteral("Load Flow Field"),
             QStringLiteral("Flow field: unavailable"), flowFields, flowButton, flowUnavailable);
    connect(flowFields, &QComboBox::currentIndexChanged, this, &StratavoVTab::flowFieldChanged);
    flowFieldChanged();
    fieldRow(4, {QStringLiteral("*.num")}, QStringLiteral("Load Concentration Field"),
             QStringLiteral("Concentration field: unavailable"), concentrationFields, concentrationButton,
             concentrationUnavailable);
    connect(concentrationFields, &QComboBox::currentIndexChanged, this, &StratavoVTab::conFieldChanged);
    conFieldChanged();
    // The empty row 5 takes the spare height.
    grid->setRowStretch(5, 2);
}

// Turns the selected bare name into a path for the button. With an empty combo the button keeps
// the empty path it was created with.
void StratavoVTab::flowFieldChanged()
{
    if (flowFields->count() > 0)
        flowButton->setFieldFile(resultFile(flowFields->currentText()));
}

// The count test keeps an empty name from being turned into a path when no .num file was found.
void StratavoVTab::conFieldChanged()
{
    if (concentrationFields->count() > 0)
        concentrationButton->setFieldFile(resultFile(concentrationFields->currentText()));
}

}  // namespace tessaro
