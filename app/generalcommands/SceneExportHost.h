#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace tessaro {

template <typename T>
class STMesh;

// What the structure file commands need from the 3D view: the scene as an
// include file and the surface triangulation it shows, with the colours it
// draws the materials in. The commands never depend on the view; the
// application installs the host at start-up where a 3D view exists, and
// without one the commands report that there is nothing to export.
class SceneExportHost
{
public:
    // The view's triangulation, one part per material as a rule.
    using Triangulation = std::vector<std::unique_ptr<STMesh<double>>>;

    virtual ~SceneExportHost() = default;

    // The installed host, or none.
    static SceneExportHost* instance();
    // The caller keeps ownership; none uninstalls.
    static void install(SceneExportHost* host);

    // The visible drawables as a scene-description include file ("union {"
    // block); false when the file cannot be opened.
    virtual bool writeSceneInclude(const QString& path) = 0;
    // The renderer keeps the parts; a writer may take them for the write and
    // must hand them back.
    virtual Triangulation& triangulation() = 0;
    // Channel 0 red, 1 green, 2 blue of material 0..15, 0..255.
    virtual int materialColor(int material, int channel) const = 0;
};

}  // namespace tessaro
