/*
 * Stands in for the program's views: it answers the video command with simple images and records
 * its requests in public members that tests set before a run and read after it. Creating the
 * object installs it and destroying it leaves no host installed, so one object at a time should
 * live for the length of a test. A requested slice or orientation is stored first and then shows
 * in the next image or answer, and the order of the recorded calls is the order of the frames.
 */
#pragma once

#include "app/viewcommands/ResolutionSettings.h"
#include "app/viewcommands/ViewHost.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/settings/SettingsMap.h"

#include <QImage>

#include <array>
#include <vector>

namespace tessaro::testing {

// Views that record what the video command asks of them: camera
// orientations, slices, render sizes and the view states read.
class FakeViewHost : public ViewHost
{
public:
    FakeViewHost() { ViewHost::install(this); }
    // Removes the host without looking who is installed, so with two objects alive the first to go
    // would take the views from the other.
    ~FakeViewHost() override { ViewHost::install(nullptr); }

    std::unique_ptr<Snapshot> make2dSnapshot() override { return nullptr; }
    std::unique_ptr<Snapshot> make3dSnapshot() override { return nullptr; }
    const QImage* image2d() override
    {
        // 101 x 75 is divisible by neither 8 nor 16, so a caller has to fit the slice. The
        // returned pointer refers to this member: the next call replaces its image, and it ends
        // with the host.
        sliceImage = QImage(101, 75, QImage::Format_RGB32);
        sliceImage.fill(qRgb(10, slice, 30));
        return &sliceImage;
    }
    void showSavedImage2d() override {}
    void apply2dState(SettingsMap&, double, double) override {}
    QRect viewport3d() override { return QRect(0, 0, viewWidth, viewHeight); }
    void setRenderSize3d(int, int) override {}
    void setViewportSize3d(int w, int h) override { viewportSizes.push_back({w, h}); }
    bool aspectMode3d(int& mode) override
    {
        mode = aspectMode;
        return true;
    }
    void setAspectMode3d(int mode) override { aspectMode = mode; }
    QImage renderImage3d(const ResolutionSettings& resolution, bool transparency) override
    {
        // Once true it stays true, so a single transparent image in a long run is noticed at the
        // end.
        renderedTransparent = renderedTransparent || transparency;
        QImage image(resolution.width(viewWidth), resolution.height(viewHeight), QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        return image;
    }
    bool apply3dState(SettingsMap&, double, double, QString&) override { return true; }
    void write3dStateWithAllKeys(SettingsMap& state) override { state.put("WriteAllKeys", true); }
    void writeViewState(bool threeD, SettingsMap& state, bool) override
    {
        state.put(threeD ? "RendererData:Camera:HDG" : "Slice2DState", 7);
    }
    void applyViewOptions(const ViewOptions&) override {}
    // Keeps a copy of the state as text, separately for 2D and 3D, so tests can search it after
    // the caller's map has changed.
    bool readViewState(bool threeD, SettingsMap& state, int, QString&) override
    {
        (threeD ? read3d : read2d).push_back(state.toText(true, false));
        return true;
    }
    bool isRenderingEnabled() override { return true; }
    void setRenderingEnabled(bool) override {}
    void switchView(bool threeD) override { shown3d = threeD; }
    void setMaterialVisible(int, bool) override {}
    void runAsDialog(Cmd&) override {}

    int sliceCount2d() override { return sliceCount; }
    void setSlice2d(int s) override
    {
        slice = s;
        slices.push_back(s);
        const ProgressData& progress = ProgressData::instance();
        // The innermost level is the last one, so at least one level must be open when a slice is
        // set. The value is taken before the caller advances it.
        const ProgressLevel level = progress.level(progress.levelCount() - 1);
        progressAtSlice.push_back({level.current, level.total});
    }
    bool drawsColorBar2d() override { return colorBar; }
    bool statusBarDrawn2d() override { return statusBar; }
    bool cameraOrientation3d(std::array<double, 4>& q) override
    {
        q = camera;
        return true;
    }
    void setCameraOrientation3d(const std::array<double, 4>& q) override
    {
        camera = q;
        orientations.push_back(q);
        // The orientation is recorded first, so the cancel falls in the frame with this number.
        // The comparison for equality asks only once, and 0 means that no cancel is wanted.
        if (cancelAt > 0 && int(orientations.size()) == cancelAt)
            ProgressData::instance().requestCancel();
    }

    int viewWidth = 640;
    int viewHeight = 480;
    int aspectMode = 2;
    int sliceCount = 0;
    int slice = 0;
    bool colorBar = false;
    bool statusBar = false;
    bool shown3d = false;
    bool renderedTransparent = false;
    int cancelAt = 0;
    std::array<double, 4> camera{1.0, 0.0, 0.0, 0.0};
    std::vector<std::array<double, 4>> orientations;
    std::vector<std::array<int, 2>> viewportSizes;
    std::vector<int> slices;
    // Value and total of the innermost progress level as each slice is set.
    std::vector<std::array<std::int64_t, 2>> progressAtSlice;
    std::vector<QString> read2d;
    std::vector<QString> read3d;
    QImage sliceImage;
};

}  // namespace tessaro::testing
