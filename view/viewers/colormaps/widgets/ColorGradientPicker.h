/*
 * Declares a widget that keeps one ColorInterpolationPicker together with the buttons, boxes and
 * labels that act on it, and lends them out as plain pointers for outside wiring. The selection
 * slots take the same arguments as the strip's signals, so the two can be connected directly.
 */
#pragma once

#include <QString>
#include <QWidget>

#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace tessaro {

class ColorInterpolationPicker;

// The colour part of the colour-map dialog: the colour strip above the
// position, point-colour, add/delete, distribute, colour-space and reset
// controls, which follow the strip's selection.
class ColorGradientPicker : public QWidget
{
    Q_OBJECT

public:
    explicit ColorGradientPicker(QWidget* parent = nullptr);

    ColorInterpolationPicker* strip() const { return m_strip; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* distributeButton() const { return m_distribute; }
    QPushButton* colorButton() const { return m_color; }
    QPushButton* resetButton() const { return m_reset; }
    QSpinBox* positionBox() const { return m_position; }
    QLabel* positionLabel() const { return m_positionLabel; }
    QComboBox* colorSpaceBox() const { return m_colorSpace; }

signals:
    // This signal and the slot setdiscretecolorcount differ in letter case alone, as do
    // SyncPositions and syncPositions. C++ treats them as separate functions, so a connect has to
    // spell them exactly.
    void SetDiscreteColorCount(int count);
    void SyncPositions();

public slots:
    void dotSelected();
    void gapSelected();
    void NothingSelected();
    void valueChanged(int value);
    void ChooseColorSlot();
    void ColorSpaceChanged(const QString& space);
    void setdiscretecolorcount(int count);
    void ResetToDefaults();
    void syncPositions();
    void SetPositions(const std::vector<int>& positions);

private:
    ColorInterpolationPicker* m_strip;
    QComboBox* m_colorSpace;
    QPushButton* m_add;
    QPushButton* m_distribute;
    QPushButton* m_color;
    QPushButton* m_reset;
    QSpinBox* m_position;
    QLabel* m_positionLabel;
    QLabel* m_colorSpaceLabel;
};

}  // namespace tessaro
