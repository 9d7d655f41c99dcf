#pragma once

#include <QWidget>

class QCheckBox;
class QGridLayout;
class QLabel;
class QSpinBox;

namespace tessaro {

class RangeSlider;

// An integer interval edited in one grid row: check box or label, low spin
// box, range slider, high spin box. The widget itself stays out of the
// layout; it couples its parts and reports through its own signals. With a
// check box the range can be switched off, and then setValue is ignored.
class EditRangeSlider : public QWidget
{
    Q_OBJECT

public:
    EditRangeSlider(const QString& label, QGridLayout* layout, int row, int column, int gap, bool showLabel,
                    QWidget* parent, bool checkable = false);

    // Both boxes and the slider; the caller sets the values afterwards.
    void setRange(int minimum, int maximum);
    void setToolTip(const QString& text);
    // Boxes and slider; the label or check box keeps its visibility.
    void setVisible(bool visible) override;

    int lowValue() const;
    int highValue() const;
    QSpinBox* lowBox() const { return m_low; }
    QSpinBox* highBox() const { return m_high; }
    RangeSlider* slider() const { return m_slider; }
    QCheckBox* checkBox() const { return m_check; }
    QLabel* label() const { return m_label; }

signals:
    void signalValueLowChanged(int value);
    void signalValueHighChanged(int value);
    void signalValueChanged(int low, int high);

public slots:
    void setValue(int low, int high);
    void setUse(bool use);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void UpdateBoxValues(int low, int high);
    void EmitSignal();
    void setValueLow();
    void setValueHigh();
    void setValueLowI();
    void setValueHighI();

private:
    QSpinBox* m_low;
    QSpinBox* m_high;
    RangeSlider* m_slider;
    QCheckBox* m_check = nullptr;
    QLabel* m_label = nullptr;
};

}  // namespace tessaro
