#pragma once

#include <QWidget>

#include <vector>

class QGridLayout;

namespace tessaro {

class ComboInput;
class DistributionTableWidget;
class DoubleInput;
class InputGroup;
class SettingsMap;
class UintInput;

// The options of the result viewer's histogram tab: the histogram options
// without plot ranges, plus binning by user-given thresholds kept in a
// table and stored under "ThresholdValue".
class HistogramWidget2015 : public QWidget
{
    Q_OBJECT

public:
    HistogramWidget2015();

    bool setSettings(SettingsMap& map);
    bool getSettings(SettingsMap& map);
    bool check(QString& message);

    // Cells that are not numbers read as 0.
    std::vector<double> getThresholds() const;
    // An empty list leaves one row holding 0.
    void setThresholds(std::vector<double> thresholds);
    void setMode(int index);
    void setDiameterAxis(bool diameter);
    void setYAxisIndex(int index);
    void setMinimalValue(double value);
    void setMaximalValue(double value);
    void setNumberOfBins(unsigned bins);
    bool isDiameterAxis() const;

    DistributionTableWidget* thresholdTable() const { return m_table; }
    DoubleInput* minimalValueInput() const { return m_minimal; }
    UintInput* binsInput() const { return m_bins; }

public slots:
    void histoModeChanged(int index);
    void xAxisChanged(int index);

private:
    QGridLayout* m_grid;
    InputGroup* m_group;
    ComboInput* m_xAxis;
    ComboInput* m_yAxis;
    ComboInput* m_mode;
    DoubleInput* m_minimal;
    DoubleInput* m_maximal;
    UintInput* m_bins;
    DistributionTableWidget* m_table;
};

}  // namespace tessaro
