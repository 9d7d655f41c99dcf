#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

class QComboBox;
class QGridLayout;

namespace tessaro {

class ClipVars;
class EditRangeSlider;
class EditSliderBox;

// Edits the clip box of a renderer one axis at a time: a direction choice,
// one switchable range slider for that axis and optionally a spacing row.
// In 3D the choice is "X", "Y", "Z"; in 2D "horizontal" and "vertical" of the
// current slice. The editor holds the group without owning it.
class ClipVarsRangeBox : public QObject
{
    Q_OBJECT

public:
    // Only the wide layout exists; compact is accepted and lays out alike.
    ClipVarsRangeBox(ClipVars* group, QGridLayout* layout, int row, int column, int dimension, bool withSpacing,
                     QWidget* parent = nullptr, bool compact = false);
    ~ClipVarsRangeBox() override;

    int currentAxis() const;
    int spacingAxis() const;
    QComboBox* directionBox() const { return m_direction; }
    QComboBox* spacingDirectionBox() const { return m_spacingDirection; }
    EditRangeSlider* rangeSlider() const { return m_slider; }
    EditSliderBox* spacingBox() const { return m_spacing; }

private slots:
    void clipChanged(int lo, int hi);
    void planeChanged(int index);
    void plane2Changed(int index);
    void spacingChanged(int value);
    void vgChanged();
    void vgSpacingChanged();
    void changed(int lo, int hi);
    void changed(std::vector<int> spacing);
    void clipUseChanged(bool use);

private:
    int axisOf(int index) const;
    void showRange();
    void showValues(int lo, int hi);
    void showSpacing();

    ClipVars* m_group;
    bool m_3d;
    QComboBox* m_direction;
    QComboBox* m_spacingDirection = nullptr;
    QPointer<EditRangeSlider> m_slider;
    EditSliderBox* m_spacing = nullptr;
};

}  // namespace tessaro
