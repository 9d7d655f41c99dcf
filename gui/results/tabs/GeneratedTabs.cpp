/*
 * Builds result pages for generated and analysed geometries. Each constructor derives its paths
 * from the result map, from the result file's own name or from fixed names, and fills a grid with
 * labels and load buttons. Buttons from the shared make functions get their path up front. The
 * intermediate geometries and the orientation arrows are loaded by slots instead: these write the
 * path under the command's prefix in the shared current settings, reset the prefix and then run
 * the command, which is created without the path.
 */
#include "gui/results/tabs/GeneratedTabs.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/results/commands/LoadTadCmd.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

namespace tessaro {

namespace {

// Tests for the key first, so a missing entry gives an empty string.
QString mapText(SettingsMap& map, const char* key)
{
    const QString k = QString::fromLatin1(key);
    return map.contains(k) ? map.getString(k) : QString();
}

}  // namespace

TadCreateVTab::TadCreateVTab(ResultPage page)
    : VisualisationTab(std::move(page))
{
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Intermediate Geometries")), 2, 0);
    // entryList returns bare names, so loadIntermediateResult has to put the result folder in
    // front.
    const QStringList names = QDir(resultPage.resultFolderPath)
                                  .entryList({QStringLiteral("*IntermediateResult*.tad")}, QDir::Files,
                                             QDir::Name | QDir::IgnoreCase);
    intermediateFiles = new QComboBox;
    intermediateFiles->addItems(names);
    grid->addWidget(intermediateFiles, 3, 0);
    loadButton = new QPushButton(QStringLiteral("Load"));
    grid->addWidget(loadButton, 3, 1);
    grid->addWidget(new QLabel, 4, 0);
    // With nothing to choose, combo and button are hidden but still created, so both members stay
    // valid and the connect below works in either case.
    if (names.isEmpty()) {
        grid->addWidget(new QLabel(QStringLiteral("unavailable")), 2, 1);
        intermediateFiles->hide();
        loadButton->hide();
    }
    connect(loadButton, &QPushButton::clicked, this, &TadCreateVTab::loadIntermediateResult);
}

void TadCreateVTab::loadIntermediateResult()
{
    SettingsMap& map = SettingsStore::instance().current;
    // The settings object is shared, so the prefix is reset before other code writes its keys; a
    // prefix left in place would move them under this command.
    map.setPrefix(QStringLiteral("Tessaro:LoadTadFile"));
    map.put(QStringLiteral("TADFileName"), resultFile(intermediateFiles->currentText()));
    map.resetPrefix();
    LoadTadCmd load;
    Cmd::runInGui(load, true, QString());
    raiseTabWindow(this);
}

AnaTadVTab::AnaTadVTab(ResultPage page)
    : VisualisationTab(std::move(page))
{
    auto* grid = new QGridLayout(this);
    const QString orientation = resultFile(mapText(resultMap, "OrientationFileName"));
    logDebug("tof file-name: %s.\n", orientation.toLocal8Bit().constData());
    const QString tip = QStringLiteral("Material 1: Objects. Material 2: Overlap.");
    // A null return means there is no button to show; the label is then left out too and row 1
    // stays empty.
    if (QPushButton* objects = makeLoadTstButton(resultFile(QStringLiteral("objectsAndOverlap.tst")), false,
                                                 resultPage.hash, QStringLiteral("Load"))) {
        auto* label = new QLabel(QStringLiteral("Objects and Overlap (*.tst)"));
        label->setToolTip(tip);
        objects->setToolTip(tip);
        grid->addWidget(label, 1, 0);
        grid->addWidget(objects, 1, 1);
    }
    grid->addWidget(new QLabel(QStringLiteral("Orientation (.*tof)")), 2, 0);
    grid->addWidget(makeLoadFieldButton(orientation, resultPage, QStringLiteral("Load")), 2, 1);
}

SpumavoVTab::SpumavoVTab(ResultPage page)
    : VisualisationTab(std::move(page))
{
    auto* grid = new QGridLayout(this);
    // completeBaseName drops only the last suffix: a result file foam.v2.txt leads to foam.v2.tad
    // and foam.v2_basis.tad.
    const QString base = QFileInfo(resultPage.resultFilePath).completeBaseName();
    const QString foam = resultFile(base + QStringLiteral(".tad"));
    const QString basis = resultFile(base + QStringLiteral("_basis.tad"));
    auto* foamLabel = new QLabel(QStringLiteral("Foam Geometry (*.tad)"));
    grid->addWidget(foamLabel, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Basis Geometry (*.tad)")), 1, 0);
    QPushButton* foamButton = makeLoadTadButton(foam, resultPage.hash, QStringLiteral("Load"));
    QPushButton* basisButton = makeLoadTadButton(basis, resultPage.hash, QStringLiteral("Load"));
    // Label and button share cell (0, 1), so the label is hidden once there is a button; otherwise
    // they would overlap.
    auto* foamMissing = new QLabel(QStringLiteral("unavailable"));
    grid->addWidget(foamMissing, 0, 1);
    if (foamButton) {
        grid->addWidget(foamButton, 0, 1);
        foamMissing->hide();
    }
    if (basisButton)
        grid->addWidget(basisButton, 1, 1);
    else
        grid->addWidget(new QLabel(QStringLiteral("unavailable")), 1, 1);
    // Newer results keep only the basis.
    if (resultPage.header.getReleaseNumber() > 4) {
        // From release 5 on the whole foam row goes, including the label standing in for a missing
        // button. Up to release 4 it stays.
        foamLabel->hide();
        foamMissing->hide();
        if (foamButton)
            foamButton->hide();
    }
}

StipavoVTab::StipavoVTab(ResultPage page)
    : VisualisationTab(std::move(page))
{
    // Installing the layout makes the tab the parent of the widgets, which buildPage creates
    // without one.
    setLayout(buildPage());
}

QGridLayout* StipavoVTab::buildPage()
{
    auto* grid = new QGridLayout;
    auto* positions = new QLabel(QStringLiteral("Final particle position file: unavailable"));
    grid->addWidget(positions, 0, 0);
    const QString positionsValue = mapText(resultMap, "ParticlesFile");
    if (resultPage.resultFolderExists && resultMap.contains(QStringLiteral("ParticlesFile"))
        && isExistingFile(resultFile(positionsValue)))
        positions->setText(QStringLiteral("Final particle position file: ") + positionsValue);
    auto* trajectoriesLabel = new QLabel(QStringLiteral("Particle trajectory file: unavailable"));
    grid->addWidget(trajectoriesLabel, 1, 0);
    // A placeholder name keeps the button disabled while no file is named.
    QString trajectories = QStringLiteral("dummy");
    // Once the map names a file, its path replaces the placeholder even if the file is gone; the
    // label changes only when the file exists.
    if (resultPage.resultFolderExists && resultMap.contains(QStringLiteral("TrajectoriesFile"))) {
        const QString value = mapText(resultMap, "TrajectoriesFile");
        trajectories = resultFile(value);
        if (isExistingFile(trajectories))
            trajectoriesLabel->setText(QStringLiteral("Particle trajectory file: ") + value);
    }
    // Without a Direction entry the button gets 0.
    const int direction =
        resultMap.contains(QStringLiteral("Direction")) ? resultMap.getInt(QStringLiteral("Direction")) : 0;
    grid->addWidget(makeLoadParticlesButton({trajectories}, direction, 0, resultPage, QStringLiteral("Load Particles")),
                    2, 1);
    return grid;
}

// The base with the result page is constructed before the members, so resultFile can already be
// used in the initialiser list.
FiberOrientationVTab::FiberOrientationVTab(ResultPage page)
    : VisualisationTab(std::move(page))
    , arrowsFile(resultFile(QStringLiteral("OrientationArrows.stl")))
{
    auto* grid = new QGridLayout(this);
    auto* arrows = new QPushButton(QStringLiteral("Load 3D Orientation Arrows"));
    arrows->setToolTip(QStringLiteral("You have to switch to '3D Rendering' to see the arrows."));
    grid->addWidget(arrows, 0, 0);
    connect(arrows, &QPushButton::clicked, this, &FiberOrientationVTab::loadSTL);
    // A placeholder name keeps the button disabled while no file is named.
    QString orientation = QStringLiteral("dummy.tof");
    if (resultMap.contains(QStringLiteral("TOFFileName")))
        orientation = resultFile(mapText(resultMap, "TOFFileName"));
    grid->addWidget(makeLoadFieldButton(orientation, resultPage, QStringLiteral("Load *.tof File")), 1, 0);
}

void FiberOrientationVTab::loadSTL()
{
    // One string serves as settings prefix and as the name createCmd looks up, so both change
    // together.
    const QString name = QStringLiteral("Filomant:LoadOrientationArrows");
    SettingsMap& map = SettingsStore::instance().current;
    map.setPrefix(name);
    map.put(QStringLiteral("FileName"), arrowsFile);
    map.resetPrefix();
    // The result is null for an unknown name and must be tested before it is dereferenced. The
    // pointer owns the command until the slot returns, so it outlives the run.
    std::unique_ptr<Cmd> load = createCmd(name);
    if (!load) {
        messageBoxCritical(this, QStringLiteral("Filomant"), QStringLiteral("Unknown command '") + name
                                                                  + QStringLiteral("'."),
                           MsgOk, MsgOk);
        return;
    }
    Cmd::runInGui(*load, true, QStringLiteral("Filomant"));
}

}  // namespace tessaro
