#pragma once

#include "view/vars/Var.h"

#include <QObject>

class QGridLayout;
class QLabel;
class QSlider;
class QSpinBox;

namespace tessaro {

// An integer in one grid row: optional label at the column, spin box in the
// next one, optional slider after it. Field and slider follow each other
// without loops; each change is reported once through signalValueChanged.
// A bound variable follows the box and the box follows the variable.
class EditSliderBox : public QObject
{
    Q_OBJECT

public:
    EditSliderBox(const QString& label, QGridLayout* layout, int row, int column, bool withSlider,
                  QWidget* parent = nullptr, Var<int>* variable = nullptr, bool withLabel = true);

    int getValue() const;
    void setLabel(const QString& text);
    void setToolTip(const QString& text);
    QLabel* label() const { return m_label; }
    QSpinBox* spinBox() const { return m_spin; }
    QSlider* slider() const { return m_slider; }

signals:
    void signalValueChanged(int value);

public slots:
    // Reports even when the value stays.
    void setRange(int minimum, int maximum);
    // Reports when the value changes.
    void setValue(int value);
    void setVisible(bool visible);
    void setEnabled(bool enabled);

private slots:
    void slotSpinValueChanged();
    void slotSliderValueChanged(int value);
    void slotDelta(int delta);

private:
    QLabel* m_label = nullptr;
    QSpinBox* m_spin;
    QSlider* m_slider = nullptr;
};

}  // namespace tessaro
