/*
 * Manages a table of object types, one per row: column 0 holds percentage, material and density,
 * column 1 an image and column 2 the settings widget. The mode selects the types on offer, and an
 * index in typeBox is also an index into m_generatorNames. The Add button and readFromMap both
 * create rows through addGenerator(int). Choices that concern all rows, such as unit, temperature
 * and percentage kind, are kept here and handed to present rows at once and to later rows on
 * creation.
 */
#include "gui/generatorwidgets/TadObjectWidget.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "gui/generatorwidgets/GeneratorSettingsWidget.h"
#include "gui/generatorwidgets/GeneratorTableWidget.h"
#include "gui/generatorwidgets/GeneratorWidgetFactory.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/objecteditors/TadImageWidget.h"
#include "gui/util/TextMetrics.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// Pairs the text shown to the user with the generator name, which createGeneratorWidget takes and
// which the map holds under "Type".
struct OfferedType
{
    const char* display;
    const char* generator;
};

const OfferedType solidTypes[] = {
    {"Sphere", "SphereGenerator"},
    {"Hollow Sphere", "HollowSphereGenerator"},
    {"Ellipsoid", "EllipsoidGenerator"},
    {"Box", "BoxGenerator"},
    {"Planar Polyhedron", "PlanarPolyhedronGenerator"},
    {"Convex Polyhedron", "ConvexPolyhedronGenerator"},
    {"Pyramid", "PyramidGenerator"},
    {"Short Circular Fiber", "ShortCircularFiberGenerator"},
    {"Short Hollow Fiber", "ShortHollowFiberGenerator"},
    {"Short Rosetta Fiber", "ShortRosettaFiberGenerator"},
    {"Short Elliptical Fiber", "ShortEllipticalFiberGenerator"},
    {"Short Cellulose Fiber", "ShortCelluloseFiberGenerator"},
    {"Short Rectangular Fiber", "ShortRectangularFiberGenerator"},
    {"Short Angular Fiber", "ShortAngularFiberGenerator"},
    {"Combined Object", "CombinedGenerator"},
};

// Mode 5 picks from this table by position: entries 0 to 6, the short types before "Short
// Arbitrary", and entry 16, "Curved Circular". Inserting or moving entries changes what that mode
// offers.
const OfferedType fibreTypes[] = {
    {"Short Circular", "ShortCircularFiberGenerator"},
    {"Short Hollow", "ShortHollowFiberGenerator"},
    {"Short Rosetta", "ShortRosettaFiberGenerator"},
    {"Short Elliptical", "ShortEllipticalFiberGenerator"},
    {"Short Cellulose", "ShortCelluloseFiberGenerator"},
    {"Short Rectangular", "ShortRectangularFiberGenerator"},
    {"Short Angular", "ShortAngularFiberGenerator"},
    {"Short Arbitrary", "ShortArbitraryFiberGenerator"},
    {"Infinite Circular", "InfiniteCircularFiberGenerator"},
    {"Infinite Hollow", "InfiniteHollowFiberGenerator"},
    {"Infinite Rosetta", "InfiniteRosettaFiberGenerator"},
    {"Infinite Elliptical", "InfiniteEllipticalFiberGenerator"},
    {"Infinite Cellulose", "InfiniteCelluloseFiberGenerator"},
    {"Infinite Rectangular", "InfiniteRectangularFiberGenerator"},
    {"Infinite Angular", "InfiniteAngularFiberGenerator"},
    {"Infinite Arbitrary", "InfiniteArbitraryFiberGenerator"},
    {"Curved Circular", "CurvedCircularFiberGenerator"},
    {"Curved Hollow", "CurvedHollowFiberGenerator"},
    {"Curved Rosetta", "CurvedRosettaFiberGenerator"},
    {"Curved Elliptical", "GeneralCurvedEllipticalFiberGenerator"},
    {"Curved Cellulose", "GeneralCurvedCelluloseFiberGenerator"},
    {"Curved Rectangular", "GeneralCurvedRectangularFiberGenerator"},
    {"Curved Angular", "CurvedAngularFiberGenerator"},
    {"Bundle Infinite Circular", "BundleInfiniteCircularFiberGenerator"},
    {"Bundle Infinite Elliptical", "BundleInfiniteEllipticalFiberGenerator"},
    {"Bundle Infinite Rosetta", "BundleInfiniteRosettaFiberGenerator"},
    {"Bundle Short Circular", "BundleShortCircularFiberGenerator"},
    {"Bundle Short Elliptical", "BundleShortEllipticalFiberGenerator"},
};

