/*
 * Builds a tabbed dialog for editing a weave and keeps its widgets, weaveModel and a SettingsMap
 * in step. buildWidgets creates the pages and then connects the signals; readFromMap fills the
 * model, the per-thread lists and the widgets, writeToMap stores them again, and extraCheck
 * refuses input that breaks a rule. The slots copy an edit into the model or the point edits and
 * then call checkAndRebuild. The model holds lengths in metres while table cells hold them times
 * unitFactor, so a cell must be divided by unitFactor before it is used as a length. Weft threads
 * are numbered layer by layer, r = j + t * weftCount(), in tables and lists alike.
 */
#include "generators/weaves/dialogs/WeaveDLG2.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "core/text/TextFormat.h"
#include "generators/weaves/dialogs/WeaveDLG2Cells.h"
#include "generators/weaves/widgets/PostProcessingInput.h"
#include "generators/weaves/widgets/ThreadInput.h"
#include "generators/weaves/widgets/WeaveDiagramTable.h"
#include "generators/weaves/widgets/weaveSideViewWidget.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/inputs/TextInput.h"
#include "gui/inputs/UintInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "structure/materials/ConstituentMaterials.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

namespace tessaro::Textavo {

using weavecells::cellNumber;
using weavecells::general6;
using weavecells::itemAt;
using weavecells::setCell;
using weavecells::SignalBlock;

namespace {

constexpr double freeWeaveMetresPerInch = 0.0254;

// Adds an empty page to the tabs and hands back its grid, so the caller only places widgets. The
// page is made without a parent because addTab gives it to the tab widget.
QGridLayout* addFreeWeavePage(QTabWidget* tabs, const QString& title)
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    tabs->addTab(page, title);
    return grid;
}

// Makes the map and group keys of numbered entries, for example numbered("WarpThread", 3) gives
// "WarpThread3". Callers pass one-based numbers, so they add 1 to their index; reading and writing
// must do this alike or stored settings are not found again.
QString numbered(const char* word, std::size_t n)
{
    return QString::fromLatin1(word) + QString::number(n);
}

// 0.0254 / mean pitch; 0 for a mean of 0.
double meshesPerInch(double length, unsigned count)
{
    // A length of 0.002 m with 4 threads has a mean pitch of 0.0005 m, which gives 0.0254 / 0.0005
    // = 50.8 meshes. A count of 0 takes the mean of 0 and so ends in 0 instead of a division by
    // zero.
    const double mean = count == 0 ? 0.0 : length / count;
    return mean == 0.0 ? 0.0 : freeWeaveMetresPerInch / mean;
}

}  // namespace

WeaveDLG2::WeaveDLG2()
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Free Weave"));
    createButtons();
    loadCurrentSettings();
}

WeaveDLG2::~WeaveDLG2() = default;

QString WeaveDLG2::commandName()
{
    return QStringLiteral("Textavo:FreeWeave");
}

