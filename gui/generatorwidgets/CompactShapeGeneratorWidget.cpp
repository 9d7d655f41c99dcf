/*
 * Edits shapes with three sizes, entered either as separate rows or as one coupled row. The
 * derived class supplies the concrete generator through makeGenerator(); reading and writing use a
 * temporary one to translate between the inputs and the settings map. The couple check box decides
 * which size representation is transferred and which is visible. A derived constructor must call
 * finishConstruction() to load the defaults.
 */
#include "gui/generatorwidgets/CompactShapeGeneratorWidget.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "generators/distributions/widgets/CenterDistributionWidget.h"
#include "generators/distributions/widgets/CoupledDistributionWidget.h"
#include "generators/distributions/widgets/OrientationDistributionWidget.h"
#include "generators/distributions/widgets/ValueDistributionWidget.h"
#include "generators/objectgenerators/CompactShapeGenerator.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QSignalBlocker>

#include <memory>

namespace tessaro {

CompactShapeGeneratorWidget::CompactShapeGeneratorWidget(int objectListMode, const QString& sizeName,
                                                         const QString& coupleText, const QString& orientationTip)
    : m_mode(objectListMode)
{
    QStringList columns;
    for (int i = 0; i < 3; ++i) {
        // The same names label the separate rows and the coupled columns: the size name "Length"
        // gives "Length 1" to "Length 3".
        const QString name = QStringLiteral("%1 %2").arg(sizeName).arg(i + 1);
        sizeInputs[i] = new ValueDistributionWidget(name, 1.0, QStringLiteral("m"), 31);
        columns << name;
    }
    coupledInput = new CoupledDistributionWidget(columns, {1.0, 1.0, 1.0},
                                                 {QStringLiteral("m"), QStringLiteral("m"), QStringLiteral("m")});
    center = new CenterDistributionWidget(QStringLiteral("Center"), 1.0, QStringLiteral("m"), 15, false);
    orientation = new OrientationDistributionWidget(QStringLiteral("Orientation"), 31);
    orientation->setToolTip(orientationTip);
    coupleBox = new QCheckBox(coupleText, this);

    auto* grid = new QGridLayout(this);
    int row = 0;
    for (ValueDistributionWidget* input : sizeInputs)
        grid->addWidget(input, row++, 0);
    grid->addWidget(coupledInput, row++, 0);
    if (m_mode == 0) {
        grid->addWidget(center, row++, 0);
    } else {
        // Still parented when not laid out, so that it is deleted with this widget, and hidden so
        // that it does not float over the grid. Reading and writing use it in either case.
        center->setParent(this);
        center->hide();
    }
    grid->addWidget(orientation, row++, 0);
    grid->addWidget(coupleBox, row, 0);
    connect(coupleBox, &QCheckBox::stateChanged, this, &CompactShapeGeneratorWidget::coupledChanged);
}

void CompactShapeGeneratorWidget::finishConstruction()
{
    // Cannot move into this class's constructor: readFromMap() calls makeGenerator(), which is
    // pure virtual until the derived constructor runs.
    readFromMap(nullptr);
}

void CompactShapeGeneratorWidget::writeToMap(SettingsMap& map)
{
    std::unique_ptr<CompactShapeGenerator> generator = makeGenerator();
    generator->coupled = coupleBox->isChecked();
    // Only the representation in use is copied; the other one keeps the new generator's defaults,
    // whatever its hidden inputs hold.
    if (generator->coupled) {
        generator->coupledSizes = coupledInput->getDistribution();
    } else {
        for (int i = 0; i < 3; ++i)
            generator->sizes[i] = sizeInputs[i]->getDistribution();
    }
    generator->center = center->getDistribution();
    generator->orientation = orientation->getDistribution();
    generator->writeToMap(map);
}

void CompactShapeGeneratorWidget::readFromMap(const SettingsMap* map)
{
    std::unique_ptr<CompactShapeGenerator> generator = makeGenerator();
    if (map) {
        if (std::unique_ptr<SettingsMap> block = map->makeSubMap())
            generator->readFromMap(*block, Release2017);
    }
    center->setDistribution(generator->center);
    orientation->setDistribution(generator->orientation);
    {
        // Blocked so that coupledChanged() does not run before the sizes are loaded; it is called
        // once below instead.
        const QSignalBlocker blocker(coupleBox);
        coupleBox->setChecked(generator->coupled);
    }
    if (generator->coupled) {
        coupledInput->setDistribution(generator->coupledSizes);
    } else {
        for (int i = 0; i < 3; ++i)
            sizeInputs[i]->setDistribution(generator->sizes[i]);
    }
    m_unitFactor = 1.0;
    // Called directly because the signal was blocked, and because Qt sends none when the check
    // state does not change. The values 2 and 0 are Qt's checked and unchecked states.
    coupledChanged(generator->coupled ? 2 : 0);
}

void CompactShapeGeneratorWidget::setUnit(double factor, const QString& unit)
{
    m_unitFactor = factor;
    center->setUnit(factor, unit);
    // Hidden rows get the unit as well, so toggling the check box later shows the same unit.
    for (ValueDistributionWidget* input : sizeInputs)
        input->setUnit(factor, unit);
    coupledInput->setUnits({factor, factor, factor}, {unit, unit, unit});
}

void CompactShapeGeneratorWidget::setViewMode(bool) {}

void CompactShapeGeneratorWidget::SetOCS(bool noCurrentObjects)
{
    center->setOnCurrentObjectsOffered(noCurrentObjects);
}

void CompactShapeGeneratorWidget::coupledChanged(int state)
{
    // Exactly one representation is visible: state 0 shows the three separate rows, any other
    // state the coupled one.
    coupledInput->setVisible(state != 0);
    for (ValueDistributionWidget* input : sizeInputs)
        input->setVisible(state == 0);
}

}  // namespace tessaro
