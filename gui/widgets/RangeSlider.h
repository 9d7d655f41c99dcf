#pragma once

#include <QAbstractSlider>
#include <QStyle>

class QStyleOptionSlider;

namespace tessaro {

// A horizontal slider with two handles: the lower value is the base
// slider's value, the upper one is kept here, and the two stay at least the
// gap apart. A value set from code that pushes the other handle is reported
// at once; a drag reports every move that changed a value.
class RangeSlider : public QAbstractSlider
{
    Q_OBJECT

public:
    // The base slider's range, 0 to 99; the upper handle at the maximum.
    explicit RangeSlider(int gap, QWidget* parent = nullptr);
    RangeSlider(int gap, int minimum, int maximum, QWidget* parent = nullptr);

    int lowerValue() const { return value(); }
    int upperValue() const { return m_upper; }
    int delta() const { return m_gap; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void valueChanged(int lower, int upper);

public slots:
    void setValueLow(int value);
    void setValueHigh(int value);
    // Minimum first, then maximum; the base clamps the lower value only.
    void setRange(int minimum, int maximum);
    void setValues(int lower, int upper);
    void setDelta(int gap);
    void EmitSignals();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Handle 1 lower, 2 upper; any other number changes nothing.
    void setHandleValue(int value, int handle);
    void initStyleOption(QStyleOptionSlider* option, int handleValue) const;
    int pixelPosToRangeValue(int pos, int handleValue) const;
    int pick(const QPoint& point) const;
    QRect handleRect(int handleValue) const;
    // Moves the active handle to the pointer and reports a pending change.
    void dragTo(const QPoint& point);

    int m_upper = 0;
    int m_gap = 0;
    QStyle::SubControl m_pressed = QStyle::SC_None;
    int m_activeHandle = 0;
    int m_clickOffset = 0;
    bool m_pending = false;
};

}  // namespace tessaro
