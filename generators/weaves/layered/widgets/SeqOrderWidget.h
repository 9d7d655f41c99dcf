#pragma once

#include "generators/weaves/layered/ShotSequenceOrdering.h"

#include <QFrame>

#include <array>

class QCheckBox;
class QComboBox;

namespace tessaro::Textavo::NewWeave {

class MaterialColors;
class Visibility;

// The overlay in the bottom-right corner of a thread view: picks the
// automatic order of one shot sequence from nine sweeps (or manual) and
// switches the four materials of its thread direction on and off.
class SeqOrderWidget : public QFrame
{
    Q_OBJECT
public:
    SeqOrderWidget(QWidget* watched, Visibility* visibility, MaterialColors* colors, bool layersVertical);

    QComboBox* orderBox() const { return m_order; }
    QCheckBox* materialBox(int i) const { return m_boxes.at(std::size_t(i)); }

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void shotOrderChanged(tessaro::Textavo::NewWeave::ShotSequenceOrdering ord);

public slots:
    void selectionChanged();
    // Throws for an ordering that is not one of the nine.
    void setOrdering(tessaro::Textavo::NewWeave::ShotSequenceOrdering ord);

private slots:
    void visibilityCheckboxesChanged();
    void visibilityChanged();
    void materialColorsChanged();

private:
    Visibility* m_visibility;
    MaterialColors* m_colors;
    std::array<QCheckBox*, 4> m_boxes{};
    QComboBox* m_order = nullptr;
    QWidget* m_watched;
    bool m_layersVertical;
};

}  // namespace tessaro::Textavo::NewWeave
