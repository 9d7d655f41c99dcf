#pragma once

#include "app/generalcommands/LoadParticlesCmd.h"

#include <functional>

namespace tessaro {

namespace ParticleVis {
class ParticlesState;
}

// The particle display behind the load command: each file becomes one batch
// of the display state, and the last step brings the animation view forward
// through the function the window gives (none: nothing is switched).
class ParticlesLoadHost : public ParticleLoadHost
{
public:
    ParticlesLoadHost(ParticleVis::ParticlesState& state, std::function<void()> showAnimationView);

    void clear() override;
    void setBatchOffset(int offset) override;
    void loadFile(const QString& file) override;
    void setFlowDirection(int direction) override;
    void finishLoading() override;
    void showAnimationView() override;

private:
    ParticleVis::ParticlesState& m_state;
    std::function<void()> m_showAnimationView;
};

}  // namespace tessaro