// The short types must stay in the first four places, because mode 3 offers just those while mode
// 4 offers all eight.
const OfferedType paperTypes[] = {
    {"Short Circular", "ShortCircularPaperFiberGenerator"},
    {"Short Elliptical", "ShortEllipticalPaperFiberGenerator"},
    {"Short Cellulose", "ShortCellulosePaperFiberGenerator"},
    {"Short Rectangular", "ShortRectangularPaperFiberGenerator"},
    {"Infinite Circular", "InfiniteCircularPaperFiberGenerator"},
    {"Infinite Elliptical", "InfiniteEllipticalPaperFiberGenerator"},
    {"Infinite Cellulose", "InfiniteCellulosePaperFiberGenerator"},
    {"Infinite Rectangular", "InfiniteRectangularPaperFiberGenerator"},
};

const QString guiDiameterUnitKey = QStringLiteral("GUI:DiameterUnit");

}  // namespace

TadObjectWidget::TadObjectWidget(int mode) : m_mode(mode)
{
    // Fills both lists in step, so one index finds the display name and the generator name of a
    // type.
    auto offer = [this](const OfferedType& type) {
        m_displayNames << QString::fromLatin1(type.display);
        m_generatorNames << QString::fromLatin1(type.generator);
    };
    if (mode == 0 || mode == 1) {
        for (const OfferedType& type : solidTypes)
            offer(type);
    } else if (mode == 2) {
        for (const OfferedType& type : fibreTypes)
            offer(type);
    } else if (mode == 5) {
        for (int i = 0; i < 7; ++i)
            offer(fibreTypes[i]);
        offer(fibreTypes[16]);
    } else if (mode == 3 || mode == 4) {
        for (int i = 0; i < (mode == 3 ? 4 : 8); ++i)
            offer(paperTypes[i]);
    }

    // Sizes follow the height of a line edit: at 24 pixels an expanded row is 216 high and a
    // collapsed one 48.
    expandedRowHeight = 9 * getLineEditHeight();
    collapsedRowHeight = 2 * getLineEditHeight();
    firstColumnWidth =
        static_cast<int>(std::lround(getLabelTextWidth(QStringLiteral("___Bundle_Infinite_Elliptical___")) * 1.4));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* thicknessLabel = new QLabel(QStringLiteral("Fiber thickness given by"), this);
    thicknessKindBox = new QComboBox(this);
    thicknessKindBox->addItems({QStringLiteral("Diameter"), QStringLiteral("Dtex [g/10000 m]")});
    grid->addWidget(thicknessLabel, 1, 0);
    grid->addWidget(thicknessKindBox, 1, 1);
    // Hidden, not left out: densityNeeded and addGenerator read the box in every mode.
    if (mode != 2 && mode != 5) {
        thicknessLabel->hide();
        thicknessKindBox->hide();
    }

    table = new QTableWidget(0, 3, this);
    table->horizontalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    grid->addWidget(table, 4, 0, 1, 6);

    typeBox = new QComboBox(this);
    typeBox->addItems(m_displayNames);
    auto* add = new QPushButton(QStringLiteral("Add"), this);
    auto* percentLabel = new QLabel(QStringLiteral("Percentages are"), this);
    percentageKindBox = new QComboBox(this);
    percentageKindBox->addItems({QStringLiteral("Count %"), QStringLiteral("Volume %"), QStringLiteral("Weight %")});
    const QString tip =
        QStringLiteral("Count: probability that an object of a certain type is created.\n"
                       "Volume: probability given by solid voxels of a certain type divided by all solid voxels.\n"
                       "Weight: probability given by the weight of a certain type divided by the total weight.");
    percentLabel->setToolTip(tip);
    percentageKindBox->setToolTip(tip);
    grid->addWidget(new QLabel(mode == 0 || mode == 1 ? QStringLiteral("Object Type") : QStringLiteral("Fiber Type"),
                               this),
                    5, 0);
    grid->addWidget(typeBox, 5, 1);
    grid->addWidget(add, 5, 2);
    grid->addWidget(percentLabel, 5, 4);
    grid->addWidget(percentageKindBox, 5, 5);
    // Column 3 holds no widget and takes the spare width, which keeps the type choice to the left
    // and the percentage choice to the right.
    grid->setColumnStretch(3, 2);

    connect(add, &QPushButton::clicked, this, qOverload<>(&TadObjectWidget::addGenerator));
    // The boxes are connected after they are filled, because the first item added to an empty
    // QComboBox changes its current index and would call these slots during construction.
    connect(percentageKindBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TadObjectWidget::percentageTypeChanged);
    connect(thicknessKindBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TadObjectWidget::diameterTypeChanged);

    // Room for the first column, the square image and some settings. With a first column of 280
    // and a row height of 216 this is 616 + 216 = 832. fitSettingsColumn uses it as the lower
    // bound.
    m_minimumWidth = static_cast<int>(firstColumnWidth * 2.2) + expandedRowHeight;
    setMinimumSize(m_minimumWidth, 2 * expandedRowHeight);
    resize(static_cast<int>(firstColumnWidth * 2.5) + expandedRowHeight, 3 * expandedRowHeight);
}

