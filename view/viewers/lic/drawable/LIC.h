#pragma once

#include "view/view3d/GLDrawable.h"
#include "view/viewers/lic/LICState.h"
#include "view/viewers/lic/drawable/LICImage.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace tessaro {

class TVFColorSettings;

// The line integral convolution view of the 3D view: white noise smeared
// along the in-plane velocity on one axis-aligned slice, coloured by the
// speed, drawn as one textured quad. Five steps cascade, each from a change
// of its own variables: fields and extents (initData), noise (initNoise),
// convolution (initLIC), filter (initFilter), colour (initColor). The texture
// is made and filled on the next draw, when the view's context is current.
class LIC : public GLDrawable
{
    Q_OBJECT

public:
    // A drawable with a state of its own, coloured by the given map (the
    // ray-cast renderer's without one).
    explicit LIC(TVFColorSettings* colorSettings = nullptr);
    // The drawable of a state that lives elsewhere: the 3D view state's.
    explicit LIC(LICState& viewState);
    ~LIC() override;

private:
    std::unique_ptr<LICState> m_ownState;

public:
    LICState& state;

    void draw() override;

    // Extents at the last successful initData, 0 when not ready.
    const std::array<int, 3>& extents() const { return m_extents; }
    float maxSpeed() const { return m_maxSpeed; }
    int texelWidth() const { return m_slice.texelWidth(); }
    int texelHeight() const { return m_slice.texelHeight(); }
    const std::vector<float>& noise() const { return m_noise; }
    const std::vector<float>& licImage() const { return m_image; }
    const std::vector<float>& filteredImage() const { return m_filtered; }
    // RGBA rows of texelWidth() bytes x 4; empty when nothing is drawn.
    const std::vector<unsigned char>& colorImage() const { return m_color; }

private slots:
    void initData();
    void initNoise();
    void initLIC();
    void initFilter();
    void initColor();

private:
    void connectState();
    void initDataStep();
    void initNoiseStep();
    void initLICStep();
    void initFilterStep();
    void initColorStep();
    void guarded(const std::function<void()>& step);
    void failed();
    bool ready();
    void notReady();
    void releaseTexture();

    std::array<int, 3> m_extents{};
    std::array<int, 3> m_sorted{};
    float m_maxSpeed = 0.0f;
    LICSlice m_slice;
    std::vector<float> m_noise;
    std::vector<float> m_image;
    std::vector<float> m_filtered;
    std::vector<unsigned char> m_color;
    unsigned int m_texture = 0;
    bool m_upload = false;
};

}  // namespace tessaro
