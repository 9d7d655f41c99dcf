#pragma once

#include "gui/util/HistogramSettings.h"

#include <QWidget>

class QGridLayout;

namespace tessaro {

class ComboInput;
class DoubleInput;
class InputGroup;
class SettingsMap;
class UintInput;

// The histogram options of the object, pore and statistics dialogs: axes,
// binning mode, range and bins, and the plot ranges of both axes, one input
// per grid row. Inputs that the current choices make meaningless are hidden.
class HistogramWidget : public QWidget
{
    Q_OBJECT

public:
    HistogramWidget();

    bool setSettings(SettingsMap& map);
    bool getSettings(SettingsMap& map);
    // The record's own check first, then the inputs' checks.
    bool check(QString& message);
    const HistogramSettings& settings() const { return m_settings; }

    ComboInput* xAxisInput() const { return m_xAxis; }
    ComboInput* modeInput() const { return m_mode; }
    DoubleInput* minimalValueInput() const { return m_minimal; }
    DoubleInput* maximalValueInput() const { return m_maximal; }
    UintInput* binsInput() const { return m_bins; }
    DoubleInput* xAxisMinInput() const { return m_xMin; }
    DoubleInput* yAxisMaxInput() const { return m_yMax; }

public slots:
    void histoModeChanged(int index);
    void xAxisChanged(int index);
    void xRangeChanged(int index);
    void yRangeChanged(int index);

private:
    void collect();

    QGridLayout* m_grid;
    InputGroup* m_group;
    ComboInput* m_xAxis;
    ComboInput* m_yAxis;
    ComboInput* m_mode;
    DoubleInput* m_minimal;
    DoubleInput* m_maximal;
    UintInput* m_bins;
    ComboInput* m_xRange;
    DoubleInput* m_xMin;
    DoubleInput* m_xMax;
    ComboInput* m_yRange;
    DoubleInput* m_yMin;
    DoubleInput* m_yMax;
    HistogramSettings m_settings;
};

}  // namespace tessaro
