/*
 * Declares the pore size panel, whose combo boxes and limit fields are kept as members because
 * slots and accessors need them after the layout is built; the remaining inputs are reached
 * through the group alone.
 */
#pragma once

#include "gui/results/postprocessing/PostProcessingWidget.h"

namespace tessaro {

class ComboInput;
class DoubleInput;
class InputGroup;

// Re-plots a stored pore size distribution with other quantity, units,
// style and axis ranges.
class PoreSizeWidget : public PostProcessingWidget
{
    Q_OBJECT

public:
    explicit PoreSizeWidget(ResultPage page);

    QLayout* createOptionsLayout() override;
    void writeInputs(SettingsMap& map) override;
    void readInputs(SettingsMap& map) override;
    void runPostProcessing(SettingsMap& options) override;

    ComboInput* lengthUnitBox() const { return m_lengthUnit; }
    ComboInput* xRangeBox() const { return m_xRange; }
    ComboInput* yRangeBox() const { return m_yRange; }
    DoubleInput* xMinInput() const { return m_xMin; }
    DoubleInput* xMaxInput() const { return m_xMax; }
    DoubleInput* yMinInput() const { return m_yMin; }
    DoubleInput* yMaxInput() const { return m_yMax; }

public slots:
    // The slots take the new index of their combo box. They need the limit inputs, so they may run
    // only after createOptionsLayout().
    void xRangeChanged(int index);
    void yRangeChanged(int index);
    void unitChanged(int index);

private:
    // Null until buildLayout() has run in the constructor; reading and writing go through it.
    InputGroup* m_group = nullptr;
    ComboInput* m_lengthUnit = nullptr;
    ComboInput* m_xRange = nullptr;
    ComboInput* m_yRange = nullptr;
    DoubleInput* m_xMin = nullptr;
    DoubleInput* m_xMax = nullptr;
    DoubleInput* m_yMin = nullptr;
    DoubleInput* m_yMax = nullptr;
};

}  // namespace tessaro
