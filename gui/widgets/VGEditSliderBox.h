#pragma once

#include "gui/widgets/EditSliderBox.h"

namespace tessaro {

// The slice slider of the structure views: runs from 1 to the voxel count
// of the structure in memory along its axis and is disabled without one.
class VGEditSliderBox : public EditSliderBox
{
    Q_OBJECT

public:
    VGEditSliderBox(const QString& label, QGridLayout* layout, int row, int column, bool withSlider,
                    QWidget* parent = nullptr);

    int axis() const { return m_axis; }

public slots:
    // Takes the axis only while a structure is loaded.
    void dimChanged(int axis);
    void vgChanged();

private:
    int m_axis = 0;
};

}  // namespace tessaro
