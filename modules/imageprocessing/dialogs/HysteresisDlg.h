#pragma once

#include <QObject>

#include <cstdint>
#include <vector>

class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QWidget;

namespace tessaro {

struct CurveStyle;
class GraphWidget;
class ImageProcessingDlg;
class SettingsMap;

// The two-threshold controls of the image-processing dialog: the
// "Hysteresis Filter" page, which binarises the image in place, and the rows
// the thresholding page shows for its method "Hysteresis", where the pair
// becomes the thresholding command's two thresholds instead. Both pairs keep
// lower <= upper through their sliders.
class HysteresisDlg : public QObject
{
    Q_OBJECT

public:
    explicit HysteresisDlg(ImageProcessingDlg* owner);

    // The filter page; the owner's page tree takes it.
    QGroupBox* filterPage() const { return m_page; }
    // Lays the hidden rows into the thresholding page's grid (rows 2, 3, 5);
    // singleRows are the page's widgets that give way to them.
    void addThresholdingControls(QGridLayout* grid, const std::vector<QWidget*>& singleRows);
    void resetRanges();
    void hideHysteresisControls();
    void showHysteresisControls();
    bool isActive() const { return m_hysteresisActive; }
    void segmentationLists(std::vector<std::uint32_t>& thresholds, std::vector<std::int32_t>& ids) const;
    void addHistogramMarkers(GraphWidget& graph, const CurveStyle& style, double yMax, double offset) const;
    // "ThresholdValue" = [lower, upper] under the map's current prefix.
    void writeThresholds(SettingsMap& map) const;

    int filterLower() const { return m_filterLower; }
    int filterUpper() const { return m_filterUpper; }
    int pageLower() const { return m_pageLower; }
    int pageUpper() const { return m_pageUpper; }
    QSpinBox* filterLowerBox() const { return m_filterLowerBox; }
    QSpinBox* filterUpperBox() const { return m_filterUpperBox; }
    QSlider* filterLowerSlider() const { return m_filterLowerSlider; }
    QSlider* filterUpperSlider() const { return m_filterUpperSlider; }
    QPushButton* filterApplyButton() const { return m_apply; }
    QSpinBox* pageLowerBox() const { return m_pageLowerBox; }
    QSpinBox* pageUpperBox() const { return m_pageUpperBox; }
    QSlider* pageLowerSlider() const { return m_pageLowerSlider; }
    QSlider* pageUpperSlider() const { return m_pageUpperSlider; }
    QLabel* uncertainSwatch() const { return m_swatch; }

public slots:
    void upperThresholdValueChangedThroughSlider(int value);
    void upperThresholdValueChangedThroughSpinbox(int value);
    void lowerThresholdValueChangedThroughSlider(int value);
    void lowerThresholdValueChangedThroughSpinbox(int value);
    void hysteresisThresholdCallee();
    void upperGThresholdValueChangedThroughSlider(int value);
    void upperGThresholdValueChangedThroughSpinbox(int value);
    void lowerGThresholdValueChangedThroughSlider(int value);
    void lowerGThresholdValueChangedThroughSpinbox(int value);

private:
    void buildFilterPage();

    ImageProcessingDlg* m_owner;
    bool m_hysteresisActive = false;
    int m_filterUpper = 0, m_filterLower = 0;
    int m_pageUpper = 0, m_pageLower = 0;

    QGroupBox* m_page = nullptr;
    QSpinBox* m_filterLowerBox = nullptr;
    QSpinBox* m_filterUpperBox = nullptr;
    QSlider* m_filterLowerSlider = nullptr;
    QSlider* m_filterUpperSlider = nullptr;
    QPushButton* m_apply = nullptr;

    QLabel* m_pageLowerLabel = nullptr;
    QLabel* m_pageUpperLabel = nullptr;
    QSpinBox* m_pageLowerBox = nullptr;
    QSpinBox* m_pageUpperBox = nullptr;
    QSlider* m_pageLowerSlider = nullptr;
    QSlider* m_pageUpperSlider = nullptr;
    QLabel* m_uncertainLabel = nullptr;
    QLabel* m_swatch = nullptr;
    std::vector<QWidget*> m_singleRows;
};

}  // namespace tessaro
