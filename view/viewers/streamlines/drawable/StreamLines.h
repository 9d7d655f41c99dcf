#pragma once

#include "view/view3d/GLDrawable.h"
#include "view/viewers/streamlines/StreamlinePolyline.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

class Shader;
class StreamLinesState;
class VolumeField;

// The streamline display of the 3D view. Traces lines through the three
// velocity components of the state from seeds on the structure's inflow face
// (one per cell of a spacing grid), colours each point from the colour field
// through the scalar field's colour map, and compiles them into one display
// list. Drawn as lines lit through a lighting texture, or, with streamlets,
// as dashes a fragment shader cuts out by the normalised time of each vertex
// and moves with the current frame. Both clip to the state's clipping box.
// Positions are voxel units with the structure's corner at the origin.
//
// Tracing runs only when the list is rebuilt (after a change of the spacing,
// periodicity, fields, colour, time scaling or minimal speed), never per
// frame; the animation changes three uniforms. GL resources are made on the
// first draw, when the view has a context. GUI thread only.
class StreamLines : public GLDrawable
{
    Q_OBJECT

public:
    using Point = std::array<double, 3>;

    explicit StreamLines(StreamLinesState& state);
    ~StreamLines() override;

    void draw() override;

    // True when the display is shown, a structure is loaded and both field
    // selections name their full set of components.
    bool isActive() const;

    // Replaces the line list by newly traced lines. The caller has checked
    // isActive(); issues no GL calls.
    void computeStreamlines();
    // Appends the line from the seed (and its continuation pieces across the
    // periodic faces) to the list.
    void traceStreamline(const Point& seed, bool uniformTime);
    // One explicit Euler step of a quarter voxel along the flow.
    Point advectPoint(const Point& p) const;
    Point velocityAt(const Point& p) const;
    // The colour-map entry of a value of the colour field, 0xFFRRGGBB.
    std::uint32_t colorOfValue(float value) const;

    const std::vector<StreamlinePolyline>& lines() const { return m_lines; }
    // The points of every line, for the geometry export.
    std::vector<std::vector<Point>> polylines() const;
    StreamLinesState& state() { return m_state; }
    bool needsRebuild() const { return m_rebuild; }
    // A linked streamlet program, made on the first draw where GLSL runs;
    // without it streamlets are drawn as whole lit lines.
    bool hasStreamletProgram() const;

    // The illuminated-line intensity table, 256 x 256 row by row: column for
    // the light-tangent cosine, row for the view-tangent cosine.
    static std::vector<std::uint8_t> lightingTable();

signals:
    void signalStreamLinesChanged();

public slots:
    void slotChanged();

private:
    void rebuildDisplayList();
    void drawPolyline(const StreamlinePolyline& line, int timeLocation);
    void setupLineLighting();
    void setupStreamletShader();
    void setClipPlanes();
    void restoreTextureMatrix();
    void releaseStreamletShader();
    void createLightingTexture();
    void createStreamletShader();
    void releaseGL();

    StreamLinesState& m_state;
    unsigned int m_displayList = 0;
    std::vector<StreamlinePolyline> m_lines;
    unsigned int m_lightingTexture = 0;
    std::unique_ptr<Shader> m_streamletShader;
    int m_vertTimeLocation = -1;
    int m_startTimeLocation = -1;
    int m_lengthLocation = -1;
    int m_widthLocation = -1;
    bool m_rebuild = true;
    bool m_glMade = false;
};

}  // namespace tessaro