// Creates the widgets page by page and returns the main grid. Except for zoom and the two fill
// buttons, the signals are connected at the end, when the widgets are in place and their start
// values are set, so the setup itself runs none of those slots.
QLayout* WeaveDLG2::buildWidgets()
{
    // Members of inputGroup carry a key and are read, written and checked as a group. Members of
    // keylessGroup have no key and are only checked as a group. Inputs created without a group,
    // such as crimpFactor or numThreadTypes, have to be handled by name in readFromMap, writeToMap
    // or extraCheck.
    inputGroup = new InputGroup(this);
    keylessGroup = new InputGroup(this);
    setMinimumSize(800, 600);
    unitBox = new LengthUnitBox(false, true);
    tabs = new QTabWidget;
    const QString m = QStringLiteral("m");

    // Weave diagram page.
    auto* diagramPage = new QGroupBox;
    auto* diagramGrid = new QGridLayout(diagramPage);
    numWarpThreads = new UintInput(keylessGroup, QStringLiteral("Number of Warp Threads"), QString(), QString(),
                                   QStringLiteral("The warp threads run in y-direction."),
                                   QStringLiteral("min2;max100"));
    numWeftThreads = new UintInput(keylessGroup, QStringLiteral("Number of Weft Threads"), QString(), QString(),
                                   QStringLiteral("The weft threads run in x-direction."),
                                   QStringLiteral("min2;max100"));
    numWeftLayers = new UintInput(keylessGroup, QStringLiteral("Number of Weft Layers"), QString(), QString(),
                                  QStringLiteral("The weft threads run in x-direction."), QStringLiteral("min1;max10"));
    // Index 0, "Top to Bottom", goes with reversed rows in the diagram table; readFromMap derives
    // reversedRows from this index.
    viewDirection = new ComboInput(keylessGroup, QStringLiteral("View Direction"), QString(),
                                   QStringLiteral("Top to Bottom; Bottom to Top"), QString());
    viewDirection->setColumnSpan(2);
    viewDirection->indent = 1;
    numWarpThreads->addToLayout(diagramGrid, 0, 0);
    numWeftThreads->addToLayout(diagramGrid, 1, 0);
    numWeftLayers->addToLayout(diagramGrid, 2, 0);
    viewDirection->addToLayout(diagramGrid, 0, 3);

    // Threads page.
    auto* threadsPage = new QWidget;
    auto* threadsGrid = new QGridLayout(threadsPage);
    // Belongs to no group although it has a key: readFromMap has to set it under a SignalBlock and
    // writeToMap stores it by hand.
    numThreadTypes = new UintInput(QStringLiteral("Number of Thread Types"), QStringLiteral("NumberOfThreadTypes"),
                                   QString(), QString(), QStringLiteral("min1;max10"));
    overlapMaterial = new MaterialChooserInput(
        inputGroup, QStringLiteral("Overlap Material"), QStringLiteral("OverlapMaterial"), false, false, true, true,
        QStringLiteral("This material is assigned where the warp and weft threads overlap."));
    numThreadTypes->addToLayout(threadsGrid, 0, 0);
    overlapMaterial->addToLayout(threadsGrid, 1, 0);
    threadTabs = new QTabWidget;
    // An editor is created for each possible thread type up front, whatever the number in use, so
    // readFromMap and threadTypes can index threadInputs directly. Only the first page gets a tab
    // here, which matches the minimum of one type.
    for (std::size_t n = 0; n < threadInputs.size(); ++n) {
        threadPages[n] = new QWidget;
        auto* pageGrid = new QGridLayout(threadPages[n]);
        // The editors are members of inputGroup under the keys "ThreadType1", "ThreadType2" and so
        // on. extraCheck has to leave them out of its loop over the group, because it checks only
        // the types in use.
        threadInputs[n] = new ThreadInput(inputGroup, this, numbered("ThreadType", n + 1), 1, true);
        threadInputs[n]->addToLayout(pageGrid, 0, 0);
        threadInputs[n]->setThreadType(ThreadType());
    }
    threadTabs->addTab(threadPages[0], QStringLiteral("Thread Type 1"));
    threadsGrid->addWidget(threadTabs, 2, 0, 1, 6);

    // Shape page: warp, weft and general.
    auto* shapePage = new QWidget;
    auto* shapeGrid = new QGridLayout(shapePage);
    auto* shapeTabs = new QTabWidget;
    QGridLayout* warpGrid = addFreeWeavePage(shapeTabs, QStringLiteral("Warp Threads"));
    QGridLayout* weftGrid = addFreeWeavePage(shapeTabs, QStringLiteral("Weft Threads"));
    QGridLayout* generalGrid = addFreeWeavePage(shapeTabs, QStringLiteral("General"));
    shapeGrid->addWidget(shapeTabs, 0, 0, 1, 4);
    const QString meshTip = QStringLiteral(
        "Use the mean pitch of all threads (inactive threads count) to compute the number of meshes per Inch.");
    weftMeshes = new DoubleInput(QStringLiteral("   Weft Meshes / Inch"), QString(), QString(), meshTip, QString());
    warpMeshes = new DoubleInput(QStringLiteral("   Warp Meshes / Inch"), QString(), QString(), meshTip, QString());
    const QString pitchTip = QStringLiteral("The pitch is the thread diameter plus the aperture size.");
    // The row counts here are only start values. The columns are fixed: 0 is the pitch, 1 the type
    // selector, 2 the broadening and, for weft threads only, 3 the active box. extraCheck and the
    // fill buttons address them by these numbers.
    weftPitchTable = new QTableWidget(2, 4);
    warpPitchTable = new QTableWidget(2, 3);
    weftShiftTable = new QTableWidget(1, 2);
    for (QTableWidget* table : {weftPitchTable, warpPitchTable}) {
        table->setToolTip(pitchTip);
        table->setColumnWidth(1, 80);
    }
    applyWeftButton = new QPushButton(QStringLiteral("Use First Row to Fill Table"));
    applyWarpButton = new QPushButton(QStringLiteral("Use First Row to Fill Table"));
    for (QPushButton* button : {applyWeftButton, applyWarpButton})
        button->setToolTip(QStringLiteral("Fill all rows of the table with the values from the first row."));
    connect(applyWeftButton, &QPushButton::clicked, this, &WeaveDLG2::applyWeftPitch);
    connect(applyWarpButton, &QPushButton::clicked, this, &WeaveDLG2::applyWarpPitch);
    weftGrid->addWidget(weftPitchTable, 1, 0, 3, 4);
    weftGrid->addWidget(applyWeftButton, 1, 4, 1, 3);
    weftMeshes->addToLayout(weftGrid, 2, 4);
    warpGrid->addWidget(warpPitchTable, 1, 0, 3, 4);
    warpGrid->addWidget(applyWarpButton, 1, 4, 1, 3);
    warpMeshes->addToLayout(warpGrid, 2, 4);
    // Fixed once placed: placing an input shows its field and hides its mirror.
    weftMeshes->setGUIMode(Fixed);
    warpMeshes->setGUIMode(Fixed);
    weftShiftTable->setColumnWidth(0, 200);
    weftShiftTable->setColumnWidth(1, 200);
    generalGrid->addWidget(weftShiftTable, 8, 0, 1, 4);
    warpShift = new DoubleInput(QStringLiteral("X Shift of Warp Layers"), QString(), m, QString(), QString());
    auto* seed = new UintInput(inputGroup, QStringLiteral("Random Seed"), QStringLiteral("RandomSeed"), QString(),
                               QString(), QStringLiteral("min1;max10000"));
    // Has a key but no group, so inputGroup neither reads nor checks it. readFromMap takes its
    // value from weaveModel, and extraCheck checks it separately against the range from -1 to 1.
    crimpFactor = new DoubleInput(QStringLiteral("Crimp Factor"), QStringLiteral("CrimpFactor"), QString(),
                                  QStringLiteral("For crimp=1 weft threads are straight.\n"
                                                 "For crimp=-1 warp threads are straight."),
                                  QStringLiteral("min-1;max1"));
    wireOverlap = new DoubleInput(QStringLiteral("Vertical Thread Overlap"), QStringLiteral("WireOverlap"), m,
                                  QString(), QString());
    warpShift->addToLayout(generalGrid, 9, 0);
    crimpFactor->addToLayout(generalGrid, 10, 0);
    wireOverlap->addToLayout(generalGrid, 11, 0);
    seed->addToLayout(generalGrid, 12, 0);

    // 2D preview page.
    auto* previewPage = new QWidget;
    auto* previewGrid = new QGridLayout(previewPage);
    sliceNumber = new UintInput(QStringLiteral("Thread Slice Number"), QString(), QString(), QString(),
                                QStringLiteral("min1;max10000"));
    previewDirection = new ComboInput(QStringLiteral("Direction"), QString(), QStringLiteral("X, Weft;Y, Warp;Z, Top"),
                                      QString());
    previewDirection->indent = 3;
    zoom = new ComboInput(QStringLiteral("Zoom [%]"), QString(), QStringLiteral("25;50;100;200"), QString());
    zoom->indent = 3;
    // Index 2 is the entry "100". It is set before the connect below, so zoomChanged does not run
    // while the preview page is still being built.
    zoom->setCurrentIndex(2);
    connect(zoom, &ComboInput::currentIndexChanged, this, &WeaveDLG2::zoomChanged);
    sliceNumber->addToLayout(previewGrid, 1, 0);
    previewDirection->addToLayout(previewGrid, 1, 3);
    zoom->addToLayout(previewGrid, 2, 3);

    // Domain page.
    auto* domainPage = new QWidget;
    auto* domainGrid = new QGridLayout(domainPage);
    materialIDMode = new ComboInput(
        inputGroup, QStringLiteral("Material ID Mode"), QStringLiteral("MaterialIDMode"),
        QStringLiteral("Material ID per Object-Type;Material ID per Material"),
        QStringLiteral("MaterialIDPerObjectType;MaterialIDPerMaterial"),
        QStringLiteral("Per Material: One 'Constituent Material' e.g. 'Glass' gets one distinct 'MaterialID'.\n"
                       "Per Type: Each 'Type' gets one distinct 'MaterialID' even if they have the same "
                       "'Material'."));
    matrixMaterial = new MaterialChooserInput(inputGroup, QStringLiteral("Pore / Matrix Material (ID 00)"),
                                              QStringLiteral("MatrixMaterial"), false, true, true, true, QString());
    // The number must agree with the "ID 00" in the label above: materialChanged puts the matrix
    // material first in its list but renews only the labels of the thread types and the overlap.
    matrixMaterial->setMaterialID(true, 0);
    cellsX = new UintInput(QStringLiteral("Unit Cells in X- / Weft-Direction"), QString(), QString(), QString(),
                           QStringLiteral("min1;max25"));
    cellsY = new UintInput(QStringLiteral("Unit Cells in Y- / Warp-Direction"), QString(), QString(), QString(),
                           QStringLiteral("min1;max25"));
    // The voxel length is read in metres throughout. Besides the cell size it sets the tolerance
    // in extraCheck for comparing the pitch sums of the weft layers.
    voxelLength = new DoubleInput(inputGroup, QStringLiteral("Voxel Length"), QStringLiteral("VoxelLength"), m,
                                  QString(), QStringLiteral("positive"));
    auto* inflow = new DoubleInput(inputGroup, QStringLiteral("Inflow Region"), QStringLiteral("InflowRegion"), m,
                                   QString(), QStringLiteral("min0"));
    auto* outflow = new DoubleInput(inputGroup, QStringLiteral("Outflow Region"), QStringLiteral("OutflowRegion"), m,
                                    QString(), QStringLiteral("min0"));
    nx = new UintInput(QStringLiteral("NX for one Unit Cell"), QString(), QString(), QString(), QStringLiteral("min1"));
    ny = new UintInput(QStringLiteral("NY for one Unit Cell"), QString(), QString(), QString(), QStringLiteral("min1"));
    nz = new UintInput(QStringLiteral("NZ Approximation"), QString(), QString(), QString(), QStringLiteral("min1"));
    cellLengthX = new DoubleInput(QStringLiteral("Unit Cell Length X- / Weft-Dir."), QString(), m, QString(), QString());
    cellLengthY = new DoubleInput(QStringLiteral("Unit Cell Length Y- / Warp-Dir."), QString(), m, QString(), QString());
    // Start texts only; refreshUnitCellX and refreshUnitCellY replace those of the X and Y labels
    // with the voxelized size and its error.
    sizeLabelX = new QLabel(QStringLiteral("text"));
    sizeLabelY = new QLabel(QStringLiteral("text"));
    sizeLabelZ = new QLabel(QStringLiteral("text"));
    errorLabelX = new QLabel(QStringLiteral("[-]"));
    errorLabelY = new QLabel(QStringLiteral("[-]"));
    const QString errorTip = QStringLiteral(
        "This error shows the length-difference between the real weave and the voxelized (discretized) weave.\n"
        "To minimize this error you can change the voxel-length.");
    errorLabelX->setToolTip(errorTip);
    errorLabelY->setToolTip(errorTip);
    materialIDMode->addToLayout(domainGrid, 0, 0);
    matrixMaterial->addToLayout(domainGrid, 1, 0);
    cellsX->addToLayout(domainGrid, 2, 0);
    cellsY->addToLayout(domainGrid, 3, 0);
    voxelLength->addToLayout(domainGrid, 4, 0);
    inflow->addToLayout(domainGrid, 5, 0);
    outflow->addToLayout(domainGrid, 6, 0);
    nx->addToLayout(domainGrid, 7, 0);
    domainGrid->addWidget(sizeLabelX, 7, 4);
    ny->addToLayout(domainGrid, 8, 0);
    domainGrid->addWidget(sizeLabelY, 8, 4);
    nz->addToLayout(domainGrid, 9, 0);
    domainGrid->addWidget(sizeLabelZ, 9, 4);
    cellLengthX->addToLayout(domainGrid, 10, 0);
    domainGrid->addWidget(errorLabelX, 10, 4);
    cellLengthY->addToLayout(domainGrid, 11, 0);
    domainGrid->addWidget(errorLabelY, 11, 4);
    // The element type is spelled out because the list mixes UintInput and DoubleInput pointers,
    // from which no common type can be deduced. These fields show derived values and are not meant
    // for typing.
    for (SingleFieldInput* shown : std::initializer_list<SingleFieldInput*>{nx, ny, nz, cellLengthX, cellLengthY})
        shown->setGUIMode(Fixed);

    // Post-processing page.
    auto* postPage = new QWidget;
    auto* postGrid = new QGridLayout(postPage);
    auto* postTabs = new QTabWidget;
    postGrid->addWidget(postTabs, 0, 0);
    warpPostProcessing = new PostProcessingInput(inputGroup, QStringLiteral("Warp Thread"), QStringLiteral("WarpThread"));
    weftPostProcessing = new PostProcessingInput(inputGroup, QStringLiteral("Weft Thread"), QStringLiteral("WeftThread"));
    // Both widgets get the same scrolling page. The scroll area resizes its inner widget, so the
    // inputs use the full width and scroll only when they do not fit.
    for (auto [input, title] : {std::pair{warpPostProcessing, "Warp"}, std::pair{weftPostProcessing, "Weft"}}) {
        auto* scroll = new QScrollArea;
        auto* inner = new QWidget;
        auto* innerGrid = new QGridLayout(inner);
        input->addToLayout(innerGrid, 0, 0);
        scroll->setWidget(inner);
        scroll->setWidgetResizable(true);
        postTabs->addTab(scroll, QString::fromLatin1(title));
    }

    // Result page and the main grid.
    auto* resultPage = new QWidget;
    auto* resultGrid = new QGridLayout(resultPage);
    auto* save = new BoolInput(inputGroup, QStringLiteral("Save Structure File (*.tad or *.tst)"),
                               QStringLiteral("SaveStructure"), QString());
    save->addToLayout(resultGrid, 0, 0);
    auto* resultFile = new TextInput(inputGroup, QStringLiteral("Result File Name (*.tsr)"),
                                     QStringLiteral("ResultFileName"), QString());

    diagramTable = new WeaveDiagramTable;
    // Matches index 0 of viewDirection, the index the combo starts with; the two have to be
    // changed together.
    diagramTable->reversedRows = true;
    diagramGrid->addWidget(diagramTable, 3, 0, 1, 6);
    sideView = new weaveSideViewWidget;
    sideView->setToolTip(QStringLiteral("Use the (pressed) right mouse button to shift supporting points.\n"
                                        "Use the middle mouse button to create / delete supporting points.\n"
                                        "Use the left mouse button to change the position of warp threads\n"
                                        "or to activate / deactivate weft threads.\n"));
    auto* sideScroll = new QScrollArea;
    // The side view sits in a scroll area because its size can exceed the page.
    sideScroll->setWidget(sideView);
    previewGrid->addWidget(sideScroll, 0, 0, 1, 6);
    resetPointsButton = new QPushButton(QStringLiteral("Reset Points"));
    previewGrid->addWidget(resetPointsButton, 2, 0);

    // Deformation page.
    auto* deformationPage = new QWidget;
    auto* deformationGrid = new QGridLayout(deformationPage);
    auto* deformationTabs = new QTabWidget;
    QGridLayout* warpDefGrid = addFreeWeavePage(deformationTabs, QStringLiteral("Warp"));
    QGridLayout* weftDefGrid = addFreeWeavePage(deformationTabs, QStringLiteral("Weft"));
    warpLatDefTable = new QTableWidget(2, 2);
    weftLatDefTable = new QTableWidget(2, 2);
    warpDefGrid->addWidget(new QLabel(QStringLiteral("Warp Lateral Deformation in X-Direction")), 0, 0);
    warpDefGrid->addWidget(warpLatDefTable, 1, 0);
    weftDefGrid->addWidget(new QLabel(QStringLiteral("Weft Lateral Deformation in Y-Direction")), 0, 0);
    weftDefGrid->addWidget(weftLatDefTable, 1, 0);
    deformationGrid->addWidget(deformationTabs, 0, 0, 1, 2);
    resetLatDefButton = new QPushButton(QStringLiteral("Reset Lateral Deformation"));
    deformationGrid->addWidget(resetLatDefButton, 1, 0);

    tabs->addTab(diagramPage, QStringLiteral("Weave Diagram"));
    tabs->addTab(threadsPage, QStringLiteral("Threads"));
    tabs->addTab(shapePage, QStringLiteral("Shape"));
    tabs->addTab(domainPage, QStringLiteral("Domain"));
    tabs->addTab(previewPage, QStringLiteral("2D Preview"));
    tabs->addTab(deformationPage, QStringLiteral("Deformation"));
    tabs->addTab(postPage, QStringLiteral("Post-Processing"));
    tabs->addTab(resultPage, QStringLiteral("Result"));

    // The result file name and the unit box are placed on the main grid above the tabs and not on
    // a page, so they stay visible whichever tab is open.
    auto* grid = new QGridLayout;
    resultFile->addToLayout(grid, 0, 0);
    grid->addWidget(unitBox, 0, 4, Qt::AlignRight);
    grid->addWidget(tabs, 2, 0, 1, 5);

    // A change of the unit reaches the dialog in two ways: currentIndexChanged runs unitsChanged,
    // and unitChanged goes directly to the length inputs, which convert their own display.
    connect(unitBox, &QComboBox::currentIndexChanged, this, &WeaveDLG2::unitsChanged);
    // cellLengthX and cellLengthY are left out here, since refreshUnitCellX and refreshUnitCellY
    // set their unit together with their value. A new length input has to be added to one of these
    // two places to follow the unit box.
    for (DoubleInput* input : {wireOverlap, inflow, outflow, voxelLength})
        connect(unitBox, &LengthUnitBox::unitChanged, input, &DoubleInput::setUnit);
    connect(unitBox, &LengthUnitBox::unitChanged, warpPostProcessing, &PostProcessingInput::setUnit);
    connect(unitBox, &LengthUnitBox::unitChanged, weftPostProcessing, &PostProcessingInput::setUnit);
    connect(unitBox, &LengthUnitBox::unitChanged, warpShift, &DoubleInput::setUnit);
    for (ThreadInput* editor : threadInputs)
        connect(unitBox, &LengthUnitBox::unitChanged, editor, &ThreadInput::setUnit);
    connect(tabs, &QTabWidget::currentChanged, this, &WeaveDLG2::tabChanged);
    connect(diagramTable, &QTableWidget::cellClicked, this, &WeaveDLG2::changeWeaveDiagram);
    connect(viewDirection, &ComboInput::currentIndexChanged, this, &WeaveDLG2::changeViewDir);
    connect(numWarpThreads, &UintInput::valueChanged, this, &WeaveDLG2::numWarpThreadsChanged);
    connect(numWeftThreads, &UintInput::valueChanged, this, &WeaveDLG2::numWeftThreadsChanged);
    connect(numWeftLayers, &UintInput::valueChanged, this, &WeaveDLG2::numWeftLayersChanged);
    // cellChanged is also emitted when code changes a cell. Code that fills one of these tables
    // must therefore block the table's signals, or the slot runs once for each cell on a partly
    // filled table.
    connect(warpLatDefTable, &QTableWidget::cellChanged, this, &WeaveDLG2::latDefChanged);
    connect(weftLatDefTable, &QTableWidget::cellChanged, this, &WeaveDLG2::latDefChanged);
    connect(resetLatDefButton, &QPushButton::clicked, this, &WeaveDLG2::resetLatDeformation);
    connect(warpPitchTable, &QTableWidget::cellChanged, this, &WeaveDLG2::warpPitchTableChanged);
    connect(weftPitchTable, &QTableWidget::cellChanged, this, &WeaveDLG2::weftPitchTableChanged);
    connect(weftShiftTable, &QTableWidget::cellChanged, this, &WeaveDLG2::weftShiftChanged);
    // valueChanged, unlike the textEdited used for the next three inputs, is not limited to
    // typing, so readFromMap sets warpShift under a SignalBlock.
    connect(warpShift, &DoubleInput::valueChanged, this, &WeaveDLG2::warpShiftChanged);
    // QLineEdit::textEdited reports typing by the user and not changes made by code. readFromMap
    // can therefore set crimpFactor and wireOverlap without a block and without starting a rebuild
    // for each.
    connect(voxelLength, &QLineEdit::textEdited, this, &WeaveDLG2::voxelLengthChanged);
    connect(crimpFactor, &QLineEdit::textEdited, this, &WeaveDLG2::crimpChanged);
    connect(wireOverlap, &QLineEdit::textEdited, this, &WeaveDLG2::overlapChanged);
    connect(resetPointsButton, &QPushButton::clicked, this, &WeaveDLG2::resetPointsAndWeave);
    connect(numThreadTypes, &UintInput::valueChanged, this, &WeaveDLG2::numThreadTypesChanged);
    connect(previewDirection, &ComboInput::currentIndexChanged, this, &WeaveDLG2::sideViewChanged);
    connect(sliceNumber, &UintInput::valueChanged, this, &WeaveDLG2::sideViewSliceChanged);
    // The side view works on its own diagram and active flags. These signals bring its edits back:
    // activeChanged, for example, copies weftActive into the model.
    connect(sideView, &weaveSideViewWidget::diagramEdited, this, &WeaveDLG2::threadPosChanged);
    connect(sideView, &weaveSideViewWidget::activeThreadsEdited, this, &WeaveDLG2::activeChanged);
    connect(sideView, &weaveSideViewWidget::pointPositionChanged, this, &WeaveDLG2::threadPointChanged);
    connect(sideView, &weaveSideViewWidget::pointDeleted, this, &WeaveDLG2::threadPointChanged);
    for (PostProcessingInput* input : {warpPostProcessing, weftPostProcessing}) {
        connect(input, &PostProcessingInput::shiftChanged, this, &WeaveDLG2::postProcessingChanged);
        connect(input, &PostProcessingInput::addChanged, this, &WeaveDLG2::postProcessingChanged);
    }
    connect(materialIDMode, &ComboInput::currentIndexChanged, this, &WeaveDLG2::materialChanged);
    // materialChanged is overloaded, so the overload has to be named. The slot takes no argument
    // and gathers the materials from the inputs itself.
    connect(matrixMaterial, qOverload<const ConstituentMaterial&>(&MaterialChooserInput::materialChanged), this,
            &WeaveDLG2::materialChanged);
    connect(overlapMaterial, qOverload<const ConstituentMaterial&>(&MaterialChooserInput::materialChanged), this,
            &WeaveDLG2::materialChanged);
    for (ThreadInput* editor : threadInputs)
        connect(editor, &ThreadInput::materialChanged, this, &WeaveDLG2::materialChanged);
    return grid;
}

