#pragma once

#include "structure/mesh/MeshList.h"
#include "view/gl/SurfaceMeshRenderer.h"
#include "view/view3d/GLDrawable.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro {

class STLState;

// The triangulated surfaces of the 3D view: imported meshes, export
// previews, labelled and curvature-carrying meshes. It owns every mesh it
// holds and shows point p at ((float)p - origin) / scale, i.e. in voxel
// units. The colours are computed once per rebuild (after any mesh or state
// change) and kept in the surface buffer, so a draw does no per-face work
// beyond the overlays that are switched on. GUI thread only.
//
// There is one of it, on the 3D renderer's "STL" state; producers find it
// through Renderer3D::stlDrawable() and make nothing when there is no 3D view.
class STLDrawable : public GLDrawable
{
    Q_OBJECT

public:
    using Color = std::array<float, 4>;

    explicit STLDrawable(STLState& state);
    ~STLDrawable() override;

    // A double copy of the mesh is appended; scale is the length of one voxel
    // in mesh units. A mesh labelled by volume fraction switches the colouring
    // to that mode, any other to the fixed colour.
    void addMesh(const STMesh<float>& mesh, double scale, double originX, double originY, double originZ,
                 bool labelledByVolumeFraction, bool clearFirst);
    void addMesh(const STMesh<double>& mesh, double scale, double originX, double originY, double originZ,
                 bool labelledByVolumeFraction, bool clearFirst);
    // Clears, then takes the list's meshes over (the list is left empty) with
    // its unit and colour table.
    void setMeshList(MeshList<double>& list, double scale, double originX, double originY, double originZ,
                     bool labelledByVolumeFraction);

    const MeshList<double>& meshList() const { return meshes; }
    MeshList<double>& meshList() { return meshes; }
    STLState& viewState() { return state; }

    void draw() override;

    // Surface arrays and colours from the meshes and the state; draw calls it
    // when needsRebuild is set.
    void rebuild();
    Color faceColor(int mesh, std::int64_t face) const;
    Color vertexColor(int mesh, std::int64_t point) const;
    // The 95 percent range of the mean curvature (0, 0 outside that mode).
    void computeCurvatureRange();
    // Loads and enables the plane that keeps coordinate >= value - 0.001 for
    // axis +1..+3, and <= value + 0.001 for -1..-3; returns its equation.
    std::array<double, 4> setClipPlane(int axis, float value);

    // Fills entries 0..n-1 and shuffles them with a fixed generator, so the
    // object colours stay the same from rebuild to rebuild.
    static std::vector<std::uint16_t> shuffledPermutation(std::size_t n);

public slots:
    // Drops every mesh, hides the display and withdraws the valid flag.
    void clear();
    void varChanged();

public:
    STLState& state;
    MeshList<double> meshes;
    double scale = 1.0;
    std::array<float, 3> origin{0.0f, 0.0f, 0.0f};
    SurfaceMeshRenderer surfaceBuffer;
    bool needsRebuild = true;
    std::vector<std::uint16_t> colorShuffle;
    bool showCurvatureFrames = false;
    float curvatureRangeNeg = 0.0f;
    float curvatureRangePos = 0.0f;
    // Written by the curvature commands with the range; no rebuild reads it.
    bool curvatureRangeFixed = true;

private:
    void afterAdding(double scale, double originX, double originY, double originZ, bool labelledByVolumeFraction);
    std::array<float, 3> shown(const Vec3<double>& p) const;
    void drawContents();
};

}  // namespace tessaro
