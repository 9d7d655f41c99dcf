#pragma once

#include "gui/widgets/LineRangeSlider.h"
#include "view/vars/Var.h"

#include <QObject>

class QDoubleValidator;
class QGridLayout;
class QLabel;
class QSlider;

namespace tessaro {

// A floating-point number in exponent notation in one grid row: optional
// label, an edit spanning editWidth columns, optional slider showing the
// value in percent of the validator's range. The validator is attached, so
// text it does not accept is undone when the edit loses the focus.
class LineDoubleSliderBox : public QObject
{
    Q_OBJECT

public:
    using MyQLineEdit = LineRangeSlider::MyQLineEdit;

    LineDoubleSliderBox(const QString& label, QGridLayout* layout, int row, int column, bool withLabel,
                        bool withSlider, QWidget* parent = nullptr, int editWidth = 1,
                        Var<double>* variable = nullptr);

    double value() const { return m_value; }
    QLabel* label() const { return m_label; }
    MyQLineEdit* edit() const { return m_edit; }
    QSlider* slider() const { return m_slider; }

signals:
    void signalValueChanged(double value);

public slots:
    // The validator's range only; value, edit and slider stay.
    void setRange(double minimum, double maximum);
    // Ignores the present value and values that are not finite.
    void setValue(double value);
    void setEnabled(bool enabled);
    void setDisabled(bool disabled);
    void setVisible(bool visible);

private slots:
    void slotEditValueChanged();
    void slotSliderValueChanged(int position);

private:
    int toSlider(double value) const;

    QLabel* m_label = nullptr;
    MyQLineEdit* m_edit;
    QSlider* m_slider = nullptr;
    QDoubleValidator* m_validator;
    double m_value = 0;
};

}  // namespace tessaro
