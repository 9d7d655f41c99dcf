#pragma once

#include <QObject>

#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;

namespace tessaro {

// A time in one grid row: label, spin box in the chosen unit, unit box.
// The value is kept in seconds, so a unit switch changes the number shown
// and keeps the time. Kind 0 offers "ms" and "s"; other kinds have no unit
// and use the factor 1.
class EditDoubleComboBox : public QObject
{
    Q_OBJECT

public:
    EditDoubleComboBox(const QString& label, int kind, QGridLayout* layout, int row, int column,
                       QWidget* parent = nullptr);

    double value() const { return m_value; }
    QDoubleSpinBox* spinBox() const { return m_spin; }
    QComboBox* unitBox() const { return m_units; }

signals:
    void signalValueChanged(double value);

public slots:
    void slotSpinValueChanged(double value);
    void slotCurrentIndexChanged(int index);

private:
    double factor(int index) const;

    QLabel* m_label;
    QDoubleSpinBox* m_spin;
    QComboBox* m_units;
    std::vector<double> m_factors;
    double m_value = 0;
};

}  // namespace tessaro
