/*
 * Builds the settings dialog for the two foam operations, moves its values between widgets and a
 * settings map, and checks them before use. buildWidgets creates the groups, pages and signal
 * connections; the slots then keep derived sizes and row visibility in step with what the user
 * edits. readFromMap fills the widgets and calls those slots itself, so the dialog is consistent
 * before the first edit. Widgets of both operations exist in either mode, because the slots and
 * the unit handling touch them without asking which mode is active. extraCheck stops at the first
 * failed rule and leaves its text in message.
 */
#include "gui/generatorwidgets/panels/SpumavoDlg.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "core/text/TextFormat.h"
#include "generators/distributions/CoupledDistribution.h"
#include "generators/distributions/ValueDistribution.h"
#include "generators/distributions/widgets/CoupledDistributionInput.h"
#include "generators/distributions/widgets/ValueDistributionInput.h"
#include "gui/generatorwidgets/DomainWidget.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/inputs/TextInput.h"
#include "gui/inputs/UintInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "structure/objects/Domain.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace tessaro {

namespace {

// All five value kinds of the distribution editors.
constexpr int kAllValueKinds = 31;

const char* const kStrutTip = "Struts are the edges connecting the nodes of the foam.\n"
                              "Hollow struts have walls in the shape of a circle.";
const char* const kThinningTip = "0.0: the strut diameter does not change,\n"
                                 "0.5: the strut diameter decreases from the nodes to the middle of the strut by 50 %.";
const char* const kClosedTip = "Closed cell foams have polygonal faces between the struts.\n"
                               "Open cell foams have polygonal windows between the struts.";

// Turns a length into a whole number of voxels by rounding to nearest, halves away from zero. A
// length of 1e-4 m at a voxel length of 3e-6 m gives 33.3 and so 33 voxels.
int foamVoxelCount(double length, double h)
{
    // The negated comparison catches NaN as well as zero and negative values, so the division
    // below has a positive divisor.
    if (!(h > 0.0))
        return 0;
    const double n = length / h;
    // The cast cuts towards zero, so the half has to carry the sign of n: 33.6 becomes 34.1 and
    // then 34, while -2.6 becomes -3.1 and then -3.
    return static_cast<int>(n >= 0.0 ? n + 0.5 : n - 0.5);
}

// The smallest minimum and largest maximum over the given distributions.
void diameterRange(const std::vector<ValueDistribution>& rows, double& smallest, double& largest)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The first row replaces the caller's starting value instead of competing with it;
        // otherwise a start of 0.0 would remain the minimum of positive diameters. An empty list
        // leaves both outputs untouched.
        smallest = i == 0 ? rows[i].minValue() : std::min(smallest, rows[i].minValue());
        largest = i == 0 ? rows[i].maxValue() : std::max(largest, rows[i].maxValue());
    }
}

} // namespace

// The mode is fixed for the dialog's life: it picks the command name here and the pages, map
// groups and checks later. buildWidgets reads randomFoam, so it has to be initialised before the
// widgets are built.
SpumavoDlg::SpumavoDlg(bool random)
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false),
      randomFoam(random),
      m_commandName(random ? QStringLiteral("RuziriDevo:RandomFoam") : QStringLiteral("RuziriDevo:KelvinStructure"))
{
    setWindowTitle(QStringLiteral("Foam Options"));
    createButtons();
    loadCurrentSettings();
}