// Collects the thread types in use from their editors, in tab order. The number is clamped to the
// number of editors, so a value outside the range cannot index past threadInputs; editors beyond
// the number keep their contents but are not returned.
std::vector<ThreadType> WeaveDLG2::threadTypes() const
{
    std::vector<ThreadType> types;
    const auto n = std::size_t(std::clamp(numThreadTypes->value(), 0, int(threadInputs.size())));
    for (std::size_t k = 0; k < n; ++k)
        types.push_back(threadInputs[k]->getThreadType());
    return types;
}

// Gives one name per type in use, in the order of threadTypes, so a position in this list is also
// a type index. A type without a name is shown by its one-based number: the second one becomes
// "Type 2".
QStringList WeaveDLG2::threadTypeNames() const
{
    QStringList names;
    const std::vector<ThreadType> types = threadTypes();
    for (std::size_t n = 1; n <= types.size(); ++n)
        names << (types[n - 1].name.isEmpty() ? QStringLiteral("Type ") + QString::number(n) : types[n - 1].name);
    return names;
}

// Loads the dialog in steps that depend on each other: first the grouped inputs and the model,
// then the thread types, then the per-thread lists that refer to them, then the tables, and the
// unit last. Each push is matched by a pop(1), so the following keys are looked up at the right
// level.
bool WeaveDLG2::readFromMap(SettingsMap& map)
{
    // Until unitsChanged runs at the end, the tables are filled in metres. With the factor of the
    // earlier settings still set, the new lengths would be scaled by a unit that does not belong
    // to them.
    unitFactor = 1.0;
    currentTab = 0;
    map.getString(QStringLiteral("MaterialMode"));
    inputGroup->read(map);
    map.push(QStringLiteral("Weave"));
    // Has to come before the uses of warpCount(), weftCount() and layerCount() below, which size
    // the lists and tables for the weave just read. The three number inputs are set from these
    // counts and not the other way round.
    weaveModel.readFromMap(map, Release2017);
    map.pop(1);
    // Both values come from the model because the two inputs belong to no group and
    // inputGroup->read passes them by.
    crimpFactor->setValue(weaveModel.crimpFactor);
    wireOverlap->setValue(weaveModel.wireOverlap);
    {
        // The page rebuild follows below, once for the value read.
        SignalBlock block(numThreadTypes);
        numThreadTypes->setValue(map.getInt(QStringLiteral("NumberOfThreadTypes")));
    }
    // Keys count from 1 and editors from 0, so "ThreadType1" fills threadInputs[0]. The editors
    // are filled before threadTypes() is called below, which reads the types back out of them.
    for (int n = 1; n <= numThreadTypes->value(); ++n) {
        ThreadType t;
        map.push(numbered("ThreadType", std::size_t(n)));
        t.readFromMap(map, Release2017, QStringLiteral("Material"));
        map.pop(1);
        threadInputs[std::size_t(n - 1)]->setThreadType(t);
    }
    // The type lists of the settings read before are replaced below: they
    // must not refuse the new number of types.
    warpThreadTypes.clear();
    weftThreadTypes.clear();
    // Called by hand, since the block above kept the value change from reaching it.
    numThreadTypesChanged(numThreadTypes->value());

    weftBroadening = map.getDoubleVector(QStringLiteral("WeftBroadening"));
    warpBroadening = map.getDoubleVector(QStringLiteral("WarpBroadening"));
    warpThreadTypes = map.getUIntVector(QStringLiteral("WarpThreadType"));
    weftThreadTypes = map.getUIntVector(QStringLiteral("WeftThreadType"));
    // Stored lists that are too short are filled up with zeros and longer ones are left as they
    // are. With 4 weft threads in 2 layers there are 8 rows, so a stored list of 5 types gets
    // three more entries of 0. The code after this relies on one entry per thread.
    if (weftThreadTypes.size() < weftRows())
        weftThreadTypes.resize(weftRows(), 0);
    if (weftBroadening.size() < weftRows())
        weftBroadening.resize(weftRows(), 0.0);
    if (warpThreadTypes.size() < warpCount())
        warpThreadTypes.resize(warpCount(), 0);
    if (warpBroadening.size() < warpCount())
        warpBroadening.resize(warpCount(), 0.0);

    // Must run before the two loops: they index warpPointEdits and weftPointEdits without a test
    // and so need warpCount() and weftRows() entries in place. It also drops the edits of the
    // settings read before.
    resetPointEdits();
    for (std::size_t i = 0; i < warpCount(); ++i) {
        map.push(numbered("WarpThread", i + 1));
        warpPointEdits[i].readFromMap(map);
        map.pop(1);
    }
    for (std::size_t r = 0; r < weftRows(); ++r) {
        map.push(numbered("WeftThread", r + 1));
        weftPointEdits[r].readFromMap(map);
        map.pop(1);
    }
    const std::vector<ThreadType> types = threadTypes();
    // The model gets types, type indices, broadening and point edits together, so the calls have
    // to wait until all four have been read. The diagram and the tables are filled from the model
    // afterwards.
    weaveModel.setWeftThreads(types, weftThreadTypes, weftBroadening, weftPointEdits);
    weaveModel.setWarpThreads(types, warpThreadTypes, warpBroadening, warpPointEdits);

    viewDirection->setCurrentIndex(map.getInt(QStringLiteral("ViewDirection")));
    // The diagram's row order follows the choice even when the index is unchanged.
    diagramTable->reversedRows = viewDirection->currentIndex() == 0;
    diagramTable->setDiagram(int(warpCount()), int(weftCount()), int(layerCount()), weaveModel.weaveDiagram);
    fillWarpPitchTable();
    fillWeftPitchTable();
    fillWeftShiftTable();
    fillLateralDeformationTables();
    {
        // These inputs are connected to slots that react to a change by the user. Without the
        // blocks the first setValue would run its slot while the other inputs still hold the
        // numbers of the earlier settings.
        SignalBlock warps(numWarpThreads);
        SignalBlock wefts(numWeftThreads);
        SignalBlock layers(numWeftLayers);
        SignalBlock direction(previewDirection);
        SignalBlock slice(sliceNumber);
        numWarpThreads->setValue(int(warpCount()));
        // The range is set before the value, so that a limit left from a larger or smaller weave
        // does not apply to the new one. In preview direction 0 the slices are counted by warp
        // threads.
        sliceNumber->setRange(1, int(warpCount()));
        previewDirection->setCurrentIndex(0);
        // The blocked inputs do not report to the side view, so its direction and slice are set by
        // hand. The input counts slices from 1 and the side view from 0: slice number 1 is slice
        // 0.
        sideView->setViewDirection(0);
        sliceNumber->setValue(1);
        sideView->slice = 0;
        numWeftThreads->setValue(int(weftCount()));
        numWeftLayers->setValue(int(layerCount()));
    }
    cellsX->setValue(int(weaveModel.numberSymCellsX));
    cellsY->setValue(int(weaveModel.numberSymCellsY));
    {
        // Without the block warpShiftChanged would run in the middle of loading.
        SignalBlock block(warpShift);
        warpShift->setValue(weaveModel.warpLayerShift);
    }
    // Uses the voxel length, which inputGroup->read has set, together with the cell length of the
    // model, so it cannot run before both are read.
    refreshUnitCellX();
    refreshUnitCellY();
    showMeshesPerInch();
    // The side view gets copies of the flags, the diagram and the counts. They have to be handed
    // over again whenever the model changes, or the preview shows an earlier weave.
    sideView->weftActive = weaveModel.weftThreadActive;
    sideView->weaveDiagram.assign(weaveModel.weaveDiagram.begin(), weaveModel.weaveDiagram.end());
    sideView->weftThreadCount = weftCount();
    sideView->weftLayerCount = layerCount();
    sideView->warpThreadCount = warpCount();
    // Warp threads have a single layer, weft threads have layerCount() of them, so the second
    // widget handles weftCount() * layerCount() threads.
    warpPostProcessing->setThreadCount(warpCount(), 1);
    weftPostProcessing->setThreadCount(weftCount(), layerCount());
    // A new index runs unitsChanged through the box's signal; the tables,
    // refilled in metres, need it with an unchanged index too.
    const int unit = map.getInt(QStringLiteral("Unit"));
    // An index outside the list, such as -1, keeps the unit that is already chosen and takes the
    // second branch as well. Either way unitsChanged runs, and the tables do not stay in metres
    // under the heading of another unit.
    if (unit != unitBox->currentIndex() && unit >= 0 && unit < unitBox->count())
        unitBox->setCurrentIndex(unit);
    else
        unitsChanged();
    return true;
}

