/*
 * Passes the steps of a load on to the display state: batch offset and flow direction go straight
 * into its fields, while clearing, adding files and finishing go through its methods.
 */
#include "view/viewers/particles/pages/ParticlesLoadHost.h"

#include "view/viewers/particles/ParticlesState.h"

#include <utility>

namespace tessaro {

ParticlesLoadHost::ParticlesLoadHost(ParticleVis::ParticlesState& state, std::function<void()> showAnimationView)
    : m_state(state), m_showAnimationView(std::move(showAnimationView))
{
}

void ParticlesLoadHost::clear()
{
    m_state.clear();
}

void ParticlesLoadHost::setBatchOffset(int offset)
{
    m_state.firstBatchNumber = offset;
}

void ParticlesLoadHost::loadFile(const QString& file)
{
    m_state.addFile(file);
}

void ParticlesLoadHost::setFlowDirection(int direction)
{
    m_state.flowDirection = direction;
}

void ParticlesLoadHost::finishLoading()
{
    m_state.fileLoaded();
}

// Tested first because calling an empty std::function throws std::bad_function_call.
void ParticlesLoadHost::showAnimationView()
{
    if (m_showAnimationView)
        m_showAnimationView();
}

}  // namespace tessaro
