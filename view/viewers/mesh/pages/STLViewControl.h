#pragma once

#include "view/overlays/pages/RendererControl.h"

#include <QColor>
#include <QPushButton>

#include <array>

class QComboBox;
class QStandardItem;
class QStandardItemModel;

namespace tessaro {

class ClipVarsRangeBox3;
class STLState;

// A push button that shows a colour and lets the user pick another through
// the colour dialog; colorChanged reports every colour set or chosen.
class MeshColorPicker : public QPushButton
{
    Q_OBJECT

public:
    explicit MeshColorPicker(QWidget* parent = nullptr);

    QColor currentColor() const { return m_color; }

public slots:
    void setCurrentColor(const QColor& color);

signals:
    void colorChanged(const QColor& color);

private:
    QColor m_color;
};

// The "STL" page of the 3D view controls: view mode, transparency,
// colouring, fixed colour, overlays and clip box of the mesh display, and
// the filters that smooth the shown meshes in place (no undo).
class STLViewControl : public RendererControl
{
    Q_OBJECT

public:
    STLViewControl(STLState& state, const QString& title, QTabWidget* tabs);

    // n passes of Q = w*c + lambda*(mean of the neighbours - c) over every
    // mesh of the renderer's drawable, lambda0 on even passes and lambda1 on
    // odd ones; constrained keeps each coordinate within half a voxel of
    // where it started. Face normals are recomputed afterwards.
    void smoothMeshes(int iterations, double weight, double lambda0, double lambda1, bool constrained);

    QComboBox* viewModeCombo() const { return m_viewMode; }
    QComboBox* transparencyCombo() const { return m_transparency; }
    QComboBox* coloringBox() const { return coloringCombo; }
    QComboBox* filterBox() const { return filterCombo; }
    MeshColorPicker* colorBox() const { return colorPicker; }
    QStandardItem* featureItem(int index) const { return featureItems[static_cast<std::size_t>(index)]; }
    ClipVarsRangeBox3* clipBox() const { return m_clip; }

public slots:
    void showItemChanged(QStandardItem* item);
    void showStateChanged();
    void colorSelectionChanged();
    void coloringChanged(int coloringType);
    void selectedFixedColorChanged();
    void fixedColorChanged();
    void applyFilter();

private:
    STLState& state;
    std::array<QStandardItem*, 5> featureItems{};
    QComboBox* coloringCombo;
    QComboBox* filterCombo;
    MeshColorPicker* colorPicker;
    QComboBox* m_viewMode;
    QComboBox* m_transparency;
    QStandardItemModel* m_features;
    ClipVarsRangeBox3* m_clip;
};

}  // namespace tessaro