// Stores what readFromMap reads, under the same keys and levels; a key changed in one has to be
// changed in the other. It makes no checks of its own and returns true in every case.
bool WeaveDLG2::writeToMap(SettingsMap& map)
{
    map.put(QStringLiteral("MaterialMode"), QStringLiteral("Material"));
    inputGroup->write(map);
    map.put(QStringLiteral("Unit"), unitBox->currentIndex());
    // The numbers of unit cells and the warp shift are copied from their inputs into the model
    // first, because weaveModel.writeToMap below stores the model and not the inputs.
    weaveModel.numberSymCellsX = std::uint32_t(cellsX->value());
    weaveModel.numberSymCellsY = std::uint32_t(cellsY->value());
    weaveModel.warpLayerShift = warpShift->getValue();
    map.push(QStringLiteral("Weave"));
    weaveModel.writeToMap(map);
    map.pop(1);
    map.put(QStringLiteral("NumberOfThreadTypes"), numThreadTypes->value());
    // The type lists hold an index for each thread, while the types themselves follow below under
    // "ThreadType1" and so on. Only the types in use are written.
    map.put(QStringLiteral("WeftThreadType"), weftThreadTypes);
    map.put(QStringLiteral("WarpThreadType"), warpThreadTypes);
    const std::vector<ThreadType> types = threadTypes();
    for (std::size_t n = 1; n <= types.size(); ++n) {
        map.push(numbered("ThreadType", n));
        types[n - 1].writeToMap(map, QStringLiteral("Material"));
        map.pop(1);
    }
    map.put(QStringLiteral("WeftBroadening"), weftBroadening);
    map.put(QStringLiteral("WarpBroadening"), warpBroadening);
    // The second test keeps the loop inside the list when fewer edits exist than threads; threads
    // without an entry are then not written.
    for (std::size_t i = 0; i < warpCount() && i < warpPointEdits.size(); ++i) {
        map.push(numbered("WarpThread", i + 1));
        warpPointEdits[i].writeToMap(map);
        map.pop(1);
    }
    for (std::size_t r = 0; r < weftRows() && r < weftPointEdits.size(); ++r) {
        map.push(numbered("WeftThread", r + 1));
        weftPointEdits[r].writeToMap(map);
        map.pop(1);
    }
    map.put(QStringLiteral("ViewDirection"), QString::number(viewDirection->currentIndex()));
    return true;
}

