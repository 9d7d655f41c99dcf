#pragma once

#include "core/settings/LengthValue.h"

#include <QWidget>

class QComboBox;
class QLineEdit;

namespace tessaro {

// A length typed either in metres or in voxels, with the unit chosen beside it.
class LengthLineEdit : public QWidget
{
    Q_OBJECT

public:
    LengthLineEdit();

    // The typed number in the chosen unit, with the stored voxel length.
    LengthValue length() const;

    QLineEdit* edit = nullptr;
    // "Voxels" (index 0) and "m" (index 1).
    QComboBox* unitBox = nullptr;

public slots:
    void setLength(const LengthValue& length);

private slots:
    void valueEdited();
    void unitChanged();

private:
    int selectedUnit() const;

    LengthValue m_length;
};

}  // namespace tessaro