bool TadObjectWidget::densityNeeded() const
{
    // Dtex is mass per length, so it gives a thickness only together with a density. Weight
    // percentages need the density as well, and setDensityRequired can demand it for other
    // reasons.
    return m_densityRequired || thicknessKindBox->currentIndex() == 1 || percentageKindBox->currentIndex() == 2;
}

int TadObjectWidget::rowCount() const
{
    // Gives 0 while the table does not exist yet, so loops over the rows do nothing then.
    return table ? table->rowCount() : 0;
}

GeneratorSettingsWidget* TadObjectWidget::settingsWidget(int row) const
{
    // A row outside the table gives null, so callers that take a row from elsewhere must check the
    // result or the range first.
    return row >= 0 && row < rowCount() ? qobject_cast<GeneratorSettingsWidget*>(table->cellWidget(row, 2))
                                        : nullptr;
}

GeneratorTableWidget* TadObjectWidget::rowWidget(int row) const
{
    return row >= 0 && row < rowCount() ? qobject_cast<GeneratorTableWidget*>(table->cellWidget(row, 0)) : nullptr;
}

ConstituentMaterial TadObjectWidget::getMaterial(int row) const
{
    const GeneratorTableWidget* cell = rowWidget(row);
    // A row without a cell gives a default-constructed material, not an error.
    return cell ? cell->getMaterial() : ConstituentMaterial();
}

void TadObjectWidget::setMaterialLabel(int row, const QString& text, int materialID)
{
    if (GeneratorTableWidget* cell = rowWidget(row))
        cell->setMaterialLabel(text, materialID);
}

void TadObjectWidget::setDensityRequired(bool required)
{
    // Must be stored before densityNeeded is called, which reads it.
    m_densityRequired = required;
    const bool show = densityNeeded();
    for (int i = 0; i < rowCount(); ++i)
        rowWidget(i)->showSpecificWeight(show);
}

bool TadObjectWidget::isWeightPercentage() const
{
    return percentageKindBox->currentIndex() == 2;
}

// Appends a row for the type, or returns false with the table unchanged. The limit on the number
// of rows is not checked here but in the slot of the Add button.
bool TadObjectWidget::addGenerator(int typeIndex)
{
    // An index of -1 arrives here when readFromMap finds an unknown type name.
    if (typeIndex < 0 || typeIndex >= m_generatorNames.size())
        return false;
    const QString& name = m_generatorNames[typeIndex];
    GeneratorSettingsWidget* settings = createGeneratorWidget(name, m_mode);
    // Types whose settings widget is not built yet cannot be offered rows.
    if (!settings)
        return false;
    settings->SetOCS(m_ocs);
    const int row = rowCount();
    table->insertRow(row);
    table->setCellWidget(row, 2, settings);
    // Lets eventFilter notice when the fields of this widget need more room.
    settings->installEventFilter(this);

    auto* cell = new GeneratorTableWidget(m_displayNames[typeIndex], row, m_mode, m_temperature);
    cell->setMaterial(ConstituentMaterial());
    cell->setPercentageType(percentageKindBox->currentIndex());
    cell->showSpecificWeight(densityNeeded());
    // A single row is thus complete at once. A second one brings the sum to 200, which check
    // offers to scale to 50 each.
    cell->setPercentage(100);
    connect(cell, &GeneratorTableWidget::deleteDemanded, this, &TadObjectWidget::removeGenerator);
    connect(cell, qOverload<double>(&GeneratorTableWidget::specificWeightChanged), settings,
            &GeneratorSettingsWidget::setSpecificWeight);
    connect(cell, &GeneratorTableWidget::viewModeChanged, this, &TadObjectWidget::changeViewMode);
    connect(cell, &GeneratorTableWidget::materialChanged, this, &TadObjectWidget::changeMaterial);
    // The material was set before the signal was connected, so the density of the cell is handed
    // over once by hand.
    settings->setSpecificWeight(cell->density());
    settings->setDiameterByDtex(thicknessKindBox->currentIndex() != 0);
    // A settings widget starts in metres with factor 1 and has to catch up with the unit chosen
    // earlier.
    settings->setUnit(m_unitFactor, m_unit);

    table->setCellWidget(row, 0, cell);
    table->setColumnWidth(0, firstColumnWidth);
    table->setCellWidget(row, 1,
                         new TadImageWidget(typeIndex, generatorIcon(name), expandedRowHeight, expandedRowHeight));
    if (table->columnWidth(1) != expandedRowHeight)
        table->setColumnWidth(1, expandedRowHeight);
    if (table->rowHeight(row) != expandedRowHeight)
        table->setRowHeight(row, expandedRowHeight);
    fitSettingsColumn();
    // Emitted last, so that a receiver finds all cells of the row in place.
    emit added(row);
    return true;
}