// Checks the input in the order groups, crimp factor, weft table, warp table, thread types, and
// leaves the reason in message when it returns false. The group loop collects all its failures,
// whereas the table checks stop at the first. The tables are read only after the thread numbers
// have passed, since those numbers are the loop limits.
bool WeaveDLG2::extraCheck()
{
    // The group check, as the input group makes it, but without the
    // thread-type editors: they are checked below, where a failure can name
    // the type.
    if (!keylessGroup->check(message))
        return false;
    bool passed = true;
    for (DialogInput* input : inputGroup->members()) {
        if (std::find(threadInputs.begin(), threadInputs.end(), input) != threadInputs.end())
            continue;
        // Each input writes to its own text, which is then added as one line, so several failures
        // of the group appear together in message.
        QString inputMessage;
        if (!input->check(inputMessage)) {
            message += inputMessage + QStringLiteral("\n");
            passed = false;
        }
    }
    if (!passed)
        return false;
    // Starts the later checks with an empty text, so that nothing an earlier check has written is
    // shown along with their result.
    message.clear();
    if (!crimpFactor->check(message))
        return false;
    const int layers = numWeftLayers->value();
    const int wefts = numWeftThreads->value();
    const int types = numThreadTypes->value();
    // Returns the index of the type selector in column 1, or -1 if the cell holds no combo box.
    // The callers add 1 and test the range from 1 to types, so both a missing selector and an
    // empty selection fail there as type 0.
    const auto typeIndex = [](QTableWidget* table, int row) {
        const auto* selector = qobject_cast<QComboBox*>(table->cellWidget(row, 1));
        return selector ? selector->currentIndex() : -1;
    };
    double firstSum = 0.0;
    for (int t = 0; t < layers; ++t) {
        double sum = 0.0;
        for (int j = 0; j < wefts; ++j) {
            // Rows run through one layer after the other: with 4 weft threads, the second thread
            // (j = 1) of the second layer (t = 1) is row 1 + 1 * 4 = 5.
            const int r = j + t * wefts;
            const double pitch = cellNumber(weftPitchTable, r, 0);
            // Written as a negated comparison so that a value that is not a number fails too,
            // which pitch <= 0.0 would let through. The sign does not depend on the unit, so the
            // cell needs no conversion here.
            if (!(pitch > 0.0)) {
                message = QStringLiteral("The weft pitch must be larger than 0.0.");
                return false;
            }
            sum += pitch;
            const int k = typeIndex(weftPitchTable, r);
            // The test is made on the one-based number that the message shows. With 3 types the
            // indices 0 to 2 pass and 3 fails as type 4.
            if (k + 1 < 1 || k + 1 > types) {
                message = QStringLiteral("The weft thread types must be in the range from 1 to ") + QString::number(types);
                return false;
            }
            const double b = cellNumber(weftPitchTable, r, 2);
            if (!(b >= 0.0 && b <= 1.0)) {
                message = QStringLiteral("The weft thread broadening must be in the range from 0 to 1.");
                return false;
            }
        }
        // From the shown unit back to metres, since the tolerance comes from the voxel length in
        // metres and the message gives metres. In millimetres, with a factor of 1000, a sum of 2
        // becomes 0.002.
        sum /= unitFactor;
        // The first layer sets the reference and each later layer is compared with it, not with
        // its neighbour, so small differences cannot add up from layer to layer. The layers share
        // one cell length in Y. The limit is a thousandth of a voxel: for a voxel length of 1e-6 m
        // the sums may differ by 1e-9 m.
        if (t == 0) {
            firstSum = sum;
        } else if (std::abs(firstSum - sum) > 0.001 * voxelLength->getValue()) {
            logDebug("   layer difference: %le.\n", firstSum - sum);
            message = QStringLiteral("The sum of the pitch must be equal for all weft layers:\nfirst layer ") +
                      general6(firstSum) + QStringLiteral(" m, layer") + QString::number(t + 1) + QLatin1Char(' ') +
                      general6(sum) + QStringLiteral(" m.");
            return false;
        }
    }
    // Warp threads have one layer, so there is no sum to compare; pitch, type and broadening
    // follow the same rules as for the weft threads.
    for (int i = 0; i < numWarpThreads->value(); ++i) {
        if (!(cellNumber(warpPitchTable, i, 0) > 0.0)) {
            message = QStringLiteral("The warp pitch must be larger than 0.0");
            return false;
        }
        const int k = typeIndex(warpPitchTable, i);
        if (k + 1 < 1 || k + 1 > types) {
            message = QStringLiteral("The warp thread types must be in the range from 1 to ") + QString::number(types);
            return false;
        }
        const double b = cellNumber(warpPitchTable, i, 2);
        if (!(b >= 0.0 && b <= 1.0)) {
            message = QStringLiteral("The warp thread broadening must be in the range from 0 to 1");
            return false;
        }
    }
    // Only the editors of types in use are checked, so contents left in an unused one cannot block
    // the dialog. The separate typeMessage lets the number of the type be put in front.
    for (int n = 1; n <= types && n <= int(threadInputs.size()); ++n) {
        QString typeMessage;
        if (!threadInputs[std::size_t(n - 1)]->check(typeMessage)) {
            message = QStringLiteral("Thread Thype ") + QString::number(n) + QStringLiteral(": ") + typeMessage;
            return false;
        }
    }
    return true;
}