// Creates the inputs, lays out the tabs and makes the connections last, so that no slot can run on
// a pointer that is still null.
QLayout* SpumavoDlg::buildWidgets()
{
    foamGroup = new InputGroup(this);
    unitCellGroup = new InputGroup(this);
    basisGroup = new InputGroup(this);

    auto* grid = new QGridLayout;
    resultFile = new TextInput(foamGroup, QStringLiteral("Result File Name (*.tsr)"), QStringLiteral("ResultFileName"),
                               QString());
    resultFile->addToLayout(grid, 0, 0);
    unitBox = new LengthUnitBox(false, false);
    grid->addWidget(unitBox, 0, 3, Qt::AlignRight);

    tabs = new QTabWidget;
    // Both first pages exist; only the chosen operation's is shown.
    QWidget* unitCellPage = buildUnitCellPage();
    // Needed for the Kelvin structure too: unitsChanged and readFromMap use domain, poreGeometry
    // and poreShape in both modes.
    QWidget* basisPage = buildBasisPage();
    if (randomFoam) {
        tabs->addTab(basisPage, QStringLiteral("Basis Geometry"));
        // The page that gets no tab takes the dialog as parent, which ties its lifetime to the
        // dialog. It must also be hidden, because a child in no layout would otherwise appear at
        // the top left when the dialog opens.
        unitCellPage->setParent(this);
        unitCellPage->hide();
    } else {
        tabs->addTab(unitCellPage, QStringLiteral("Unit Cell"));
        basisPage->setParent(this);
        basisPage->hide();
    }
    tabs->addTab(buildFoamPage(), QStringLiteral("Foam Options"));
    grid->addWidget(tabs, 1, 0, 1, 4);

    std::vector<DoubleInput*> lengths(gridLengths.begin(), gridLengths.end());
    lengths.insert(lengths.end(), {inlet, outlet});
    lengths.insert(lengths.end(), sizeShown.begin(), sizeShown.end());
    lengths.push_back(voxelLength);
    // The distribution inputs lay out only their parts; the dialog owns the
    // inputs themselves, never shown.
    for (QWidget* input : std::initializer_list<QWidget*>{strutDiameter, diameters[0], diameters[1], diameters[2],
                                                          strutWallThickness, faceThickness, coupledDiameters}) {
        input->setParent(this);
        input->QWidget::hide();
    }
    connect(unitBox, &QComboBox::currentIndexChanged, this, &SpumavoDlg::unitsChanged);
    for (DoubleInput* input : lengths)
        connect(unitBox, &LengthUnitBox::unitChanged, input, &DoubleInput::setUnit);
    for (ValueDistributionInput* input : {strutDiameter, diameters[0], diameters[1], diameters[2], strutWallThickness,
                                          faceThickness})
        connect(unitBox, &LengthUnitBox::unitChanged, input, &ValueDistributionInput::setUnit);
    connect(unitBox, &LengthUnitBox::unitChanged, coupledDiameters, &CoupledDistributionInput::setUnit);
    // The derived sizes and voxel counts are left out: domainChanged writes them, so wiring them
    // back could make the slot trigger itself.
    for (DoubleInput* input : {gridLengths[0], gridLengths[1], gridLengths[2], inlet, outlet, voxelLength})
        connect(input, &DoubleInput::valueChanged, this, &SpumavoDlg::domainChanged);
    for (UintInput* input : cells)
        connect(input, &QSpinBox::valueChanged, this, &SpumavoDlg::domainChanged);
    connect(closedCells, &QCheckBox::toggled, this, &SpumavoDlg::closeFoamChanged);
    connect(poreGeometry, &QComboBox::currentIndexChanged, this, &SpumavoDlg::tadSourceChanged);
    // Shape and coupling share one slot without parameters; Qt drops the signal's argument, and
    // the slot reads both widgets afresh.
    connect(poreShape, &QComboBox::currentIndexChanged, this, &SpumavoDlg::setObDiameters);
    connect(coupleDiameters, &QCheckBox::stateChanged, this, &SpumavoDlg::setObDiameters);
    connect(strutShape, &QComboBox::currentIndexChanged, this, &SpumavoDlg::edgeShapeChanged);
    return grid;
}

