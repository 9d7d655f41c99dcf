#pragma once

#include "generators/weaves/layered/ShotInfo.h"

#include <QFrame>

class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

namespace tessaro::Textavo::NewWeave {

// The popup editor of one shot of the first repeat: material, place in the
// sequence (1-based) and relative shift.
class SequenceAndMaterialEditor : public QFrame
{
    Q_OBJECT
public:
    SequenceAndMaterialEditor(QWidget* parent, const QString& directionLetter);

    void setShotInfo(const ShotInfo& info);
    // The kept record with the three edited values.
    ShotInfo shotInfo() const;

    QComboBox* materialBox() const { return m_material; }
    QSpinBox* placeBox() const { return m_place; }
    QDoubleSpinBox* shiftBox() const { return m_shift; }

private:
    ShotInfo m_info;
    QComboBox* m_material = nullptr;
    QSpinBox* m_place = nullptr;
    QDoubleSpinBox* m_shift = nullptr;
};

}  // namespace tessaro::Textavo::NewWeave