// Lists the distinct Y positions of all weft threads in ascending order in weftPositions. For
// position p, layersAt[p] and threadsAt[p] hold the layers and threads found there, entry by
// entry. Only weftPositions is cleared, so the caller must pass both lists empty or the indices no
// longer match.
void WeaveDLG2::computeWeftPositions(std::vector<std::vector<unsigned>>& layersAt,
                                     std::vector<std::vector<unsigned>>& threadsAt)
{
    weftPositions.clear();
    for (unsigned t = 0; t < layerCount(); ++t) {
        // Each layer starts at its own shift from column 0 of the shift table. With 2 threads of
        // pitch 1, shifts of 0 and 0.5 give the positions 0, 0.5, 1 and 1.5. With both shifts 0
        // there are only 0 and 1, each listing layers 0 and 1.
        double y = lengthCell(weftShiftTable, int(t), 0);
        for (unsigned j = 0; j < weftCount(); ++j) {
            std::size_t p = 0;
            // Stops at the first position not below y. That is either y itself or the place where
            // y has to be inserted to keep the order.
            while (p < weftPositions.size() && weftPositions[p] < y)
                ++p;
            if (p < weftPositions.size() && weftPositions[p] == y) {
                layersAt[p].push_back(t);
                threadsAt[p].push_back(j);
            } else {
                const auto at = std::ptrdiff_t(p);
                // All three lists get their new entry at the same index, which keeps them
                // parallel.
                weftPositions.insert(weftPositions.begin() + at, y);
                // The braces make a list with the single element t, not a list of t elements.
                layersAt.insert(layersAt.begin() + at, {t});
                threadsAt.insert(threadsAt.begin() + at, {j});
            }
            // The pitch of thread j is the distance to the next thread, so it is added after
            // thread j has been placed. The pitch of the last thread in a layer moves no thread.
            y += lengthCell(weftPitchTable, int(j + t * weftCount()), 0);
        }
    }
}