void TadObjectWidget::fitSettingsColumn()
{
    // The last column stretches over what the first two leave; a cell
    // narrower than its settings widget's fields lays them over each other.
    int settings = 0;
    for (int row = 0; row < rowCount(); ++row)
        if (const QWidget* cell = table->cellWidget(row, 2)) {
            // A settings widget is a tab widget whose own hint ignores the
            // fields its grid holds.
            settings = std::max(settings, cell->minimumSizeHint().width());
            if (cell->layout())
                settings = std::max(settings, cell->layout()->minimumSize().width());
        }
    // The scroll bar is counted even while it is hidden, so its appearance takes no width from the
    // settings. For example, 20 + 280 + 216 + 400 + 2 + 16 = 934.
    const int needed = table->verticalHeader()->sizeHint().width() + table->columnWidth(0) + table->columnWidth(1)
                       + settings + 2 * table->frameWidth() + table->verticalScrollBar()->sizeHint().width();
    table->setMinimumWidth(needed);
    // Follows the widest row down as well as up, but not below the width set in the constructor.
    setMinimumWidth(std::max(m_minimumWidth, needed));
}

bool TadObjectWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Qt sends this event when the layout of a widget needs redoing, for instance after fields
    // were shown or hidden. It is only observed here and still reaches its target.
    if (event->type() == QEvent::LayoutRequest)
        fitSettingsColumn();
    return QWidget::eventFilter(watched, event);
}

void TadObjectWidget::addGenerator()
{
    const int n = rowCount();
    QString refusal;
    // Here n is the count before adding: modes 3 and 4 accept a new row at 2 and refuse at 3,
    // modes 0 and 2 refuse at 4, and modes 1 and 5 at 14.
    if ((m_mode == 3 || m_mode == 4) && n > 2)
        refusal = QStringLiteral("Only 3 fiber types are allowed in Chartane.");
    else if ((m_mode == 0 || m_mode == 2) && n >= 4)
        refusal = QStringLiteral("Only 4 object types are allowed.");
    else if ((m_mode == 1 || m_mode == 5) && n >= 14)
        refusal = QStringLiteral("Only 14 object types are allowed.");
    if (!refusal.isEmpty()) {
        messageBoxInformation(this, QStringLiteral("Add Object Type"), refusal, MsgOk, MsgOk);
        return;
    }
    addGenerator(typeBox->currentIndex());
}

void TadObjectWidget::removeGenerator(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    table->removeRow(row);
    // Each cell sends its own row number with its signals. After row 1 of three is removed, the
    // last cell must change from 2 to 1, or its delete button would name a row that is gone.
    for (int i = 0; i < rowCount(); ++i)
        rowWidget(i)->setRow(i);
    fitSettingsColumn();
    // Carries the number the row had before removal; the table has already closed the gap.
    emit deleted(row);
}

void TadObjectWidget::clear()
{
    // Removes from the top, so deleted(0) is emitted once per row.
    while (rowCount() > 0)
        removeGenerator(0);
}

