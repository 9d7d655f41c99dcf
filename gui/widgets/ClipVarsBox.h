#pragma once

#include <QObject>

#include <memory>
#include <vector>

class QComboBox;
class QGridLayout;

namespace tessaro {

class ClipVars;
class EditSliderBox;
class LinkedEditSliderBox;

// Edits the clip box of a renderer one axis at a time as a front and a back
// plane in two linked boxes ("Left"/"Right" or "Up"/"Bottom" for the
// horizontal and vertical axes of a 2D slice), with an optional spacing box.
// The editor holds the group without owning it.
class ClipVarsBox : public QObject
{
    Q_OBJECT

public:
    ClipVarsBox(ClipVars* group, QGridLayout* layout, int row, int column, int dimension, bool withSpacing,
                QWidget* parent = nullptr);
    ~ClipVarsBox() override;

    int currentAxis() const;
    QComboBox* directionBox() const { return m_direction; }
    LinkedEditSliderBox* planes() const { return m_planes.get(); }
    EditSliderBox* spacingBox() const { return m_spacing.get(); }

private slots:
    void clipChanged(int lo, int hi);
    void planeChanged(int index);
    void spacingChanged(int value);
    void vgChanged();
    void changed(int lo, int hi);
    void changed(std::vector<int> spacing);

private:
    void showRange();
    void showSpacing();

    ClipVars* m_group;
    QComboBox* m_direction;
    std::unique_ptr<LinkedEditSliderBox> m_planes;
    std::unique_ptr<EditSliderBox> m_spacing;
    bool m_3d;
};

}  // namespace tessaro
