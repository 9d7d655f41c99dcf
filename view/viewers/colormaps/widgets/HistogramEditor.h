#pragma once

#include "view/vars/Var.h"

#include <QObject>
#include <QWidget>

#include <vector>

class QGridLayout;

namespace tessaro {

class LineDoubleSliderBox;

// The histogram of the shown field over its value range with two handles
// that select a run of bins; the selection drives the transparency and
// colour editors of the colour-map dialog.
class HistogramEditor : public QWidget
{
    Q_OBJECT

public:
    explicit HistogramEditor(QWidget* parent = nullptr);

    void setRange(double from, double to);
    void setData(const std::vector<float>& data, int bins);

    int lower() const { return m_lower; }
    int upper() const { return m_upper; }
    int bins() const { return m_bins; }
    const std::vector<float>& histogram() const { return m_histogram; }

signals:
    void SelectionChanged(std::vector<float> data, int size, double from, double to);

public slots:
    void ForceSelectionUpdate();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int handleColumn(int boundary) const;

    std::vector<float> m_histogram = std::vector<float>(32, 0.2f);
    int m_bins = 32;
    int m_lower = 0;
    int m_upper = 32;
    float m_from = 0.0f;
    float m_to = 100.0f;
    int m_drag = -1;
};

// Two value boxes, lower and upper, kept at least gap apart: moving one
// past the other pushes the other along.
class LinkedLineDoubleSliderBox : public QObject
{
    Q_OBJECT

public:
    // order true: the lower box in row, the upper one below; false the other way.
    LinkedLineDoubleSliderBox(const QString& lowerLabel, const QString& upperLabel, QGridLayout* layout, int row,
                              int column, double gap, bool withSlider, QWidget* parent, bool order,
                              Var<double>* lowerVariable = nullptr, Var<double>* upperVariable = nullptr);
    ~LinkedLineDoubleSliderBox() override;

    LineDoubleSliderBox* lowerBox() const { return m_lower; }
    LineDoubleSliderBox* upperBox() const { return m_upper; }

signals:
    void signalValueChanged(double lower, double upper);

public slots:
    void setRange(double minimum, double maximum);
    void slotValueChanged1(double value);
    void slotValueChanged2(double value);
    void setValues(double lower, double upper);
    void setEnabled(bool enabled);

private:
    LineDoubleSliderBox* m_lower;
    LineDoubleSliderBox* m_upper;
    double m_gap;
    bool m_emit = true;
};

}  // namespace tessaro
