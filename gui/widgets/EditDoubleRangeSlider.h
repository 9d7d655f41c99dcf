#pragma once

#include "view/vars/Var.h"

#include <QObject>

class QDoubleSpinBox;
class QGridLayout;
class QLabel;

namespace tessaro {

class RangeSlider;

// A floating-point interval in one grid row: optional label, low and high
// spin boxes, and a range slider showing both values in percent of the low
// box's range. Two optional variables follow the values and are followed.
class EditDoubleRangeSlider : public QObject
{
    Q_OBJECT

public:
    EditDoubleRangeSlider(const QString& label, QGridLayout* layout, int row, int column, double gap, bool showLabel,
                          bool integer, QObject* parent = nullptr, Var<double>* lowVariable = nullptr,
                          Var<double>* highVariable = nullptr);

    double lowValue() const;
    double highValue() const;
    QDoubleSpinBox* lowBox() const { return m_low; }
    QDoubleSpinBox* highBox() const { return m_high; }
    RangeSlider* slider() const { return m_slider; }

signals:
    void signalValueChanged(double low, double high);
    void signalValueLowChanged(double value);
    void signalValueHighChanged(double value);

public slots:
    void setRange(double minimum, double maximum);
    void setDelta(double gap);
    void setValues(double low, double high);
    void setValueLow(double value);
    void setValueHigh(double value);
    void setToolTip(const QString& text);
    void setText(const QString& text);

private slots:
    void UpdateBoxValues(int low, int high);
    void EmitSignal();
    void DoubletoSliderLow(double value);
    void DoubletoSliderHigh(double value);

private:
    int toSlider(double value) const;
    double fromSlider(int position) const;

    QDoubleSpinBox* m_low;
    QDoubleSpinBox* m_high;
    QLabel* m_label = nullptr;
    RangeSlider* m_slider;
    double m_gap;
    bool m_lowGuard = false;
    bool m_highGuard = false;
};

}  // namespace tessaro
