/*
 * Lets the user redraw a stored pore size distribution with another quantity, unit, style or axis
 * range. The inputs are created in one group and written to and read from the block "Histogram" of
 * a settings map. Three combo boxes drive other inputs through slots: the range boxes show or hide
 * their minimum and maximum fields, and the length unit rescales the x limits. Loading stored
 * values calls the same slots by hand, so the panel matches its boxes afterwards. Apply hands the
 * options to runTwin().
 */
#include "gui/results/postprocessing/PoreSizeWidget.h"

#include "core/text/TextFormat.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/InputGroup.h"

#include <QGridLayout>
#include <QGroupBox>

namespace tessaro {

PoreSizeWidget::PoreSizeWidget(ResultPage page)
    : PostProcessingWidget(std::move(page))
{
    buildLayout();
}

QLayout* PoreSizeWidget::createOptionsLayout()
{
    auto* box = new QGroupBox(QStringLiteral("Volume Histogram"));
    auto* grid = new QGridLayout(box);
    m_group = new InputGroup(this);
    const QString none;
    auto* relative = new ComboInput(m_group, QStringLiteral("Relative Histogram"), QStringLiteral("RelativeHistogram"),
                                    QStringLiteral("Volume;Volume Fraction;dV / d(log(Diameter))"),
                                    QStringLiteral("Volume;VolumeFraction;VolumeDistribution"), none);
    // The order matters: unitChanged() takes index 1 as micrometres. The key word "micron" goes
    // into the map, while the shown text comes from micrometreText().
    m_lengthUnit = new ComboInput(m_group, QStringLiteral("Length Unit"), QStringLiteral("LengthUnit"),
                                  QStringLiteral("m;") + micrometreText(), QStringLiteral("m;micron"), none);
    auto* fraction = new ComboInput(m_group, QStringLiteral("Fraction Unit"), QStringLiteral("FractionUnit"),
                                    QStringLiteral("%;1"), QStringLiteral("Percentage;Fraction"), none);
    auto* style = new ComboInput(m_group, QStringLiteral("Histogram Style"), QStringLiteral("DrawStyle"),
                                 QStringLiteral("Lines;Bars"), QStringLiteral("Lines;Bars"), none);
    m_xRange = new ComboInput(m_group, QStringLiteral("X-Axis Range"), QStringLiteral("XAxisRange"),
                              QStringLiteral("Automatic;Give Min. and Max."), QStringLiteral("Auto;MinMax"), none);
    m_xMin = new DoubleInput(m_group, QStringLiteral("X-Axis Min. Value"), QStringLiteral("XAxisMinValue"),
                             QStringLiteral("m"), none, none);
    m_xMax = new DoubleInput(m_group, QStringLiteral("X-Axis Max. Value"), QStringLiteral("XAxisMaxValue"),
                             QStringLiteral("m"), none, none);
    m_yRange = new ComboInput(m_group, QStringLiteral("Y-Axis Range"), QStringLiteral("YAxisRange"),
                              QStringLiteral("Automatic;Give Min. and Max."), QStringLiteral("Auto;MinMax"), none);
    m_yMin = new DoubleInput(m_group, QStringLiteral("Y-Axis Min. Value"), QStringLiteral("YAxisMinValue"), none,
                             none, none);
    m_yMax = new DoubleInput(m_group, QStringLiteral("Y-Axis Max. Value"), QStringLiteral("YAxisMaxValue"), none,
                             none, none);
    auto* logX = new BoolInput(m_group, QStringLiteral("Log. Scale on X-Axis"), QStringLiteral("LogScaleX"), none);
    relative->addToLayout(grid, 0, 0);
    m_lengthUnit->addToLayout(grid, 1, 0);
    fraction->addToLayout(grid, 2, 0);
    style->addToLayout(grid, 3, 0);
    m_xRange->addToLayout(grid, 4, 0);
    m_xMin->addToLayout(grid, 5, 0);
    m_xMax->addToLayout(grid, 6, 0);
    m_yRange->addToLayout(grid, 7, 0);
    m_yMin->addToLayout(grid, 8, 0);
    m_yMax->addToLayout(grid, 9, 0);
    logX->addToLayout(grid, 10, 0);
    // Connected once the limit inputs exist, since the slots use them without a null check. A
    // combo box that is being filled changes its index and would otherwise call them too early.
    connect(m_xRange, &QComboBox::currentIndexChanged, this, &PoreSizeWidget::xRangeChanged);
    connect(m_yRange, &QComboBox::currentIndexChanged, this, &PoreSizeWidget::yRangeChanged);
    connect(m_lengthUnit, &QComboBox::currentIndexChanged, this, &PoreSizeWidget::unitChanged);
    auto* outer = new QGridLayout;
    outer->addWidget(box, 0, 0);
    return outer;
}

void PoreSizeWidget::writeInputs(SettingsMap& map)
{
    map.push(QStringLiteral("Histogram"));
    m_group->write(map);
    map.pop(1);
}

void PoreSizeWidget::readInputs(SettingsMap& map)
{
    // The pop() must match the push(), or the caller's map would stay inside the block.
    map.push(QStringLiteral("Histogram"));
    m_group->read(map);
    map.pop(1);
    // QComboBox signals an index only when it changes. If the stored choice equals the one already
    // set, such as "Auto" at index 0, no slot would run and the limit fields would keep their old
    // visibility.
    xRangeChanged(m_xRange->currentIndex());
    yRangeChanged(m_yRange->currentIndex());
    unitChanged(m_lengthUnit->currentIndex());
}

void PoreSizeWidget::runPostProcessing(SettingsMap& options)
{
    runTwin(options, QStringLiteral("Lacuvar"));
}

void PoreSizeWidget::xRangeChanged(int index)
{
    // Index 0 is "Automatic", which needs no limits. Hidden fields keep their values and stay in
    // the group.
    if (index != 0) {
        m_xMin->show();
        m_xMax->show();
    } else {
        m_xMin->hide();
        m_xMax->hide();
    }
}

void PoreSizeWidget::yRangeChanged(int index)
{
    if (index != 0) {
        m_yMin->show();
        m_yMax->show();
    } else {
        m_yMin->hide();
        m_yMax->hide();
    }
}

void PoreSizeWidget::unitChanged(int index)
{
    const QString unit = index == 1 ? micrometreText() : QStringLiteral("m");
    // The factor turns metres into the shown unit: a limit of 0.0001 m appears as 100 in
    // micrometres. The map still receives metres. The y limits carry no unit and are not touched.
    const double factor = index == 1 ? 1e6 : 1.0;
    m_xMin->setUnit(unit, factor);
    m_xMax->setUnit(unit, factor);
}

}  // namespace tessaro
