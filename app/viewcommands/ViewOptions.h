#pragma once

#include "core/settings/SettingsMap.h"

#include <vector>

namespace tessaro {

// The user's display preferences of both views and of the component
// statistics, kept under "Tessaro:OutputOptions". The view-state groups
// "Logo", "DimBox2D", "DimBox3D", "BoundingBox" and "ColorBar" read and
// write themselves (through the view host, as this layer links no views);
// the record keeps what they wrote, in the present layout. A block without
// its shown flag is kept as it stands.
class ViewOptions
{
public:
    int guiFontSize = 9;
    int resultFontSize = 10;
    bool countComponents3d = false;
    bool countComponents2d = false;
    bool countPoreOnce = false;
    bool displayQuaternion = false;
    bool periodic[3] = {false, false, false};
    // Exactly one set: face; face or edge; face, edge or vertex.
    bool neighbourhood[3] = {true, false, false};
    int componentMode = 0;
    bool buildQuick = false;
    bool useVoxels = false;
    bool useBoxels = false;
    float boxelLength[3] = {0.0f, 0.0f, 0.0f};
    bool buildWireFrame = false;
    bool drawBackFaces = false;
    float emDecay = 0.0f;
    int emDepth = 0;
    bool statusUser = false;
    bool statusTime = false;
    bool statusDirection = false;
    bool statusDepth = false;
    bool statusTitle = false;
    bool shadows = false;
    bool disableLod = false;
    bool writeAllKeys = false;
    bool bgrToRgb = false;
    int particleScheme = 0;
    std::vector<int> particleFlightColor;
    std::vector<int> particleDepositedColor;
    double particleDepth = 0.0;
    bool statusViewVisible = false;
    double nearPlane = 0.01;
    bool useVertexArray = false;
    int colorMode = 0;
    int stereo = 0;
    int orientation = 0;
    int structureView3D = 0;
    std::vector<int> metrologyColor{0, 0, 0};
    double metrologyInitialAngle = 0.0;

    // The groups' flags and blocks, and their layout's release: 5, or the
    // release read with when no views held the groups (the blocks are then
    // copied as they stand).
    SettingsMap groups;
    int groupsRelease = 5;

    // 0 face, 1 face or edge, 2 face, edge or vertex (the later flag wins).
    int neighbourhoodMode() const;
    // A colour list of fewer than three entries gives the fallback.
    static std::vector<int> colorOr(const std::vector<int>& color, std::vector<int> fallback);

    // At the map's current prefix.
    void read(SettingsMap& map, int release);
    void write(SettingsMap& map, int release);
    // Every field, the groups' blocks and the colour lists included.
    void assign(const ViewOptions& other) { *this = other; }
};

}  // namespace tessaro