QWidget* SpumavoDlg::buildUnitCellPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    const char* axes[] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        gridLengths[std::size_t(i)] =
            new DoubleInput(unitCellGroup, QStringLiteral("Grid Length %1").arg(QLatin1String(axes[i])),
                            QStringLiteral("GridLength%1").arg(QLatin1String(axes[i])), QStringLiteral("m"), QString(),
                            QString());
        gridLengths[std::size_t(i)]->addToLayout(grid, i, 0);
    }
    auto* box = new QGroupBox(QStringLiteral("Domain"));
    auto* boxGrid = new QGridLayout(box);
    boxGrid->setColumnMinimumWidth(4, 40);
    const char* sizes[] = {"Width (X)", "Length (Y)", "Height (Z)"};
    const char* counts[] = {"NX", "NY", "NZ"};
    for (int i = 0; i < 3; ++i) {
        const std::size_t a = std::size_t(i);
        // Created without a group, so the value is neither stored with unitCellGroup nor covered
        // by its check; domainChanged recomputes it from the inputs.
        sizeShown[a] = new DoubleInput(QLatin1String(sizes[i]), QString(), QStringLiteral("m"), QString(), QString());
        sizeShown[a]->addToLayout(boxGrid, i, 0);
        sizeShown[a]->setEnabled(false);
        countLabels[a] = new QLabel(QLatin1String(counts[i]));
        countSpins[a] = new QSpinBox;
        countSpins[a]->setRange(1, 10000);
        countTexts[a] = new QLabel;
        boxGrid->addWidget(countLabels[a], 3 + i, 0);
        boxGrid->addWidget(countSpins[a], 3 + i, 1);
        boxGrid->addWidget(countTexts[a], 3 + i, 2);
        for (QWidget* w : {static_cast<QWidget*>(countLabels[a]), static_cast<QWidget*>(countSpins[a]),
                           static_cast<QWidget*>(countTexts[a])})
            w->setEnabled(false);
    }
    voxelLength = new DoubleInput(unitCellGroup, QStringLiteral("Voxel Length"), QStringLiteral("VoxelLength"),
                                  QStringLiteral("m"), QString(), QString());
    voxelLength->addToLayout(boxGrid, 6, 0);
    for (int i = 0; i < 3; ++i) {
        cells[std::size_t(i)] =
            new UintInput(unitCellGroup, QStringLiteral("Number Cells %1").arg(QLatin1String(axes[i])),
                          QStringLiteral("NumberSymCells%1").arg(QLatin1String(axes[i])), QString(), QString(),
                          QStringLiteral("min1;max100"));
        cells[std::size_t(i)]->addToLayout(boxGrid, i, 6);
    }
    inlet = new DoubleInput(unitCellGroup, QStringLiteral("Inlet"), QStringLiteral("Inlet"), QStringLiteral("m"),
                            QString(), QString());
    inlet->addToLayout(boxGrid, 3, 6);
    outlet = new DoubleInput(unitCellGroup, QStringLiteral("Outlet"), QStringLiteral("Outlet"), QStringLiteral("m"),
                             QString(), QString());
    outlet->addToLayout(boxGrid, 4, 6);
    grid->addWidget(box, 3, 0, 1, 3);
    grid->setRowStretch(4, 1);
    return page;
}

QWidget* SpumavoDlg::buildBasisPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    // The two lists pair up by position: visible text first, stored keyword second. The slots and
    // extraCheck test the index, with 0 meaning the geometry in memory, so a reordering has to be
    // followed there. The same holds for the pore shape below, where 0 is the sphere and 1 the
    // ellipsoid.
    poreGeometry = new ComboInput(basisGroup, QStringLiteral("Basis Pore-Geometry"), QStringLiteral("PoreGeometry"),
                                  QStringLiteral("Use Current Analytic Geometry (TAD);Create Pore-Geometry"),
                                  QStringLiteral("TADFromMemory;CreateGeometry"), QString());
    poreGeometry->addToLayout(grid, 0, 0);
    domainBox = new QGroupBox(QStringLiteral("Domain"));
    auto* boxLayout = new QGridLayout(domainBox);
    domain = new DomainWidget(true, true);
    domain->setInputModes(true, false, false, false, false, false);
    domain->setPeriodic(true, true, true);
    boxLayout->addWidget(domain, 0, 0);
    grid->addWidget(domainBox, 1, 0, 1, 3);
    poreShape = new ComboInput(basisGroup, QStringLiteral("Basis Pore-Shape"), QStringLiteral("ObjectType"),
                               QStringLiteral("Sphere;Ellipsoid"), QStringLiteral("Sphere;Ellipsoid"), QString());
    poreShape->addToLayout(grid, 2, 0);

    // One container around all diameter rows lets tadSourceChanged hide them together, while
    // setObDiameters keeps switching the single rows inside it.
    diameterContainer = new QWidget;
    auto* inner = new QGridLayout(diameterContainer);
    inner->setContentsMargins(0, 0, 0, 0);
    coupleDiameters = new BoolInput(
        basisGroup, QStringLiteral("Couple Diameters"), QStringLiteral("DiameterCoupling"),
        QStringLiteral("Select Couple Diameters to enter a coupled probability distribution of ellipsoid diameters.\n"
                       "Otherwise, the three diameters are independent of each other."));
    coupleDiameters->addToLayout(inner, 0, 0);
    coupledDiameters = new CoupledDistributionInput(
        basisGroup, {QStringLiteral("Diameter 1"), QStringLiteral("Diameter 2"), QStringLiteral("Diameter 3")},
        QStringLiteral("CoupledObjectDiameter"), 1.0, QStringLiteral("m"), {true, true, true});
    coupledDiameters->addToLayout(inner, 1, 0);
    for (int i = 0; i < 3; ++i) {
        diameters[std::size_t(i)] =
            new ValueDistributionInput(basisGroup, QStringLiteral("Diameter %1").arg(i + 1),
                                       QStringLiteral("ObjectDiameter%1").arg(i + 1), 1.0, QStringLiteral("m"),
                                       kAllValueKinds);
        diameters[std::size_t(i)]->addToLayout(inner, 2 + i, 0);
    }
    grid->addWidget(diameterContainer, 3, 0, 1, 3);
    grid->setRowStretch(4, 1);
    return page;
}

