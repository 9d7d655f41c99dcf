#pragma once

#include "view/overlays/pages/RendererControl.h"

#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QTabWidget;

namespace tessaro {

class ComponentGraph;
class EditSliderBox;
class ImageScrollArea;
class VGEditSliderBox;
class VoxelStatsComboBox;

// The first page of the 2D view's tabs: material statistics of the
// structure and of the current slice, object and component counts, the
// slicing direction and the "Depth" and "Slice" sliders. The tab title names
// the in-plane axes of the direction.
class ViewControl2D : public RendererControl
{
    Q_OBJECT

public:
    // area may be null (no wheel scrolling).
    ViewControl2D(ImageScrollArea* area, QTabWidget* tabs);

    int direction() const;
    char directionLetter() const;
    static QString tabTitle(int direction);
    // The page last built that still exists, or none; the view options set
    // its "Depth" range.
    static ViewControl2D* current();
    ~ViewControl2D() override;

    // The main window's component graph of the structure in memory, with its
    // connectivity, periodicity and material classes; none without one.
    using ComponentGraphSource = std::function<std::shared_ptr<ComponentGraph>()>;
    static void setComponentGraphSource(ComponentGraphSource source);

    // Components 2D are counted in the current slice only with count2D and a
    // graph from the installed source; otherwise "--". poreOnce: all pore
    // components count as one.
    void update2DStats(bool count2D, bool poreOnce);
    void update3DStats(bool count3D, int count);

    QComboBox* typeCombo() const;
    QComboBox* stats3D() const { return m_stats3D; }
    QComboBox* stats2D() const { return m_stats2D; }
    QComboBox* directionCombo() const { return m_direction; }
    QLabel* components2D() const { return m_components2D; }
    QLabel* components3D() const { return m_components3D; }
    QLabel* objects2D() const { return m_objects2D; }
    QLabel* objects3D() const { return m_objects3D; }
    EditSliderBox* depthSlider() const { return m_depth; }
    VGEditSliderBox* sliceSlider() const { return m_slice; }

public slots:
    void dirChanged(int direction);
    // svf3D: the whole structure, else the current slice; mode 0 volume %,
    // else voxel counts.
    void fillStatsComboBox(QComboBox* box, bool svf3D, int mode);

private:
    VoxelStatsComboBox* m_type;
    QComboBox* m_stats3D;
    QComboBox* m_stats2D;
    QLabel* m_objects3D;
    QLabel* m_objects2D;
    QLabel* m_components3D;
    QLabel* m_components2D;
    QComboBox* m_direction;
    EditSliderBox* m_depth;
    VGEditSliderBox* m_slice;
    // The counting switches the main window passed last; a direction switch
    // refreshes the slice statistics with them.
    bool m_count2D = false;
    bool m_poreOnce = false;
};

}  // namespace tessaro