double WeaveDLG2::lengthCell(const QTableWidget* table, int row, int column) const
{
    return cellNumber(table, row, column) / unitFactor;
}

// Shows the unit cell along X twice: the exact length from the model, and the length of nx whole
// voxels with its difference from the exact one. The voxel number comes from the model and the
// voxel length from the input, so the two have to agree before the call.
void WeaveDLG2::refreshUnitCellX()
{
    const double h = voxelLength->getValue();
    const QString unit = unitBox->getCurrentUnitName();
    const double f = unitBox->getCurrentFactor();
    nx->setValue(int(weaveModel.voxelsX()));
    cellLengthX->setUnit(unit, f);
    cellLengthX->setValue(weaveModel.lengthX());
    sizeLabelX->setText(QLatin1Char('[') + general6(nx->value() * h * f) + QLatin1Char(' ') + unit + QLatin1Char(']'));
    // Negative when the voxels cover less than the real cell. For 250 voxels of 2e-6 m and a cell
    // of 0.0005005 m, the difference is -5e-7 m, shown as -0.5 with a factor of 1e6.
    double e = (nx->value() * h - weaveModel.lengthX()) * f;
    // Rounding in the subtraction leaves tiny remainders that would be shown as an error such as
    // 1e-13. The limit applies after the conversion, so it is counted in the shown unit.
    if (std::abs(e) <= 1e-6)
        e = 0.0;
    errorLabelX->setText(QStringLiteral("[error: ") + QString::number(e, 'g', 2) + unit + QLatin1Char(']'));
}

// The same as refreshUnitCellX for the Y direction, along which the weft threads follow each
// other. A change to the rounding or the text belongs in both.
void WeaveDLG2::refreshUnitCellY()
{
    const double h = voxelLength->getValue();
    const QString unit = unitBox->getCurrentUnitName();
    const double f = unitBox->getCurrentFactor();
    ny->setValue(int(weaveModel.voxelsY()));
    cellLengthY->setUnit(unit, f);
    cellLengthY->setValue(weaveModel.lengthY());
    sizeLabelY->setText(QLatin1Char('[') + general6(ny->value() * h * f) + QLatin1Char(' ') + unit + QLatin1Char(']'));
    double e = (ny->value() * h - weaveModel.lengthY()) * f;
    if (std::abs(e) <= 1e-6)
        e = 0.0;
    errorLabelY->setText(QStringLiteral("[error: ") + QString::number(e, 'g', 2) + unit + QLatin1Char(']'));
}

// Warp threads run in Y and are spaced along X, so their mean pitch comes from lengthX, and that
// of the weft threads from lengthY. weftCount() is the number in one layer; weftRows() would count
// the threads of all layers over the same length.
void WeaveDLG2::showMeshesPerInch()
{
    warpMeshes->setValue(meshesPerInch(weaveModel.lengthX(), warpCount()));
    weftMeshes->setValue(meshesPerInch(weaveModel.lengthY(), weftCount()));
}

void WeaveDLG2::updateWarpPitchHeaders()
{
    warpPitchTable->setHorizontalHeaderLabels({QStringLiteral("Pitch [") + unitBox->getCurrentUnitName() +
                                                   QLatin1Char(']'),
                                               QStringLiteral("Type"), QStringLiteral("Broadening")});
}

void WeaveDLG2::updateWeftPitchHeaders()
{
    weftPitchTable->setHorizontalHeaderLabels({QStringLiteral("Pitch [") + unitBox->getCurrentUnitName() +
                                                   QLatin1Char(']'),
                                               QStringLiteral("Type"), QStringLiteral("Broadening"),
                                               QStringLiteral("Active")});
    // Labels follow the row order r = j + t * weftCount(). With several layers a row reads
    // "thread, layer", so "2, 1" is the second thread of the first layer; with one layer the layer
    // number is left out.
    QStringList rows;
    for (unsigned t = 0; t < layerCount(); ++t)
        for (unsigned j = 0; j < weftCount(); ++j)
            rows << (layerCount() > 1 ? QString::number(j + 1) + QStringLiteral(", ") + QString::number(t + 1)
                                      : QString::number(j + 1));
    weftPitchTable->setVerticalHeaderLabels(rows);
}

// The warp table has a row for each warp thread and a column for each weft thread of a layer, not
// for each weft row. The unit is part of the headings, so they have to be renewed when it changes.
void WeaveDLG2::updateWarpLatDefHeaders()
{
    const QString unit = unitBox->getCurrentUnitName();
    QStringList columns;
    for (unsigned j = 0; j < weftCount(); ++j)
        columns << QStringLiteral("Deformation ") + QString::number(j + 1) + QStringLiteral(" [") + unit +
                       QLatin1Char(']');
    warpLatDefTable->setHorizontalHeaderLabels(columns);
    for (int c = 0; c < warpLatDefTable->columnCount(); ++c)
        warpLatDefTable->setColumnWidth(c, 130);
    QStringList rows;
    for (unsigned i = 0; i < warpCount(); ++i)
        rows << QStringLiteral("wa ") + QString::number(i + 1);
    warpLatDefTable->setVerticalHeaderLabels(rows);
}

// Here the roles are exchanged: a column for each warp thread, and a row for each weft thread of
// each layer, numbered as in the pitch table.
void WeaveDLG2::updateWeftLatDefHeaders()
{
    const QString unit = unitBox->getCurrentUnitName();
    QStringList columns;
    for (unsigned k = 0; k < warpCount(); ++k)
        columns << QStringLiteral("Deformation ") + QString::number(k + 1) + QStringLiteral(" [") + unit +
                       QLatin1Char(']');
    weftLatDefTable->setHorizontalHeaderLabels(columns);
    for (int c = 0; c < weftLatDefTable->columnCount(); ++c)
        weftLatDefTable->setColumnWidth(c, 130);
    QStringList rows;
    for (unsigned t = 0; t < layerCount(); ++t)
        for (unsigned j = 0; j < weftCount(); ++j)
            rows << QStringLiteral("we ") + QString::number(j + 1) +
                        (layerCount() > 1 ? QStringLiteral(", ") + QString::number(t + 1) : QString());
    weftLatDefTable->setVerticalHeaderLabels(rows);
}

// Sizes both deformation tables to the weave and fills them from the model in the shown unit.
// Without the blocks each setCell would run latDefChanged, which reads the tables back into the
// model before the remaining cells have been written.
void WeaveDLG2::fillLateralDeformationTables()
{
    SignalBlock warpBlock(warpLatDefTable);
    SignalBlock weftBlock(weftLatDefTable);
    // Sizes come before the headings, because a QTableWidget ignores labels beyond its present
    // rows and columns.
    warpLatDefTable->setRowCount(int(warpCount()));
    warpLatDefTable->setColumnCount(int(weftCount()));
    weftLatDefTable->setRowCount(int(weftRows()));
    weftLatDefTable->setColumnCount(int(warpCount()));
    updateWarpLatDefHeaders();
    updateWeftLatDefHeaders();
    const auto& warpLat = weaveModel.warpLateralDeformation;
    const auto& weftLat = weaveModel.weftLateralDeformation;
    for (unsigned i = 0; i < warpCount(); ++i)
        for (unsigned j = 0; j < weftCount(); ++j) {
            // The model stores the values in one flat list, warp thread by warp thread. With 4
            // weft threads, row 2 and column 1 are entry 1 + 2 * 4 = 9. Entries beyond the end of
            // the list are shown as 0, so a shorter or empty list is allowed.
            const std::size_t e = j + std::size_t(i) * weftCount();
            setCell(warpLatDefTable, int(i), int(j), general6((e < warpLat.size() ? warpLat[e] : 0.0) * unitFactor));
        }
    for (unsigned r = 0; r < weftRows(); ++r)
        for (unsigned k = 0; k < warpCount(); ++k) {
            // The weft list is flat by weft row, with warpCount() entries in each: with 5 warp
            // threads, row 2 and column 3 are entry 3 + 5 * 2 = 13.
            const std::size_t e = k + std::size_t(warpCount()) * r;
            setCell(weftLatDefTable, int(r), int(k), general6((e < weftLat.size() ? weftLat[e] : 0.0) * unitFactor));
        }
}

