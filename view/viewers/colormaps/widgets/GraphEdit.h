#pragma once

#include "view/viewers/colormaps/TransparencyPoint.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class QDoubleSpinBox;
class QPushButton;
class QSpinBox;

namespace tessaro {

// The transparency curve of the colour-map dialog: points of transparency
// 0..1 over the position axis 0..Max, drawn over a grey histogram. A press
// selects a point or the gap between two (a press on a point's square
// starts a drag); the first and last point keep their positions.
class GraphEdit_I : public QWidget
{
    Q_OBJECT

public:
    explicit GraphEdit_I(int steps, QWidget* parent = nullptr);
    ~GraphEdit_I() override;

    // The vertical margin shared by every curve: 20 until the first paint
    // sets it to the font's ascent.
    static int& margin();

    // The points in order, linked; the dialog stores and restores them.
    std::vector<TransparencyPoint> points() const;
    void setPoints(const std::vector<TransparencyPoint>& points);
    std::size_t pointCount() const { return m_points.size(); }
    const TransparencyPoint& point(std::size_t i) const { return *m_points[i]; }

    int maximum() const { return m_max; }
    void setMaximum(int max) { m_max = max; }
    int selectedIndex() const { return m_selected; }
    bool isGapSelected() const { return m_gapSelected; }
    const std::vector<float>& histogram() const { return m_histogram; }
    // Two points (0, 0.8) and (32, 0.8); the selection is cleared.
    void resetToDefaults();

    // Pixel column of a position and row of a value for the widget's size.
    float columnOf(std::int32_t position) const;
    float rowOf(double value) const;

    double from = 0.0;
    double to = 100.0;

signals:
    void dotSelected();
    void gapSelected();
    void valueChanged();
    void NothingSelected();

public slots:
    void SetValue(int position, double value);
    void SetDiscreteSize(int max, std::vector<float>& histogram, int size);
    void AddDelete();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void link();
    void removePoint(std::size_t i);
    bool inPointZone(std::size_t i, float x) const;
    bool inGapZone(std::size_t i, float x) const;
    void pointZone(std::size_t i, float& left, float& right) const;
    void gapZone(std::size_t i, float& left, float& right) const;
    // Moves the dragged point to pixel (x, y); emits only during a drag.
    // y in double: a typed value goes through it and back unchanged.
    void moveTo(float x, double y, bool emitChange);
    void emitUpdating(void (GraphEdit_I::*signal)());

    std::vector<std::unique_ptr<TransparencyPoint>> m_points;
    std::vector<float> m_histogram;
    int m_histogramSize;
    int m_max;
    int m_selected = -1;
    bool m_gapSelected = false;
    int m_dragged = -1;
    bool m_updating = false;
};

// The transparency editor: the curve above the position and transparency
// boxes and the add/delete button, which follow the curve's selection.
class GraphEdit : public QWidget
{
    Q_OBJECT

public:
    explicit GraphEdit(QWidget* parent = nullptr);

    GraphEdit_I* graph() const { return m_graph; }
    QPushButton* addButton() const { return m_add; }
    QSpinBox* positionBox() const { return m_position; }
    QDoubleSpinBox* transparencyBox() const { return m_transparency; }
    int positionCount() const { return m_count; }

    void SetHistogram(std::vector<float>& data, int size, double from, double to);

signals:
    void ForceSelectionUpdate();
    void SendPositions(std::vector<int> positions);

public slots:
    void DotSelected();
    void GapSelected();
    void NothingSelected();
    void valueChanged();
    void SetVal(int dummy);
    void SetVal(double dummy);
    void SetDiscreteSize(int count);
    void RequestPositions();
    void ResetToDefaults();

private:
    void showSelection();

    GraphEdit_I* m_graph;
    QPushButton* m_add;
    QSpinBox* m_position;
    QDoubleSpinBox* m_transparency;
    int m_count = 32;
};

}  // namespace tessaro
