/*
 * Edits how copies of one object from a file are scaled, turned and placed. The constructor
 * creates the inputs, lays them out and loads the defaults by reading a null map. Reading and
 * writing both go through a temporary generator built with the same object-list mode, which
 * translates between the inputs and the settings map.
 */
#include "gui/generatorwidgets/CombinedGeneratorWidget.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/FileDialogs.h"
#include "generators/distributions/widgets/CenterDistributionWidget.h"
#include "generators/distributions/widgets/OrientationDistributionWidget.h"
#include "generators/distributions/widgets/ValueDistributionWidget.h"
#include "generators/objectgenerators/CombinedGenerator.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace tessaro {

CombinedGeneratorWidget::CombinedGeneratorWidget(int objectListMode) : m_mode(objectListMode)
{
    scale = new ValueDistributionWidget(QStringLiteral("Scaling Factor"), 1.0, QStringLiteral("1"), 31);
    orientation = new OrientationDistributionWidget(QStringLiteral("Orientation"), 31);
    center = new CenterDistributionWidget(QStringLiteral("Center"), 1.0, QStringLiteral("m"), 15, false);
    fileEdit = new QLineEdit(this);
    browseButton = new QPushButton(QStringLiteral("Browse ..."), this);
    const QString tip = QStringLiteral("Choose a file which contains only one 'CombinedObject'.");
    fileEdit->setToolTip(tip);
    browseButton->setToolTip(tip);

    auto* grid = new QGridLayout(this);
    grid->setColumnMinimumWidth(0, 100);
    grid->setColumnStretch(1, 2);
    // Counting the rows leaves no gap when the centre is left out: the file row is 3 in mode 0 and
    // 2 otherwise.
    int row = 0;
    grid->addWidget(scale, row++, 0, 1, 2);
    grid->addWidget(orientation, row++, 0, 1, 2);
    if (m_mode == 0) {
        grid->addWidget(center, row++, 0, 1, 2);
    } else {
        // The centre input exists in the other modes too, since reading, writing and setUnit() use
        // it unconditionally. Without a layout it needs an explicit parent, which deletes it, and
        // hiding keeps it from appearing over the other inputs.
        center->setParent(this);
        center->hide();
    }
    grid->addWidget(fileEdit, row, 0);
    grid->addWidget(browseButton, row, 1);
    connect(browseButton, &QPushButton::clicked, this, &CombinedGeneratorWidget::browseClicked);
    // Comes last because it fills the inputs created above.
    readFromMap(nullptr);
}

void CombinedGeneratorWidget::writeToMap(SettingsMap& map)
{
    CombinedGenerator generator(m_mode);
    generator.center = center->getDistribution();
    generator.scale = scale->getDistribution();
    generator.orientation = orientation->getDistribution();
    generator.setFileName(fileEdit->text());
    generator.writeToMap(map);
}

void CombinedGeneratorWidget::readFromMap(const SettingsMap* map)
{
    // A null map or a missing sub-block leaves the defaults in place, so the call then resets the
    // inputs.
    CombinedGenerator generator(m_mode);
    if (map) {
        if (std::unique_ptr<SettingsMap> block = map->makeSubMap())
            generator.readFromMap(*block, Release2017);
    }
    center->setDistribution(generator.center);
    scale->setDistribution(generator.scale);
    orientation->setDistribution(generator.orientation);
    fileEdit->setText(generator.fileName());
    m_unitFactor = 1.0;
}

void CombinedGeneratorWidget::setUnit(double factor, const QString& unit)
{
    m_unitFactor = factor;
    center->setUnit(factor, unit);
}

void CombinedGeneratorWidget::setViewMode(bool expanded)
{
    scale->setVisible(expanded);
    fileEdit->setVisible(expanded);
    browseButton->setVisible(expanded);
    // Outside mode 0 the centre must stay hidden, as it has no place in the grid. The orientation
    // is left visible in both views.
    if (m_mode == 0)
        center->setVisible(expanded);
}

void CombinedGeneratorWidget::browseClicked()
{
    const QString file = selectFile(QStringLiteral("TadFile"), QStringLiteral("Tessaro Analytic Data (*.tad)"),
                                    nullptr, this);
    // An empty result means that no file was chosen, and the previous name is kept.
    if (!file.isEmpty())
        fileEdit->setText(file);
}

}  // namespace tessaro
