/*
 * Builds the result tabs of the pore-space analyses: the constructors work out which files the
 * analysis left in the result folder and lay out load buttons for them in a grid. The base class
 * takes over the page first, so the constructor bodies read resultPage and resultMap, not the
 * moved-from parameter. Structure buttons can come back null, and the code tests for that before
 * placing them. The pore-size tab alone loads through its own slot, which puts the chosen file
 * name into the shared settings and then runs the load command.
 */
#include "gui/results/tabs/PoreSpaceTabs.h"

#include "app/commands/Cmd.h"
#include "app/generalcommands/LoadFileCmd.h"
#include "core/startup/SettingsStore.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>

namespace tessaro {

namespace {

// Label at (row, 0); the structure button, or "unavailable", at (row, 1).
QPushButton* structureRow(QGridLayout* grid, int row, const QString& label, const QString& file,
                          std::int32_t expectedHash, const QString& text)
{
    // The label is placed before the button is known, so the row keeps its caption even when the
    // second cell only says "unavailable".
    grid->addWidget(new QLabel(label), row, 0);
    QPushButton* button = makeLoadTstButton(file, false, expectedHash, text);
    if (button)
        grid->addWidget(button, row, 1);
    else
        grid->addWidget(new QLabel(QStringLiteral("unavailable")), row, 1);
    return button;
}

}  // namespace

// An invalid page leaves the tab without a layout and with both member pointers null, so users of
// these public members must test them first.
PoreSizeVTab::PoreSizeVTab(ResultPage page)
    : VisualisationTab(std::move(page))
{
    if (!resultPage.valid)
        return;
    auto* grid = new QGridLayout(this);
    auto* inner = new QGridLayout;
    // The pattern matches names such as "pores.tst" and "pores_2.tst"; the box lists them by name,
    // ignoring case.
    const QStringList names =
        QDir(resultPage.resultFolderPath).entryList({QStringLiteral("pores*.tst")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    poreFiles = new QComboBox(this);
    poreFiles->addItems(names);
    loadPoresButton = new QPushButton(QStringLiteral("Load Pores"), this);
    // Both widgets are already children of the tab but sit in no layout in this branch, so without
    // hide() they would show up in its top left corner. The slot is connected only in the other
    // branch, where the box has an entry to load.
    if (names.isEmpty()) {
        inner->addWidget(new QLabel(QStringLiteral("Pore geometries unavailable!")), 0, 1, 1, 2);
        poreFiles->hide();
        loadPoresButton->hide();
    } else {
        inner->addWidget(poreFiles, 0, 0);
        inner->addWidget(loadPoresButton, 0, 1);
        connect(loadPoresButton, &QPushButton::clicked, this, &PoreSizeVTab::loadPoresFile);
    }
    grid->addLayout(inner, 0, 0);
}

void PoreSizeVTab::loadPoresFile()
{
    // LoadFileCmd gets no argument, so the file name must be in the shared settings before the
    // command runs. The prefix is reset first, so that it does not stay on for later users of the
    // same map.
    SettingsMap& map = SettingsStore::instance().current;
    map.setPrefix(QStringLiteral("Tessaro:LoadFile"));
    map.put(QStringLiteral("FileName"), resultFile(poreFiles->currentText()));
    map.resetPrefix();
    // A pore structure is a structure of its own: no hash check.
    LoadFileCmd load;
    Cmd::runInGui(load, true, QString());
    raiseTabWindow(this);
}

WaShedVTab::WaShedVTab(ResultPage page)
    : VisualisationTab(std::move(page))
{
    // Created without a parent; setLayout() below hands the grid and the widgets in it over to the
    // tab.
    auto* grid = new QGridLayout;
    structureRow(grid, 1, QStringLiteral("Load Pores"), resultFile(QStringLiteral("pores.tst")),
                 resultPage.hash, QStringLiteral("Load Tst"));
    setLayout(grid);
}

// folderPrefix may be built from resultPage because base classes are initialised before members;
// the page parameter has been moved from by then.
OpenClosedPVTab::OpenClosedPVTab(ResultPage page)
    : VisualisationTab(std::move(page))
    , folderPrefix(resultPage.resultFolderPath + QLatin1Char('/'))
{
    auto* grid = new QGridLayout(this);
    // With no result entries the tab keeps an empty grid, without label or button.
    if (resultMap.keys(true).isEmpty())
        return;
    // A key missing from the result map reads as 0, so the tooltip then names material ID 0.
    const auto id = [this](const char* key) {
        const QString k = QString::fromLatin1(key);
        return resultMap.contains(k) ? resultMap.getInt(k) : 0;
    };
    const QString tip = QStringLiteral("This loads a tst-file where open pores have material ID ")
                        + QString::number(id("OpenPoresID"))
                        + QStringLiteral(" and the closed pores have material ID ")
                        + QString::number(id("ClosedPoresID")) + QStringLiteral(".");
    auto* label = new QLabel(QStringLiteral("Load Pores"));
    label->setToolTip(tip);
    grid->addWidget(label, 1, 0);
    // structureRow() does not fit here: label and button share a tooltip, and a missing button
    // hides the label instead of showing "unavailable".
    QPushButton* button =
        makeLoadTstButton(folderPrefix + QStringLiteral("pores.tst"), false, resultPage.hash,
                          QStringLiteral("Load Tst"));
    if (button) {
        button->setToolTip(tip);
        grid->addWidget(button, 1, 1);
    } else {
        label->hide();
    }
}

ConComVTab::ConComVTab(ResultPage page)
    : VisualisationTab(std::move(page))
    , folderPrefix(resultPage.resultFolderPath + QLatin1Char('/'))
{
    auto* grid = new QGridLayout;
    structureRow(grid, 2, QStringLiteral("Components (*.tst)"), folderPrefix + QStringLiteral("components.tst"),
                 resultPage.hash, QStringLiteral("Load"));
    setLayout(grid);
}

PercolationPathVTab::PercolationPathVTab(ResultPage page)
    : VisualisationTab(std::move(page))
{
    setLayout(buildPage());
}

// Each button has a fixed cell, so one that is left out does not shift the others. The grid is
// returned without a parent, and the caller must install it with setLayout().
QGridLayout* PercolationPathVTab::buildPage()
{
    auto* grid = new QGridLayout;
    const auto value = [this](const char* key) {
        const QString k = QString::fromLatin1(key);
        return resultMap.contains(k) ? resultMap.getString(k) : QString();
    };
    if (QPushButton* result = makeLoadTstButton(resultFile(value("ResultFile")), false, 0, QStringLiteral("Load Result")))
        grid->addWidget(result, 0, 1);
    if (QPushButton* intermediate =
            makeLoadTstButton(resultFile(value("Intermediate")), false, 0, QStringLiteral("Load Intermediate"))) {
        intermediate->setToolTip(QStringLiteral("Loads the center line of the path of the largest particle."));
        grid->addWidget(intermediate, 1, 0);
    }
    if (resultPage.resultFolderExists && resultMap.contains(QStringLiteral("TrajectoriesFile"))) {
        // A result without a stored direction uses 0.
        const int direction =
            resultMap.contains(QStringLiteral("Direction")) ? resultMap.getInt(QStringLiteral("Direction")) : 0;
        QPushButton* particles = makeLoadParticlesButton({resultFile(value("TrajectoriesFile"))}, direction, 0,
                                                         resultPage, QStringLiteral("Load Analytic Path"));
        particles->setToolTip(QStringLiteral("Loads the largest particles and their trajectories."));
        grid->addWidget(particles, 1, 1);
    }
    return grid;
}

EuclideanDistanceVTab::EuclideanDistanceVTab(ResultPage page)
    : VisualisationTab(std::move(page))
{
    setLayout(buildPage());
}

QGridLayout* EuclideanDistanceVTab::buildPage()
{
    auto* grid = new QGridLayout;
    const QString key = QStringLiteral("DistanceMapFile");
    const QString name = resultMap.contains(key) ? resultMap.getString(key) : QString();
    // resultFile() is called only with a real name; a missing or blank entry gives the button an
    // empty path instead.
    grid->addWidget(makeLoadFieldButton(name.isEmpty() ? QString() : resultFile(name), resultPage,
                                        QStringLiteral("Load Distance Map")),
                    0, 1);
    return grid;
}

ChordLengthDistributionVTab::ChordLengthDistributionVTab(ResultPage page)
    : VisualisationTab(std::move(page))
{
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Load Chord Lengths per Voxel")), 0, 0);
    grid->addWidget(
        makeLoadFieldButton(resultFile(QStringLiteral("PerVoxelChordLengths.tcf")), resultPage, QStringLiteral("Load")),
        0, 1);
}

Stats1DVTab::Stats1DVTab(ResultPage page)
    : VisualisationTab(std::move(page))
{
    auto* grid = new QGridLayout(this);
    structureRow(grid, 0, QStringLiteral("Inlet and Outlet (*.tst)"), resultFile(QStringLiteral("InletOutlet.tst")),
                 resultPage.hash, QStringLiteral("Load"));
}

Stats2DVTab::Stats2DVTab(ResultPage page)
    : VisualisationTab(std::move(page))
{
    auto* grid = new QGridLayout(this);
    const QString modeKey = QStringLiteral("StatisticMode");
    const QString mode = resultMap.contains(modeKey) ? resultMap.getString(modeKey) : QString();
    // Label and button are added together, so row 1 stays empty when there is no button.
    if (QPushButton* objects =
            makeLoadTadButton(resultFile(QStringLiteral("geometry.tad")), resultPage.hash, QStringLiteral("Load"))) {
        grid->addWidget(new QLabel(QStringLiteral("Geometry (*.tad)")), 1, 0);
        grid->addWidget(objects, 1, 1);
    }
    grid->addWidget(new QLabel(QStringLiteral("2D Statistics")), 2, 0);
    // Only the mode "NumberOfObjects" reads ".num" files; other modes, and a missing one, read
    // ".tvf". For the X axis the name is "2DStats_X.num" or "2DStats_X.tvf".
    const QString suffix = mode == QLatin1String("NumberOfObjects") ? QStringLiteral(".num") : QStringLiteral(".tvf");
    const char* const axes[3] = {"X", "Y", "Z"};
    // The X button shares row 2 with the caption; Y and Z follow in rows 3 and 4.
    for (int i = 0; i < 3; ++i) {
        const QString axis = QString::fromLatin1(axes[i]);
        LoadFieldVTabButton* button = makeLoadFieldButton(resultFile(QStringLiteral("2DStats_") + axis + suffix),
                                                          resultPage, QStringLiteral("Load ") + axis
                                                                          + QStringLiteral("-Direction"));
        button->setDeleteStructureFirst(true);
        grid->addWidget(button, 2 + i, 1);
    }
}

}  // namespace tessaro
