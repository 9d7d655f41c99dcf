#pragma once

#include "view/vars/Var.h"

#include <QObject>

class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QSlider;

namespace tessaro {

// A floating-point number in one grid row: label, spin box, optional slider
// showing the value in percent of the spin box's range. A bound variable
// follows the box and the box follows the variable.
class EditDoubleSliderBox : public QObject
{
    Q_OBJECT

public:
    EditDoubleSliderBox(const QString& label, QGridLayout* layout, int row, int column, bool withSlider,
                        QWidget* parent = nullptr, Var<double>* variable = nullptr);

    double value() const;
    // The slider is not moved.
    void setRange(double minimum, double maximum);
    void setDecimals(int decimals);
    QLabel* label() const { return m_label; }
    QDoubleSpinBox* spinBox() const { return m_spin; }
    QSlider* slider() const { return m_slider; }

signals:
    void signalValueChanged(double value);

public slots:
    void setValue(double value);
    void setVisible(bool visible);
    void setEnabled(bool enabled);

private slots:
    void slotSpinValueChanged(double value);
    void slotSliderValueChanged(int position);

private:
    QLabel* m_label;
    QDoubleSpinBox* m_spin;
    QSlider* m_slider = nullptr;
};

}  // namespace tessaro
