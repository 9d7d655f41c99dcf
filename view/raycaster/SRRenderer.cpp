/*
 * Forwards the renderer's interface to the SRRndr object it owns and keeps its own record of the
 * borrowed kernels. That record, the opaque list and the single overlay, lets the clip box, colour
 * and colour table setters reach the kernels directly, without going through SRRndr. Those setters
 * act on the kernels installed at the time of the call, so install kernels first. Camera, light,
 * buffers and frame control live in SRRndr alone.
 */
#include "view/raycaster/SRRenderer.h"

#include "view/raycaster/SRRndr.h"

namespace tessaro {

SRRenderer::SRRenderer() : m_rndr(std::make_unique<SRRndr>()) {}
// Defined here because destroying the unique_ptr needs the complete SRRndr, which the header only
// declares.
SRRenderer::~SRRenderer() = default;

void SRRenderer::setPackets(bool on) { m_rndr->setPackets(on); }
void SRRenderer::setAsynchronous(bool on) { m_rndr->setAsynchronous(on); }
void SRRenderer::setUseSceneBuffers(bool on) { m_rndr->setUseSceneBuffers(on); }
void SRRenderer::setDrawKernels(bool on) { m_rndr->setDrawKernels(on); }
void SRRenderer::setShadows(bool on) { m_rndr->setShadows(on); }
bool SRRenderer::shadows() const { return m_rndr->shadows(); }
void SRRenderer::setShadeOverlay(bool on) { m_rndr->setShadeOverlay(on); }
void SRRenderer::setBackgroundColor(float r, float g, float b, float a) { m_rndr->setBackgroundColor(r, g, b, a); }
void SRRenderer::setThreadCount(int count) { m_rndr->setThreadCount(count); }
int SRRenderer::threadCount() const { return m_rndr->threadCount(); }
int SRRenderer::tileEdge() const { return m_rndr->tileEdge(); }

void SRRenderer::setProjectionMatrix(const float m[16]) { m_rndr->setProjectionMatrix(m); }
void SRRenderer::setModelViewMatrix(const float m[16]) { m_rndr->setModelViewMatrix(m); }

const float* SRRenderer::projectionMatrix() const { return m_rndr->projectionMatrix(); }
const float* SRRenderer::modelViewMatrix() const { return m_rndr->modelViewMatrix(); }
const float* SRRenderer::lightViewMatrix() const { return m_rndr->lightViewMatrix(); }
const float* SRRenderer::lightProjectionMatrix() const { return m_rndr->lightProjectionMatrix(); }
const float* SRRenderer::lightPosition() const { return m_rndr->lightPosition(); }
void SRRenderer::setViewport(const int viewport[4]) { m_rndr->setViewport(viewport); }
int SRRenderer::reserve(int pixels) { return m_rndr->reserve(pixels); }
int SRRenderer::viewportX() const { return m_rndr->viewport()[0]; }
int SRRenderer::viewportY() const { return m_rndr->viewport()[1]; }
// With a viewport of {10, 20, 640, 480} the width is 640 and the height 480, so the last pixel of
// a plane is 639 + 479 * 640 = 307199.
int SRRenderer::width() const { return m_rndr->viewport()[2]; }
int SRRenderer::height() const { return m_rndr->viewport()[3]; }
float SRRenderer::setSceneBounds(const float bounds[6]) { return m_rndr->setSceneBounds(bounds); }
void SRRenderer::sceneBounds(float out[6]) const { m_rndr->sceneBounds(out); }
void SRRenderer::boxProjectionMatrix(float out[16]) const { m_rndr->boxProjectionMatrix(out); }

float SRRenderer::setKernel(SRKernel* kernel)
{
    // Remembered here as well so that kernel() and the shared setters find the overlay; null makes
    // them skip it.
    m_overlay = kernel;
    return m_rndr->setKernel(kernel);
}

// Copies the pointers, not the kernels, so the caller's array may go away after the call while the
// kernels themselves must stay alive.
void SRRenderer::setKernels(SRKernel* const* kernels, unsigned count)
{
    m_list.clear();
    if (kernels && count > 0)
        m_list.assign(kernels, kernels + count);
    // SRRndr is given the storage of m_list, never the caller's array. Only this method changes
    // m_list, so that storage stays put until the next call, which passes the pointer anew.
    m_rndr->setKernels(m_list.empty() ? nullptr : m_list.data(), unsigned(m_list.size()));
}

SRKernel* SRRenderer::kernel() const { return m_overlay; }
const std::vector<SRKernel*>& SRRenderer::kernels() const { return m_list; }

void SRRenderer::setClipBox(const float box[6])
{
    // Null entries are allowed in the list and are skipped. The six values go on in the order
    // given.
    for (SRKernel* k : m_list)
        if (k)
            k->setClipBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    // A kernel that is both in the list and the overlay is set twice, with the same values.
    if (m_overlay)
        m_overlay->setClipBox(box[0], box[1], box[2], box[3], box[4], box[5]);
}

void SRRenderer::setKernelColor(float r, float g, float b, float a)
{
    for (SRKernel* k : m_list)
        if (k)
            k->setColor(r, g, b, a);
    if (m_overlay)
        m_overlay->setColor(r, g, b, a);
}

void SRRenderer::setColorTable(const float* rgba, int count)
{
    // All kernels get the same table, replacing any set on them individually; one installed later
    // keeps its own until the next call.
    for (SRKernel* k : m_list)
        if (k)
            k->setColorTable(rgba, count);
    if (m_overlay)
        m_overlay->setColorTable(rgba, count);
}

void SRRenderer::setLightDistance(float distance) { m_rndr->setLightDistance(distance); }
void SRRenderer::setLightOffset(float x, float y) { m_rndr->setLightOffset(x, y); }
void SRRenderer::setLightDirection(const float* direction) { m_rndr->setLightDirection(direction); }
void SRRenderer::setSpecular(float specular) { m_rndr->setSpecular(specular); }
void SRRenderer::setAmbient(float ambient) { m_rndr->setAmbient(ambient); }
float SRRenderer::setShadowFactor(float factor) { return m_rndr->setShadowFactor(factor); }
void SRRenderer::setShininess(float shininess) { m_rndr->setShininess(shininess); }
float SRRenderer::shininess() const { return m_rndr->shininess(); }
const float* SRRenderer::litAmbient() const { return m_rndr->litAmbient(); }
const float* SRRenderer::litDiffuse() const { return m_rndr->litDiffuse(); }
const float* SRRenderer::litSpecular() const { return m_rndr->litSpecular(); }
const float* SRRenderer::shadowAmbient() const { return m_rndr->shadowAmbient(); }
const float* SRRenderer::shadowDiffuse() const { return m_rndr->shadowDiffuse(); }
const float* SRRenderer::specular4() const { return m_rndr->specular4(); }
const float* SRRenderer::ones4() { return SRRndr::ones4(); }
const float* SRRenderer::unitW4() { return SRRndr::unitW4(); }

// Fetch the plane pointers again after setViewport or reserve, which may enlarge the planes, and
// after swapBuffers, which changes the slot they refer to.
unsigned char* SRRenderer::colorBuffer() { return m_rndr->colorBuffer(); }
float* SRRenderer::depthBuffer() { return m_rndr->depthBuffer(); }
unsigned char* SRRenderer::shadowColorBuffer() { return m_rndr->shadowColorBuffer(); }
float* SRRenderer::shadowDepthBuffer() { return m_rndr->shadowDepthBuffer(); }

bool SRRenderer::render() { return m_rndr->render(); }
// In asynchronous mode the order is start, wait, swapBuffers: kernels may be changed again only
// after wait, and the getters show the finished frame only after the swap.
void SRRenderer::start() { m_rndr->start(); }
void SRRenderer::wait() { m_rndr->wait(); }
int SRRenderer::swapBuffers() { return m_rndr->swapBuffers(); }

}  // namespace tessaro