// Replaces all rows with those in the map. On failure it returns false with the error text set,
// and the rows read before the failing block stay in the table.
bool TadObjectWidget::readFromMap(SettingsMap& map, QString& error)
{
    clear();
    // Set before any row is created, because addGenerator copies the percentage kind into the new
    // cell.
    percentageKindBox->setCurrentIndex(map.getInt(QStringLiteral("PercentageType"), 0));
    const bool fibres = fibreTypeBlocks();
    int n = 0;
    if (fibres) {
        n = map.getInt(QStringLiteral("NumberOfFiberTypes"), 0);
        logDebug("Number of Fiber-Types: %d.\n", n);
    } else {
        n = map.getInt(QStringLiteral("NumberOfGenerators"), 0);
        // Also needed before the rows, since addGenerator reads this box to choose between
        // diameter and dtex.
        thicknessKindBox->setCurrentIndex(map.getInt(guiDiameterUnitKey, 0));
    }
    for (int k = 1; k <= n; ++k) {
        map.push((fibres ? QStringLiteral("FiberType%1") : QStringLiteral("Generator%1")).arg(k));
        // A missing or unoffered type gives -1, which addGenerator refuses.
        const int typeIndex = m_generatorNames.indexOf(map.getString(QStringLiteral("Type"), QString()));
        if (!addGenerator(typeIndex)) {
            // Each push needs its pop on this path too, otherwise the caller would get the map
            // back inside the failed block.
            map.pop(1);
            error = (fibres ? QStringLiteral("FiberType number %1 could not be initialized")
                            : QStringLiteral("Generator number %1 could not be initialized"))
                        .arg(k);
            return false;
        }
        // Blocks count from 1 and rows from 0. As the table was cleared first, row k - 1 is the
        // one just added.
        GeneratorTableWidget* cell = rowWidget(k - 1);
        // The map holds a fraction and the cell a percentage: 0.25 is shown as 25.
        cell->setPercentage(map.getDouble(QStringLiteral("Probability"), 0.0) * 100.0);
        ConstituentMaterial material;
        material.read(map, PresentRelease, QStringLiteral("Material"));
        // A density the data base fixes wins only in the fibre-type blocks.
        if (fibres) {
            cell->setSpecificWeight(map.getDouble(QStringLiteral("SpecificWeight"), 0.0));
            cell->setMaterial(material);
        } else {
            cell->setMaterial(material);
            cell->setSpecificWeight(map.getDouble(QStringLiteral("SpecificWeight"), 0.0));
        }
        GeneratorSettingsWidget* settings = settingsWidget(k - 1);
        settings->readFromMap(&map);
        // Widgets such as PyramidGeneratorWidget go back to factor 1 when they read, so the
        // current unit has to be set again.
        settings->setUnit(m_unitFactor, m_unit);
        map.pop(1);
    }
    return true;
}

// Writes the layout that readFromMap expects: the count first, then one block per row, numbered
// from 1.
bool TadObjectWidget::writeToMap(SettingsMap& map)
{
    map.put(QStringLiteral("PercentageType"), percentageKindBox->currentIndex());
    const bool fibres = fibreTypeBlocks();
    if (fibres) {
        map.put(QStringLiteral("NumberOfFiberTypes"), rowCount());
    } else {
        map.put(QStringLiteral("NumberOfGenerators"), rowCount());
        map.put(guiDiameterUnitKey, thicknessKindBox->currentIndex());
    }
    for (int i = 0; i < rowCount(); ++i) {
        map.push((fibres ? QStringLiteral("FiberType%1") : QStringLiteral("Generator%1")).arg(i + 1));
        GeneratorTableWidget* cell = rowWidget(i);
        ConstituentMaterial material = cell->getMaterial();
        // Stored as a fraction, so 25 percent becomes 0.25.
        map.put(QStringLiteral("Probability"), cell->percentage() / 100.0);
        if (fibres) {
            map.put(QStringLiteral("SpecificWeight"), cell->density());
            material.write(map, QStringLiteral("Material"));
        } else {
            material.write(map, QStringLiteral("Material"));
            map.put(QStringLiteral("SpecificWeight"), cell->density());
        }
        settingsWidget(i)->writeToMap(map);
        map.pop(1);
    }
    return true;
}

