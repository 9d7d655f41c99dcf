/*
 * Edits convex polyhedra described by a number of random points and an enclosing sphere,
 * ellipsoid, box or pyramid. One set of inputs serves the four enclosing kinds:
 * changeEnclosingObject() relabels and hides rows to suit the selected kind, and the couple check
 * box switches the size rows of ellipsoid and box. Reading finds the kind from the enclosing
 * generator's dynamic type, while writing builds a generator of the selected kind and hands it
 * over. Loading must set the check box before the rows are arranged, because the arrangement
 * depends on it.
 */
#include "gui/generatorwidgets/ConvexPolyhedronGeneratorWidget.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "generators/distributions/widgets/CenterDistributionWidget.h"
#include "generators/distributions/widgets/CoupledDistributionWidget.h"
#include "generators/distributions/widgets/IntValueDistributionWidget.h"
#include "generators/distributions/widgets/OrientationDistributionWidget.h"
#include "generators/distributions/widgets/ValueDistributionWidget.h"
#include "generators/objectgenerators/BoxGenerator.h"
#include "generators/objectgenerators/ConvexPolyhedronGenerator.h"
#include "generators/objectgenerators/EllipsoidGenerator.h"
#include "generators/objectgenerators/PyramidGenerator.h"
#include "generators/objectgenerators/SphereGenerator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>

#include <memory>