// Lays out the options both operations share. They all belong to foamGroup, which is therefore
// read, written and checked in either mode.
QWidget* SpumavoDlg::buildFoamPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    poreMaterial = new MaterialChooserInput(foamGroup, QStringLiteral("Pore Fluid (ID 00)"),
                                            QStringLiteral("PoreMaterial"), false, true, false, false, QString());
    poreMaterial->setMaterialID(true, 0);
    strutShape = new ComboInput(foamGroup, QStringLiteral("Strut Shape"), QStringLiteral("StrutShape"),
                                QStringLiteral("Circular;Hollow"), QStringLiteral("Circular;Hollow"),
                                QLatin1String(kStrutTip));
    strutMaterial = new MaterialChooserInput(foamGroup, QStringLiteral("Strut Material (ID 01)"),
                                             QStringLiteral("StrutMaterial"), false, false, true, false,
                                             QLatin1String(kStrutTip));
    strutMaterial->setMaterialID(true, 1);
    strutDiameter = new ValueDistributionInput(foamGroup, QStringLiteral("Strut Diameter"),
                                               QStringLiteral("StrutDiameter"), 1.0, QStringLiteral("m"),
                                               kAllValueKinds);
    strutWallThickness = new ValueDistributionInput(foamGroup, QStringLiteral("Strut Wall Thickness"),
                                                    QStringLiteral("StrutWallThickness"), 1.0, QStringLiteral("m"),
                                                    kAllValueKinds);
    thinning = new DoubleInput(foamGroup, QStringLiteral("Thinning Factor"), QStringLiteral("StrutThinning"),
                               QStringLiteral("1"), QLatin1String(kThinningTip), QStringLiteral("min0;max1"));
    closedCells = new BoolInput(foamGroup, QStringLiteral("Closed-Cell Foam"), QStringLiteral("ClosedCellFoam"),
                                QLatin1String(kClosedTip));
    faceMaterial = new MaterialChooserInput(foamGroup, QStringLiteral("Face Material (ID 02)"),
                                            QStringLiteral("FaceMaterial"), false, false, true, false, QString());
    faceMaterial->setMaterialID(true, 2);
    closedProbability = new DoubleInput(foamGroup, QStringLiteral("Probability of Closed Pore"),
                                        QStringLiteral("ClosedProbability"), QString(), QString(),
                                        QStringLiteral("min0;max1"));
    faceThickness = new ValueDistributionInput(foamGroup, QStringLiteral("Face Thickness"),
                                               QStringLiteral("FaceThickness"), 1.0, QStringLiteral("m"),
                                               kAllValueKinds);
    randomSeed = new UintInput(foamGroup, QStringLiteral("Random Seed"), QStringLiteral("RandomSeed"), QString(),
                               QString(), QStringLiteral("min1;max10000"));
    DialogInput* rows[] = {poreMaterial, strutShape,        strutMaterial, strutDiameter, strutWallThickness, thinning,
                           closedCells,  faceMaterial,      closedProbability, faceThickness, randomSeed};
    int row = 0;
    for (DialogInput* input : rows) {
        input->addToLayout(grid, row, 0);
        // An input may take more than one grid row, so the next one starts after the rows it
        // reports; a fixed step of 1 could lay inputs over each other.
        row += input->rowCount();
    }
    grid->setRowStretch(row, 1);
    return page;
}