// Validates the rows and may change them: if the sum is off, the user can have the percentages
// scaled. The message is set only when the result is false.
bool TadObjectWidget::check(QString& message)
{
    static const char* const kindWords[] = {"count", "volume", "weight"};
    const int kind = percentageKindBox->currentIndex();
    // An index outside the three kinds, such as -1 for no selection, falls back to "count".
    const QString word = QString::fromLatin1(kindWords[kind >= 0 && kind < 3 ? kind : 0]);
    double sum = 0.0;
    for (int i = 0; i < rowCount(); ++i) {
        const GeneratorTableWidget* cell = rowWidget(i);
        const double p = cell->percentage();
        if (p < 0.0) {
            message = QStringLiteral("The %1 percentage of object type %2 must be positive.").arg(word).arg(i + 1);
            return false;
        }
        // For count and volume percentages a density of zero is accepted unless setDensityRequired
        // asked for one.
        if ((kind == 2 || m_densityRequired) && cell->density() <= 0.0) {
            message = QStringLiteral("The 'Density' of object type %1 must be greater zero.").arg(i + 1);
            return false;
        }
        sum += p;
    }
    // An empty table passes. Three rows of 33.3333 sum to 99.9999 and pass as well, while three of
    // 33.33 give 99.99 and lead to the question.
    if (rowCount() == 0 || std::abs(sum - 100.0) <= 0.001)
        return true;
    const QString refused = QStringLiteral("Percentages do not add to to 100. Correct values.");
    const unsigned answer =
        messageBoxQuestion(this, QStringLiteral("Create Tad"),
                           QStringLiteral("Percentages do not sum up to 100%.\nAdjust percentages automatically?"),
                           MsgOk | MsgCancel, MsgCancel);
    // All percentages 0 cannot be scaled to 100; the rows keep their values.
    if (answer != MsgOk || !(sum > 0.0)) {
        message = refused;
        return false;
    }
    // Keeps the ratios: 60 and 90 sum to 150 and become 40 and 60. The sum was taken beforehand,
    // so changing one row does not affect the next.
    for (int i = 0; i < rowCount(); ++i)
        rowWidget(i)->setPercentage(rowWidget(i)->percentage() * 100.0 / sum);
    return true;
}

void TadObjectWidget::setUnit(const QString& unit, double factor)
{
    // Remembered for rows added later. The settings widgets take the same two values in the
    // opposite order.
    m_unit = unit;
    m_unitFactor = factor;
    for (int i = 0; i < rowCount(); ++i)
        settingsWidget(i)->setUnit(factor, unit);
}

void TadObjectWidget::updateTemperature(double temperature)
{
    // New cells get this value through their constructor, so it is kept even when the table is
    // empty.
    m_temperature = temperature;
    for (int i = 0; i < rowCount(); ++i)
        rowWidget(i)->updateTemperature(temperature);
}

void TadObjectWidget::UseOCS(int state)
{
    // Kept so that addGenerator can give later rows the same choice.
    m_ocs = state == 0;
    for (int i = 0; i < rowCount(); ++i)
        settingsWidget(i)->SetOCS(m_ocs);
}

void TadObjectWidget::percentageTypeChanged()
{
    const bool show = densityNeeded();
    // Sent before the loop and thus also with an empty table; the temperature is wanted under the
    // same condition as the densities.
    emit ShowTemp(show);
    for (int i = 0; i < rowCount(); ++i) {
        rowWidget(i)->setPercentageType(percentageKindBox->currentIndex());
        rowWidget(i)->showSpecificWeight(show);
    }
}

void TadObjectWidget::diameterTypeChanged()
{
    const bool byDtex = thicknessKindBox->currentIndex() != 0;
    // Switching to dtex can make the density fields necessary, and switching back can make them
    // superfluous, so both are updated together.
    const bool show = densityNeeded();
    for (int i = 0; i < rowCount(); ++i) {
        settingsWidget(i)->setDiameterByDtex(byDtex);
        rowWidget(i)->showSpecificWeight(show);
    }
}

void TadObjectWidget::changeViewMode(int row, bool expanded)
{
    if (row < 0 || row >= rowCount())
        return;
    // Row height, image and settings have to change together, or an expanded settings widget would
    // be squeezed into a collapsed row.
    table->setRowHeight(row, expanded ? expandedRowHeight : collapsedRowHeight);
    if (auto* image = qobject_cast<TadImageWidget*>(table->cellWidget(row, 1)))
        image->setViewMode(expanded);
    settingsWidget(row)->setViewMode(expanded);
}

void TadObjectWidget::changeMaterial(int row)
{
    // Passes the signal of a cell on, so that receivers connect once to this widget and not to
    // each row.
    emit materialChanged(row);
}

}  // namespace tessaro
