#pragma once

#include "modules/skeletons/QuadTable.h"
#include "view/view3d/GLDrawable.h"

#include <QString>

#include <array>

namespace tessaro {

class VG;
class VGDrawableState;

// The surface of the structure in memory in the 3D view: the faces between
// materials (and on the structure's border) as quads in 96 display lists by
// face direction and material, so hiding a material skips lists at draw
// time. Quads exist only while lists are built or a file is written. The
// same faces export as POV-Ray meshes, binary STL and a neutral mesh file.
class VGDrawable : public GLDrawable
{
    Q_OBJECT

public:
    // state belongs to the 3D view state and outlives the drawable.
    explicit VGDrawable(VGDrawableState& state);
    ~VGDrawable() override;

    void draw() override;
    bool writePov(FILE* file) override;
    // Coordinates (corner - 0.5) * lengthFactor: voxel centres fall on
    // multiples of the factor.
    bool writeStl(const QString& fileName, double lengthFactor) override;
    // Nodes in voxel-corner units, quads as elements, one group per material.
    virtual bool writeGambitNeutral(const QString& fileName);
    bool getBoundingBox(float min[3], float max[3]) override;

    // Fills the quad lists from the structure, merged unless WireFrame is on.
    void makeQuads();
    const QuadTable& quads() const { return m_quads; }
    void freeQuads() { clearQuads(m_quads); }
    bool isDirty() const { return m_dirty; }

    // The view options' vertex-array switch; off sends immediate vertices.
    static void setUseVertexArray(bool use);
    static bool useVertexArray();
    // The view options' axis scaling: while it is on, the surface is drawn
    // scaled by factor / voxel length per axis.
    static void setAxisScaling(bool on, const std::array<float, 3>& factors);
    // 1 on an axis while the scaling is off, without a voxel length or for a
    // factor that is not positive (it would flatten the surface to nothing).
    static std::array<double, 3> axisScale();
    // Quads per draw call for the driver's GL_MAX_ELEMENTS_VERTICES; a driver
    // that reports 0 gets 256 and a warning in the log.
    static int quadsPerChunk(int maxElementsVertices);

public slots:
    void slotVGChanged();
    void slotUpdate() { m_dirty = true; }

protected:
    virtual void rebuild();

private:
    unsigned buildPerNormalDisplayLists();
    void setNormal(int direction) const;
    void deleteLists();

    VGDrawableState& m_state;
    const VG* m_vg = nullptr;
    bool m_dirty = true;
    QuadTable m_quads;
    unsigned m_listBase = 0;
};

}  // namespace tessaro