bool SpumavoDlg::writeToMap(SettingsMap& map)
{
    // The unit is saved as its position in the box, so the order of the units there is part of the
    // stored format.
    map.put(QStringLiteral("Unit"), unitBox->currentIndex());
    foamGroup->write(map);
    map.put(QStringLiteral("MaterialMode"), QStringLiteral("Material"));
    if (randomFoam) {
        domain->writeToMap(map);
        basisGroup->write(map);
    } else {
        unitCellGroup->write(map);
    }
    return true;
}

// Restores what writeToMap stored, then calls the slots directly. Qt's change signals fire only
// when a value really changes, so a stored value equal to the current one would leave enabled
// states and visibility unset.
bool SpumavoDlg::readFromMap(SettingsMap& map)
{
    unitBox->setCurrentIndex(map.getInt(QStringLiteral("Unit")));
    foamGroup->read(map);
    if (randomFoam) {
        domain->readFromMap(map);
        basisGroup->read(map);
    } else {
        unitCellGroup->read(map);
    }
    unitsChanged();
    // Repeats the setting made in buildBasisPage, so the domain ends up periodic in all three
    // directions after the map has been read.
    domain->setPeriodic(true, true, true);
    tadSourceChanged(poreGeometry->currentIndex());
    edgeShapeChanged(strutShape->currentIndex());
    closeFoamChanged(closedCells->isChecked());
    setObDiameters();
    return true;
}

void SpumavoDlg::unitsChanged()
{
    domain->setUnit(unitBox->getCurrentUnitName(), unitBox->getCurrentFactor());
    // The count texts carry the unit too.
    domainChanged();
}

// Derives the domain from cells, grid lengths and layers. With grid lengths of 1e-4 m, 3 by 3 by 2
// cells, inlet and outlet of 1e-5 m each and a voxel length of 2e-6 m, the sides are 3e-4, 3e-4
// and 2.2e-4 m, which gives 150, 150 and 110 voxels.
void SpumavoDlg::domainChanged()
{
    const double v = voxelLength->getValue();
    const double width = cells[0]->value() * gridLengths[0]->getValue();
    const double length = cells[1]->value() * gridLengths[1]->getValue();
    const double height = inlet->getValue() + cells[2]->value() * gridLengths[2]->getValue() + outlet->getValue();
    const double sides[] = {width, length, height};
    const double f = unitBox->getCurrentFactor();
    for (std::size_t i = 0; i < 3; ++i) {
        sizeShown[i]->setValue(sides[i]);
        const int n = foamVoxelCount(sides[i], v);
        countSpins[i]->setValue(n);
        // Shows the length that whole voxels cover, which can differ from the side above: 1e-4 m
        // at 3e-6 m per voxel gives 33 voxels and 9.9e-5 m. The product is in metres until f
        // converts it to the displayed unit.
        countTexts[i]->setText(QString::number(double(n) * v * f, 'g', 6) + unitBox->getCurrentUnitName());
    }
}

// Greys out the inputs that describe closed cells when the foam is open. Their values are kept, so
// ticking the box again brings them back unchanged.
void SpumavoDlg::closeFoamChanged(bool closed)
{
    closedProbability->setEnabled(closed);
    faceThickness->setEnabled(closed);
    faceMaterial->setInputEnabled(closed);
}

// With index 0 the pores come from the geometry in memory, so domain, shape and diameters have
// nothing to set and disappear. extraCheck skips them under the same condition.
void SpumavoDlg::tadSourceChanged(int index)
{
    const bool created = index != 0;
    domainBox->setVisible(created);
    if (created)
        poreShape->show();
    else
        poreShape->hide();
    diameterContainer->setVisible(created);
}

void SpumavoDlg::edgeShapeChanged(int index)
{
    if (index == 0)
        strutWallThickness->hide();
    else
        strutWallThickness->show();
}

