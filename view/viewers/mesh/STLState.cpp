/*
 * Gives each display setting its map key and default, and reads them back from a settings map,
 * with the visibility key first because it decides whether the rest is read.
 */
#include "view/viewers/mesh/STLState.h"

namespace tessaro {

STLState::STLState(Vars* parent)
    : ClipVars(QStringLiteral("STL"), false, parent),
      renderMode(QStringLiteral("STLRenderMode"), 4, this),
      colors(QStringLiteral("Colors"), 0, this),
      fixedColorRGB(QStringLiteral("FixedColorRGB"), {0, 255, 0}, this),
      transparency(QStringLiteral("Transparency"), 0, this),
      showVertices(QStringLiteral("ShowVertices"), false, this),
      showMidpoints(QStringLiteral("ShowMidpoints"), false, this),
      showBoundary(QStringLiteral("ShowBoundary"), false, this),
      showFaceNormals(QStringLiteral("ShowFaceNormals"), false, this),
      showVertexNormals(QStringLiteral("ShowVertexNormals"), false, this)
{
}

void STLState::read(SettingsMap& map, int version)
{
    if (hasShownKey())
        shown().read(map, version);
    // A hidden view keeps its present values unless writeAllViewKeys is set. Returning before
    // pushName keeps it paired with popName.
    if (!isShown() && !writeAllViewKeys)
        return;
    pushName(map);
    for (VarBase* child : children()) {
        if (child == &fixedColorRGB && version < 5)
            fixedColorRGB.set(std::vector<int>{255, 0, 0});
        else
            child->read(map, version);
    }
    popName(map);
}

}  // namespace tessaro
