/*
 * Wraps a histogram widget as a result panel and derives three small panels from it, one per kind
 * of volume result. The shared class creates the widget and moves its settings through the block
 * "Histogram"; the derived classes build the layout and name the module for the run.
 */
#include "gui/results/postprocessing/VolumeHistogramPostWidget.h"

#include "gui/widgets/HistogramWidget.h"

#include <QGridLayout>
#include <QGroupBox>

namespace tessaro {

QLayout* VolumeHistogramPostWidget::createOptionsLayout()
{
    auto* box = new QGroupBox(QStringLiteral("Volume Histogram"));
    auto* grid = new QGridLayout(box);
    // Created here and not in a constructor, so reading or writing needs buildLayout() to have run
    // first.
    m_histogram = new HistogramWidget;
    grid->addWidget(m_histogram, 0, 0);
    auto* outer = new QGridLayout;
    outer->addWidget(box, 0, 0);
    return outer;
}

void VolumeHistogramPostWidget::writeInputs(SettingsMap& map)
{
    map.push(QStringLiteral("Histogram"));
    m_histogram->getSettings(map);
    map.pop(1);
}

void VolumeHistogramPostWidget::readInputs(SettingsMap& map)
{
    map.push(QStringLiteral("Histogram"));
    m_histogram->setSettings(map);
    map.pop(1);
}

AnalyzeObPostWidget::AnalyzeObPostWidget(ResultPage page)
    : VolumeHistogramPostWidget(std::move(page))
{
    // The shared base class does not build the layout itself, so each of the three constructors
    // has to.
    buildLayout();
}

void AnalyzeObPostWidget::runPostProcessing(SettingsMap& options)
{
    // The word is passed on as the module name for messages; which command runs is decided by the
    // page's command name.
    runTwin(options, QStringLiteral("Substrel"));
}

ComponentPostWidget::ComponentPostWidget(ResultPage page)
    : VolumeHistogramPostWidget(std::move(page))
{
    buildLayout();
}

void ComponentPostWidget::runPostProcessing(SettingsMap& options)
{
    runTwin(options, QStringLiteral("Substrel"));
}

WaterShedPostWidget::WaterShedPostWidget(ResultPage page)
    : VolumeHistogramPostWidget(std::move(page))
{
    buildLayout();
}

void WaterShedPostWidget::runPostProcessing(SettingsMap& options)
{
    runTwin(options, QStringLiteral("Lacuvar"));
}

}  // namespace tessaro
