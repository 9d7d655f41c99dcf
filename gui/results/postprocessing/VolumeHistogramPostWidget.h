#pragma once

#include "gui/results/postprocessing/PostProcessingWidget.h"

namespace tessaro {

class HistogramWidget;

// Re-bins a stored volume distribution with the options of a histogram
// widget, written to and read from the block "Histogram".
class VolumeHistogramPostWidget : public PostProcessingWidget
{
    Q_OBJECT

public:
    QLayout* createOptionsLayout() override;
    void writeInputs(SettingsMap& map) override;
    void readInputs(SettingsMap& map) override;

    HistogramWidget* histogram() const { return m_histogram; }

protected:
    using PostProcessingWidget::PostProcessingWidget;

private:
    HistogramWidget* m_histogram = nullptr;
};

// Object volumes of "Substrel:AnalyzeObjects".
class AnalyzeObPostWidget : public VolumeHistogramPostWidget
{
    Q_OBJECT

public:
    explicit AnalyzeObPostWidget(ResultPage page);
    void runPostProcessing(SettingsMap& options) override;
};

// Connected components of "Substrel:ComponentAnalysis".
class ComponentPostWidget : public VolumeHistogramPostWidget
{
    Q_OBJECT

public:
    explicit ComponentPostWidget(ResultPage page);
    void runPostProcessing(SettingsMap& options) override;
};

// Watershed pores of "Lacuvar:WaterShed".
class WaterShedPostWidget : public VolumeHistogramPostWidget
{
    Q_OBJECT

public:
    explicit WaterShedPostWidget(ResultPage page);
    void runPostProcessing(SettingsMap& options) override;
};

}  // namespace tessaro