// Leaves one of three layouts visible: a single diameter for spheres, the coupled distribution for
// ellipsoids with coupling, or three separate diameters without it. Hiding all rows first means a
// branch needs to show just its own.
void SpumavoDlg::setObDiameters()
{
    for (ValueDistributionInput* row : diameters)
        row->hide();
    coupledDiameters->hide();
    coupleDiameters->setVisible(false);
    if (poreShape->currentIndex() == 1) {
        coupleDiameters->setVisible(true);
        if (coupleDiameters->isChecked()) {
            coupledDiameters->show();
        } else {
            // The first row serves spheres and ellipsoids alike, so both branches set its label;
            // otherwise it would keep the text of the previous shape.
            diameters[0]->setLabel(QStringLiteral("Diameter 1"));
            for (ValueDistributionInput* row : diameters)
                row->show();
        }
    } else {
        diameters[0]->setLabel(QStringLiteral("Diameter"));
        diameters[0]->show();
    }
}

bool SpumavoDlg::checkInputs()
{
    return extraCheck();
}

// Checks the rules of the active mode, then those of the foam options. The first failure returns
// at once with its text in message, so several problems surface one at a time. A random foam based
// on the geometry in memory skips the first part, including basisGroup's own check.
bool SpumavoDlg::extraCheck()
{
    if (!randomFoam) {
        for (DoubleInput* input : gridLengths) {
            if (input->getValue() <= 0.0) {
                message = QStringLiteral("The grid lengths must be larger than 0.");
                return false;
            }
        }
        if (!unitCellGroup->check(message))
            return false;
    } else if (poreGeometry->currentIndex() != 0) {
        double smallest = 0.0;
        double largest = 0.0;
        // Follows the same cases as setObDiameters, so that values in hidden rows do not influence
        // the limits.
        if (poreShape->currentIndex() == 0) {
            diameterRange({diameters[0]->getDistribution()}, smallest, largest);
        } else if (coupleDiameters->isChecked()) {
            const CoupledDistribution coupled = coupledDiameters->getDistribution();
            std::vector<double> minima;
            std::vector<double> maxima;
            coupled.minValues(minima);
            coupled.maxValues(maxima);
            // Both lists are indexed by the length of minima, so maxima must not be shorter.
            for (std::size_t i = 0; i < minima.size(); ++i) {
                smallest = i == 0 ? minima[i] : std::min(smallest, minima[i]);
                largest = i == 0 ? maxima[i] : std::max(largest, maxima[i]);
            }
        } else {
            diameterRange({diameters[0]->getDistribution(), diameters[1]->getDistribution(),
                           diameters[2]->getDistribution()},
                          smallest, largest);
        }
        const Domain d = domain->getDomain();
        const double v = d.voxelLength();
        const double minimalLength = v * double(std::min({d.getNX(), d.getNY(), d.getNZ()}));
        // The smallest pore must span at least 25 voxels: a diameter of 5e-5 m allows a voxel
        // length up to 2e-6 m. A smallest diameter of 0 gives a limit of 0, which every positive
        // voxel length exceeds, so it is rejected here too.
        const double limit = smallest / 25.0;
        // The relative margin of 1e-9 lets a voxel length equal to the limit pass despite rounding
        // in the division.
        if (v > limit * 1.000000001) {
            message = QStringLiteral("For this pore-geometry\nthe voxel-length is not allowed to be larger than ")
                      + lengthToText(limit) + QStringLiteral("\n(minimal pore-object diameter / 25).\nThe voxel-length is ")
                      + lengthToText(v) + QStringLiteral(".");
            return false;
        }
        // The shortest side has to hold four of the largest pores: a diameter of 5e-5 m asks for
        // 2e-4 m, so 100 voxels of 1e-6 m fail.
        if (minimalLength < 4.0 * largest) {
            message = QStringLiteral("For this pore-geometry\nall domain lengths must be at least ")
                      + lengthToText(4.0 * largest)
                      + QStringLiteral("\n(four times the largest pore-object diameter).\nThe current minimal domain "
                                       "length is ")
                      + lengthToText(minimalLength) + QStringLiteral(".");
            return false;
        }
        if (!basisGroup->check(message))
            return false;
    }
    // From here on the rules apply to both operations. Zero passes; a distribution whose minimum
    // lies below zero does not.
    if (strutDiameter->getDistribution().minValue() < 0.0) {
        message = QStringLiteral("The minimal value of the strut diameter distribution is not allowed to be negative.");
        return false;
    }
    if (faceThickness->getDistribution().minValue() < 0.0) {
        message = QStringLiteral("The minimal value of the cell-wall thickness is not allowed to be negative.");
        return false;
    }
    return foamGroup->check(message);
}

} // namespace tessaro
