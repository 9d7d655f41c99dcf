#pragma once

#include "view/vars/Var.h"

#include <QDoubleValidator>
#include <QLineEdit>
#include <QObject>

class QCheckBox;
class QGridLayout;
class QLabel;

namespace tessaro {

class RangeSlider;

// A floating-point interval in one grid row with the numbers in exponent
// notation: check box or label, low edit, range slider, high edit. The
// slider shows both values in percent of the range kept by the range
// holder, whose top lies 1.0001 times above the given upper bound.
class LineRangeSlider : public QObject
{
    Q_OBJECT

public:
    // Puts back the text it had when it got the focus when it loses the
    // focus with input its validator does not accept.
    class MyQLineEdit : public QLineEdit
    {
    public:
        using QLineEdit::QLineEdit;

    protected:
        void focusInEvent(QFocusEvent* event) override;
        void focusOutEvent(QFocusEvent* event) override;

    private:
        QString m_saved;
    };

    // showLabel has no effect: without a check box the label is always shown.
    LineRangeSlider(const QString& label, QGridLayout* layout, int row, int column, double gap, bool showLabel,
                    QObject* parent = nullptr, Var<double>* lowVariable = nullptr,
                    Var<double>* highVariable = nullptr, bool checkable = false);

    double lowValue() const { return m_lowValue; }
    double highValue() const { return m_highValue; }
    MyQLineEdit* lowEdit() const { return m_lowEdit; }
    MyQLineEdit* highEdit() const { return m_highEdit; }
    RangeSlider* slider() const { return m_slider; }
    QCheckBox* checkBox() const { return m_check; }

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
    void LinetoSliderLow();
    void LinetoSliderHigh();
    void setUse(bool use);

private:
    int toSlider(double value) const;
    double fromSlider(int position) const;
    static void showValue(QLineEdit* edit, double value);
    void showValues();
    void placeHandles();

    MyQLineEdit* m_lowEdit;
    MyQLineEdit* m_highEdit;
    RangeSlider* m_slider;
    double m_gap;
    QDoubleValidator m_rangeHolder;
    double m_lowValue = 0;
    double m_highValue = 0;
    QCheckBox* m_check = nullptr;
    QLabel* m_label = nullptr;
};

}  // namespace tessaro
