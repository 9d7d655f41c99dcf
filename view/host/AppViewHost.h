/*
 * Implements the ViewHost interface, so that code working through the interface can take
 * snapshots, render pictures and move view state without naming the renderers. State travels in
 * SettingsMap objects, and the operations that can explain a failure take a QString reference for
 * the text. The class adds no data members: an instance keeps nothing of the views itself, and the
 * structure and renderers live elsewhere.
 */
#pragma once

#include "app/viewcommands/ViewHost.h"

namespace tessaro {

// The views and the main window as the view commands and the scripting
// module see them; the application installs one at start-up.
class AppViewHost : public ViewHost
{
public:
    std::unique_ptr<Snapshot> make2dSnapshot() override;
    std::unique_ptr<Snapshot> make3dSnapshot() override;

    const QImage* image2d() override;
    void showSavedImage2d() override;
    void apply2dState(SettingsMap& state, double lowerThreshold, double upperThreshold) override;

    QRect viewport3d() override;
    void setRenderSize3d(int width, int height) override;
    bool aspectMode3d(int& mode) override;
    void setAspectMode3d(int mode) override;
    QImage renderImage3d(const ResolutionSettings& resolution, bool transparency) override;
    bool apply3dState(SettingsMap& state, double lowerThreshold, double upperThreshold, QString& message) override;
    void write3dStateWithAllKeys(SettingsMap& state) override;
    void writeViewState(bool threeD, SettingsMap& state, bool allKeys) override;
    void applyViewOptions(const ViewOptions& options) override;
    bool readViewState(bool threeD, SettingsMap& state, int release, QString& message) override;

    bool isRenderingEnabled() override;
    void setRenderingEnabled(bool enabled) override;
    void switchView(bool threeD) override;
    void setMaterialVisible(int material, bool visible) override;
    void runAsDialog(Cmd& cmd) override;
    bool particleShadersAvailable() override;
    // Equals the voxel count of the structure along the current slice direction, and 0 without a
    // structure: a 3 x 5 x 7 grid gives 3, 5 and 7 for directions 0, 1 and 2.
    int sliceCount2d() override;
    void setSlice2d(int slice) override;
    bool drawsColorBar2d() override;
    bool statusBarDrawn2d() override;
    bool statusStripShown2d() override;
    bool passOptionGroup(const QString& name, SettingsMap& from, int release, SettingsMap& to) override;
    void setViewportSize3d(int width, int height) override;
    bool cameraOrientation3d(std::array<double, 4>& q) override;
    void setCameraOrientation3d(const std::array<double, 4>& q) override;
};

}  // namespace tessaro