namespace tessaro {

namespace {

// The values are combo box indexes, so they must keep the order in which the entries are added in
// the constructor.
enum Enclosing
{
    EnclosingSphere = 0,
    EnclosingEllipsoid = 1,
    EnclosingBox = 2,
    EnclosingPyramid = 3
};

QStringList numberedNames(const QString& stem)
{
    // The stem "Length" gives "Length 1", "Length 2" and "Length 3", the column names of the
    // coupled input.
    return {stem + QStringLiteral(" 1"), stem + QStringLiteral(" 2"), stem + QStringLiteral(" 3")};
}

}  // namespace

ConvexPolyhedronGeneratorWidget::ConvexPolyhedronGeneratorWidget(int objectListMode) : m_mode(objectListMode)
{
    center = new CenterDistributionWidget(QStringLiteral("Center"), 1.0, QStringLiteral("m"), 15, false);
    orientation = new OrientationDistributionWidget(QStringLiteral("Enclosing Object Orientation"), 31);
    coupleBox = new QCheckBox(QStringLiteral("Couple Diameters"), this);
    // The first row doubles as the single diameter of sphere and pyramid; the second and third are
    // used by ellipsoid and box only.
    for (int i = 0; i < 3; ++i)
        sizeInputs[i] = new ValueDistributionWidget(QStringLiteral("Enclosing Object Diameter %1").arg(i + 1), 1.0,
                                                    QStringLiteral("m"), 31);
    lengthInput = new ValueDistributionWidget(QStringLiteral("Enclosing Object Length"), 1.0, QStringLiteral("m"), 31);
    coupledInput = new CoupledDistributionWidget(numberedNames(QStringLiteral("Diameter")), {1.0, 1.0, 1.0},
                                                 {QStringLiteral("m"), QStringLiteral("m"), QStringLiteral("m")});
    pointCount = new IntValueDistributionWidget(QStringLiteral("Number of Random Points"), 15);
    enclosingBox = new QComboBox(this);
    enclosingBox->addItems(
        {QStringLiteral("Sphere"), QStringLiteral("Ellipsoid"), QStringLiteral("Box"), QStringLiteral("Pyramid")});

    // The other kinds' rows start from their generators' defaults.
    const EllipsoidGenerator ellipsoid(m_mode);
    // Needed because readFromMap() fills just the rows of the kind it finds. Without this,
    // switching to another kind would show rows that never received a generator's defaults.
    for (int i = 0; i < 3; ++i)
        sizeInputs[i]->setDistribution(ellipsoid.sizes[i]);
    orientation->setDistribution(ellipsoid.orientation);
    lengthInput->setDistribution(PyramidGenerator(m_mode).length);

    auto* grid = new QGridLayout(this);
    grid->setColumnMinimumWidth(0, 100);
    grid->setColumnStretch(1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Enclosing Object"), this), 0, 0);
    grid->addWidget(enclosingBox, 0, 1);
    if (m_mode == 0) {
        grid->addWidget(center, 1, 0, 1, 2);
    } else {
        // Parented for deletion and hidden, since no layout takes it in this mode; the transfers
        // still read and set it.
        center->setParent(this);
        center->hide();
    }
    grid->addWidget(pointCount, 2, 0, 1, 2);
    // The three size rows take grid rows 3 to 5, and the coupled row follows at 6. Hiding either
    // set closes the gap, so the fixed numbers serve every kind.
    for (int i = 0; i < 3; ++i)
        grid->addWidget(sizeInputs[i], 3 + i, 0, 1, 2);
    grid->addWidget(coupledInput, 6, 0, 1, 2);
    grid->addWidget(lengthInput, 7, 0, 1, 2);
    grid->addWidget(orientation, 8, 0, 1, 2);
    grid->addWidget(coupleBox, 9, 0, 1, 2);

    connect(enclosingBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ConvexPolyhedronGeneratorWidget::changeEnclosingObject);
    connect(coupleBox, &QCheckBox::stateChanged, this, &ConvexPolyhedronGeneratorWidget::coupledChanged);
    // Also arranges the rows for the default kind, so it has to follow the creation of the inputs.
    readFromMap(nullptr);
}

void ConvexPolyhedronGeneratorWidget::readFromMap(const SettingsMap* map)
{
    ConvexPolyhedronGenerator generator(m_mode);
    if (map) {
        if (std::unique_ptr<SettingsMap> block = map->makeSubMap())
            generator.readFromMap(*block, Release2017);
    }
    pointCount->setDistribution(generator.numberOfPoints);
    TADGenerator* enclosing = generator.enclosingGenerator();
    // Sphere is the fallback: if no cast below succeeds, a null pointer included, the index stays
    // 0 and the size inputs keep what they show.
    int index = EnclosingSphere;
    // Shared by ellipsoid and box, which both derive from CompactShapeGenerator. It loads the size
    // representation in use and leaves the other as it was.
    auto showCompact = [this](const CompactShapeGenerator& shape) {
        center->setDistribution(shape.center);
        orientation->setDistribution(shape.orientation);
        // Keeps coupledChanged() from running here; changeEnclosingObject() sets the visibility
        // later from the check state. The blocker lasts until the lambda returns.
        const QSignalBlocker blocker(coupleBox);
        coupleBox->setChecked(shape.coupled);
        if (shape.coupled) {
            coupledInput->setDistribution(shape.coupledSizes);
        } else {
            for (int i = 0; i < 3; ++i)
                sizeInputs[i]->setDistribution(shape.sizes[i]);
        }
    };
    if (auto* ellipsoid = dynamic_cast<EllipsoidGenerator*>(enclosing)) {
        showCompact(*ellipsoid);
        index = EnclosingEllipsoid;
    } else if (auto* box = dynamic_cast<BoxGenerator*>(enclosing)) {
        showCompact(*box);
        index = EnclosingBox;
    } else if (auto* pyramid = dynamic_cast<PyramidGenerator*>(enclosing)) {
        center->setDistribution(pyramid->center);
        // The pyramid has one diameter, held by the first size row; the other two rows are not
        // touched.
        sizeInputs[0]->setDistribution(pyramid->diameter);
        lengthInput->setDistribution(pyramid->length);
        orientation->setDistribution(pyramid->orientation);
        index = EnclosingPyramid;
    } else if (auto* sphere = dynamic_cast<SphereGenerator*>(enclosing)) {
        // A sphere has no orientation to load, so that input keeps its content for a later switch
        // to another kind.
        center->setDistribution(sphere->centerDistribution());
        sizeInputs[0]->setDistribution(sphere->diameterDistribution());
    }
    {
        // Blocked so that the rows are arranged once, by the direct call below. That call is
        // needed anyway, as Qt sends no signal when the index is unchanged.
        const QSignalBlocker blocker(enclosingBox);
        enclosingBox->setCurrentIndex(index);
    }
    changeEnclosingObject(index);
    m_unitFactor = 1.0;
    m_unit = QStringLiteral("m");
}

void ConvexPolyhedronGeneratorWidget::writeToMap(SettingsMap& map)
{
    ConvexPolyhedronGenerator generator(m_mode);
    generator.numberOfPoints = pointCount->getDistribution();
    const int index = enclosingBox->currentIndex();
    // Counterpart of showCompact: copies the size representation chosen by the check box, and the
    // other keeps the defaults of the new generator.
    auto fillCompact = [this](CompactShapeGenerator& shape) {
        shape.center = center->getDistribution();
        shape.orientation = orientation->getDistribution();
        shape.coupled = coupleBox->isChecked();
        if (shape.coupled) {
            shape.coupledSizes = coupledInput->getDistribution();
        } else {
            for (int i = 0; i < 3; ++i)
                shape.sizes[i] = sizeInputs[i]->getDistribution();
        }
    };
    if (index == EnclosingEllipsoid) {
        auto ellipsoid = std::make_unique<EllipsoidGenerator>(m_mode);
        fillCompact(*ellipsoid);
        // The move hands ownership to the polyhedron generator; the local pointer is null
        // afterwards.
        generator.setEnclosingGenerator(std::move(ellipsoid));
    } else if (index == EnclosingBox) {
        auto box = std::make_unique<BoxGenerator>(m_mode);
        fillCompact(*box);
        generator.setEnclosingGenerator(std::move(box));
    } else if (index == EnclosingPyramid) {
        auto pyramid = std::make_unique<PyramidGenerator>(m_mode);
        // The couple check box may still be checked from an earlier ellipsoid or box, but it has
        // no effect on a pyramid.
        pyramid->diameter = sizeInputs[0]->getDistribution();
        pyramid->length = lengthInput->getDistribution();
        pyramid->center = center->getDistribution();
        pyramid->orientation = orientation->getDistribution();
        // The widget has no edge input; the hull needs only a few corners.
        pyramid->numberOfEdges = 4;
        generator.setEnclosingGenerator(std::move(pyramid));
    } else {
        // Also taken when the combo box has no selection, where the index is -1.
        auto sphere = std::make_unique<SphereGenerator>(m_mode);
        sphere->setDiameterDistribution(sizeInputs[0]->getDistribution());
        sphere->setCenterDistribution(center->getDistribution());
        generator.setEnclosingGenerator(std::move(sphere));
    }
    generator.writeToMap(map);
}

// Touches labels and visibility, not values: a number entered as an ellipsoid diameter is still
// there as the box length of the same row.
void ConvexPolyhedronGeneratorWidget::changeEnclosingObject(int index)
{
    // Starts with everything visible, so that the branches below only need to hide and no row
    // stays hidden from the previous kind.
    for (QWidget* part : {static_cast<QWidget*>(sizeInputs[0]), static_cast<QWidget*>(sizeInputs[1]),
                          static_cast<QWidget*>(sizeInputs[2]), static_cast<QWidget*>(lengthInput),
                          static_cast<QWidget*>(coupleBox), static_cast<QWidget*>(coupledInput),
                          static_cast<QWidget*>(orientation)})
        part->setVisible(true);
    if (index == EnclosingEllipsoid || index == EnclosingBox) {
        const bool box = index == EnclosingBox;
        coupledInput->setNames(numberedNames(box ? QStringLiteral("Length") : QStringLiteral("Diameter")));
        // For a box, i = 1 gives "Enclosing Object Length 2"; for an ellipsoid, "Enclosing Object
        // Diameter 2".
        for (int i = 0; i < 3; ++i)
            sizeInputs[i]->setLabel(
                QStringLiteral("Enclosing Object %1 %2").arg(box ? QStringLiteral("Length") : QStringLiteral("Diameter")).arg(i + 1));
        // Reads the check state instead of waiting for a signal, so a coupling chosen earlier is
        // honoured when the user returns to one of these kinds.
        if (coupleBox->isChecked()) {
            for (ValueDistributionWidget* input : sizeInputs)
                input->setVisible(false);
        } else {
            coupledInput->setVisible(false);
        }
        coupleBox->setText(box ? QStringLiteral("Couple Lengths") : QStringLiteral("Couple Diameters"));
        lengthInput->setVisible(false);
        return;
    }
    // Drops the number that ellipsoid and box put in this label, since one diameter remains.
    sizeInputs[0]->setLabel(QStringLiteral("Enclosing Object Diameter"));
    sizeInputs[1]->setVisible(false);
    sizeInputs[2]->setVisible(false);
    coupleBox->setVisible(false);
    coupledInput->setVisible(false);
    // A pyramid keeps length and orientation; a sphere needs neither.
    if (index != EnclosingPyramid) {
        lengthInput->setVisible(false);
        orientation->setVisible(false);
    }
}

void ConvexPolyhedronGeneratorWidget::coupledChanged(int state)
{
    // Suits ellipsoid and box alone, as it would show all three size rows. The check box is hidden
    // for the other kinds, and readFromMap() blocks its signal.
    coupledInput->setVisible(state != 0);
    for (ValueDistributionWidget* input : sizeInputs)
        input->setVisible(state == 0);
}

void ConvexPolyhedronGeneratorWidget::setUnit(double factor, const QString& unit)
{
    m_unitFactor = factor;
    m_unit = unit;
    center->setUnit(factor, unit);
    // Applied to hidden rows as well, so that a later change of kind or coupling shows the same
    // unit everywhere.
    for (ValueDistributionWidget* input : sizeInputs)
        input->setUnit(factor, unit);
    lengthInput->setUnit(factor, unit);
    coupledInput->setUnits({factor, factor, factor}, {unit, unit, unit});
}

// Empty because the visible rows depend on the enclosing kind and the coupling, not on the view
// mode.
void ConvexPolyhedronGeneratorWidget::setViewMode(bool) {}

void ConvexPolyhedronGeneratorWidget::SetOCS(bool noCurrentObjects)
{
    center->setOnCurrentObjectsOffered(noCurrentObjects);
}

}  // namespace tessaro