// Runs for each edit of the text, so a half-typed number reaches the model as well. The model is
// set first, because the rebuild works from it.
void WeaveDLG2::crimpChanged()
{
    weaveModel.crimpFactor = crimpFactor->getValue();
    checkAndRebuild();
}

void WeaveDLG2::overlapChanged()
{
    weaveModel.wireOverlap = wireOverlap->getValue();
    checkAndRebuild();
}

// Serves both deformation tables, whichever of them was edited, so it reads both before the
// rebuild.
void WeaveDLG2::latDefChanged()
{
    readLateralDeformationTables();
    checkAndRebuild();
}

// Takes over the active weft threads from the side view: first into the model, then into the boxes
// of the pitch table, then the point edits are reset, and the rebuild comes last so that it sees
// all of it.
void WeaveDLG2::activeChanged()
{
    weaveModel.weftThreadActive = sideView->weftActive;
    {
        // The boxes' own signals stay live: each changed box reads the table.
        SignalBlock block(weftPitchTable);
        // The second limit covers a flag list shorter than the table; a row without a box in
        // column 3 is passed over.
        for (unsigned r = 0; r < weftRows() && r < weaveModel.weftThreadActive.size(); ++r)
            if (auto* box = qobject_cast<QCheckBox*>(weftPitchTable->cellWidget(int(r), 3)))
                box->setChecked(weaveModel.weftThreadActive[r]);
    }
    resetPointEdits();
    checkAndRebuild();
}

// Serves the warp and the weft widget and fetches the edits of both, so it need not know which one
// sent the signal. The edits have to be applied to the threads before the rebuild uses them.
void WeaveDLG2::postProcessingChanged()
{
    logDebug("Post-processing is changed.\n");
    warpPointEdits = warpPostProcessing->edits();
    weftPointEdits = weftPostProcessing->edits();
    applyThreadEdits();
    checkAndRebuild();
}

// Gives out the material IDs anew and shows them in the labels. The order of the list is the key
// to the result: matrix first, then the types in use, the overlap last. With 2 types the list has
// 4 entries, ids[1] and ids[2] belong to the types and ids[3] to the overlap.
void WeaveDLG2::materialChanged()
{
    const auto types = std::size_t(std::clamp(numThreadTypes->value(), 0, int(threadInputs.size())));
    std::vector<ConstituentMaterial> list;
    list.push_back(matrixMaterial->getMaterial());
    for (std::size_t n = 0; n < types; ++n)
        list.push_back(threadInputs[n]->materialRow()->getMaterial());
    list.push_back(overlapMaterial->getMaterial());
    ConstituentMaterials materials;
    // The mode decides how IDs are shared between entries, so it is set before they are assigned.
    materials.setMaterialIDMode(materialIDMode->getCurrentKey());
    materials.assignMaterialIDs(list);
    const std::vector<std::int32_t> ids = materials.getMaterialIDs();
    if (ids.size() < list.size())
        return;
    // ids[n] belongs to threadInputs[n - 1], because entry 0 is the matrix material. The size test
    // above makes these accesses and ids.back() valid.
    for (std::size_t n = 1; n <= types; ++n)
        threadInputs[n - 1]->setMaterialLabel(QStringLiteral("Material (ID ") + twoDigitNumber(ids[n]) +
                                                  QLatin1Char(')'),
                                              ids[n]);
    const int overlapId = ids.back();
    overlapMaterial->setLabelText(QStringLiteral("Overlap Material (ID ") + twoDigitNumber(overlapId) +
                                  QLatin1Char(')'));
    overlapMaterial->setMaterialID(true, overlapId);
}

// Copies the first row of the warp table into all rows and then reports one change for the whole
// table. The texts are copied, not the numbers, so no digits are lost in a conversion. An empty
// table is left alone.
void WeaveDLG2::applyWarpPitch()
{
    if (warpPitchTable->rowCount() == 0)
        return;
    const QString pitch = itemAt(warpPitchTable, 0, 0)->text();
    const QString broadening = itemAt(warpPitchTable, 0, 2)->text();
    const auto* first = qobject_cast<QComboBox*>(warpPitchTable->cellWidget(0, 1));
    const int type = first ? first->currentIndex() : 0;
    {
        // Holds back cellChanged, which would otherwise run warpPitchTableChanged for each copied
        // cell while the remaining rows still have the earlier values. The direct call below then
        // handles all rows at once.
        SignalBlock block(warpPitchTable);
        for (unsigned i = 0; i < warpCount(); ++i) {
            setCell(warpPitchTable, int(i), 0, pitch);
            setCell(warpPitchTable, int(i), 2, broadening);
            if (auto* selector = qobject_cast<QComboBox*>(warpPitchTable->cellWidget(int(i), 1))) {
                // The block on the table does not cover the widgets inside its cells, so each
                // selector needs its own.
                SignalBlock selectorBlock(selector);
                selector->setCurrentIndex(type);
            }
        }
        warpPitchTableChanged();
    }
}

// Works like applyWarpPitch over the weft rows of all layers and also copies the active state. If
// the first row has no selector it takes type 0, and if it has no box the threads count as active.
void WeaveDLG2::applyWeftPitch()
{
    if (weftPitchTable->rowCount() == 0)
        return;
    const QString pitch = itemAt(weftPitchTable, 0, 0)->text();
    const QString broadening = itemAt(weftPitchTable, 0, 2)->text();
    const auto* first = qobject_cast<QComboBox*>(weftPitchTable->cellWidget(0, 1));
    const int type = first ? first->currentIndex() : 0;
    const auto* firstBox = qobject_cast<QCheckBox*>(weftPitchTable->cellWidget(0, 3));
    const bool active = !firstBox || firstBox->isChecked();
    {
        SignalBlock block(weftPitchTable);
        for (unsigned r = 0; r < weftRows(); ++r) {
            setCell(weftPitchTable, int(r), 0, pitch);
            setCell(weftPitchTable, int(r), 2, broadening);
            if (auto* selector = qobject_cast<QComboBox*>(weftPitchTable->cellWidget(int(r), 1))) {
                SignalBlock selectorBlock(selector);
                selector->setCurrentIndex(type);
            }
            if (auto* box = qobject_cast<QCheckBox*>(weftPitchTable->cellWidget(int(r), 3))) {
                // The box has its own signal, as the selector does; blocked here, it cannot start
                // a read of the table before all rows are filled.
                SignalBlock boxBlock(box);
                box->setChecked(active);
            }
        }
    }
    // One call for the whole table, made once every row holds the same pitch, type, broadening and
    // active state.
    weftPitchTableChanged();
}

}  // namespace tessaro::Textavo
