#pragma once

#include "view/viewers/colormaps/ColorPoint.h"

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class QPainter;

namespace tessaro {

// The colour strip of the colour-map dialog: colour cells over the discrete
// position axis 0..Size with the colour points as handles. A press selects a
// point or the gap between two points (and starts a drag on an inner
// point's handle); the slots edit the selection.
//
//   ColorInterpolationPicker strip;
//   strip.setPoints(ColorTransferFunction::preset("Default").colors());
class ColorInterpolationPicker : public QWidget
{
    Q_OBJECT

public:
    explicit ColorInterpolationPicker(QWidget* parent = nullptr);
    ~ColorInterpolationPicker() override;

    // The vertical margin shared with the histogram editor: 20 until a paint
    // or the dialog sets it from a font's ascent.
    static int& margin();

    // The points by increasing position, linked in that order. The dialog
    // reads and replaces them when it loads, stores or applies a preset.
    std::vector<ColorPoint> points() const;
    void setPoints(const std::vector<ColorPoint>& points);
    std::size_t pointCount() const { return m_points.size(); }
    const ColorPoint& point(std::size_t i) const { return *m_points[i]; }

    std::int32_t discreteSize() const { return m_size; }
    int selectedIndex() const { return m_selected; }
    bool isGapSelected() const { return m_gapSelected; }
    // The selected point's position; 0 with nothing or a gap selected.
    std::int32_t selectedPosition() const;

    void setInterpolationMode(std::int32_t mode);
    // Moves the dragged point to a pixel column (inColumns) or a position.
    void moveDraggedPoint(int value, bool inColumns);
    // The points' pixel columns for the widget's width, as a paint sets them.
    void updateColumns();
    // Drops every point for the two reset colours (0: blue, 32: red) in HSV.
    void resetColors();
    // As many points as positions, at those positions: points appended
    // after the last take pseudo-random colours and its blend mode.
    void setPositions(const std::vector<int>& positions);

    // Data values of position 0 and Size, for the labels only.
    float from = 0.0f;
    float to = 100.0f;

signals:
    void dotSelected();
    void gapSelected();
    void valueChanged(int value);
    void nothingSelected();

public slots:
    void SetDiscreteSize(int size);
    void SetColor(const QColor& color);
    void Align();
    void AddDelete();
    void SetValue(int value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void link();
    void removePoint(std::size_t i);
    bool gapExists(std::size_t i) const;
    bool inGapZone(std::size_t i, int column) const;
    // Left end and width of the zone of a point (gap false) or of the gap
    // after it.
    void zoneBounds(std::size_t i, bool gap, int& left, int& right) const;
    void emitDotSelected();
    void emitValue();
    float cellWidth() const;
    void drawColorBar(QPainter& painter) const;
    void drawLabels(QPainter& painter, bool inside, int cursorX) const;

    std::vector<std::unique_ptr<ColorPoint>> m_points;
    int m_dragged = -1;
    std::int32_t m_size = 32;
    int m_selected = -1;
    bool m_gapSelected = false;
    bool m_updating = false;
};

}  // namespace tessaro
