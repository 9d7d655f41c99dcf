#pragma once

#include <QObject>
#include <QPointer>

class QGridLayout;

namespace tessaro {

class ClipVars;
class EditRangeSlider;

// Edits the clip box of a renderer with one switchable range slider per
// axis ("ClipX", "ClipY", "ClipZ" in rows row to row + 2), each bound to its
// range in both directions. The editor holds the group without owning it.
class ClipVarsRangeBox3 : public QObject
{
    Q_OBJECT

public:
    ClipVarsRangeBox3(ClipVars* group, QGridLayout* layout, int row, int column);
    ~ClipVarsRangeBox3() override;

    EditRangeSlider* rangeSlider(int axis) const { return m_sliders[axis]; }

private slots:
    void vgChanged();

private:
    QPointer<EditRangeSlider> m_sliders[3];
};

}  // namespace tessaro
