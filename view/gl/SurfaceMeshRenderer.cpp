#include "view/gl/SurfaceMeshRenderer.h"

#include "core/TSUtilityLib/Logger.h"
#include "view/gl/DepthSort.h"
#include "view/gl/GLCapabilities.h"
#include "view/gl/GLFunctions.h"
#include "view/gl/Shader.h"
#include "view/gl/VBO.h"

#include <algorithm>

namespace tessaro {

namespace {

const char* const surfaceVertexShader = R"(#version 120
varying vec3 vNormal;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    gl_FrontColor = gl_Color;
    vNormal = normalize(gl_NormalMatrix * gl_Normal);
}
)";

// Face-on surfaces become nearly transparent, silhouettes opaque.
const char* const surfaceFragmentShader = R"(#version 120
varying vec3 vNormal;
void main()
{
    float transparency = 1.0;
    vec3 L = vec3(0.0, 0.0, 1.0);
    vec3 n = normalize(vNormal);
    float f = abs(dot(L, n));
    if (f < 0.05) {
        gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }
    vec3 lit = (0.3 + 0.7 * f) * gl_Color.rgb;
    float alpha = clamp(transparency * (1.0 - f) * (1.0 - f), 0.0, 1.0);
    alpha = pow(alpha, 1.5);
    alpha = alpha * 1.0 + (1.0 - alpha) * 0.05;
    float specular = pow(max(0.0, dot(reflect(-L, n), L)), 32.0);
    gl_FragColor = vec4(lit + vec3(specular), alpha);
}
)";

void assign(std::vector<float>& target, const float* data, std::size_t n)
{
    if (data)
        target.assign(data, data + n);
    else
        target.clear();
}

}  // namespace

SurfaceMeshRenderer::SurfaceMeshRenderer() = default;
SurfaceMeshRenderer::~SurfaceMeshRenderer() = default;

void SurfaceMeshRenderer::setVertices(const float* points, std::size_t n)
{
    assign(m_vertices, points, n);
    m_dirty = true;
}

void SurfaceMeshRenderer::setVertexNormals(const float* normals, std::size_t n)
{
    assign(m_vertexNormals, normals, n);
    m_dirty = true;
}

void SurfaceMeshRenderer::setFaceNormals(const float* normals, std::size_t n)
{
    assign(m_faceNormals, normals, n);
    m_dirty = true;
}

void SurfaceMeshRenderer::setIndices(const std::uint32_t* indices, std::size_t n)
{
    if (indices)
        m_indices.assign(indices, indices + n);
    else
        m_indices.clear();
    m_dirty = true;
}

void SurfaceMeshRenderer::setVertexColors(const float* rgba, std::size_t n)
{
    assign(m_vertexColors, rgba, n);
    m_dirty = true;
}

void SurfaceMeshRenderer::setFaceColors(const float* rgba, std::size_t n)
{
    assign(m_faceColors, rgba, n);
    m_dirty = true;
}

void SurfaceMeshRenderer::clear()
{
    for (VBO* buffer : {m_vertexBuffer.get(), m_normalBuffer.get(), m_colorBuffer.get(), m_indexBuffer.get()})
        if (buffer && buffer->bind()) {
            buffer->allocate(0, nullptr);
            buffer->release();
        }
    m_vertices.clear();
    m_indices.clear();
    m_vertexNormals.clear();
    m_vertexColors.clear();
    m_faceNormals.clear();
    m_faceColors.clear();
    m_out = Prepared();
    m_dirty = true;
}

bool SurfaceMeshRenderer::prepare()
{
    m_dirty = false;
    m_uploaded = false;
    m_out = Prepared();
    const std::size_t vertexCount = m_vertices.size() / 3;
    const std::size_t triangleCount = m_indices.size() / 3;
    m_drawable = vertexCount > 0 && triangleCount > 0;
    if (!m_drawable)
        return false;

    const bool vertexNormals = m_vertexNormals.size() >= 3 * vertexCount;
    const bool vertexColors = m_vertexColors.size() >= 4 * vertexCount;
    const bool faceNormals = m_faceNormals.size() >= 3 * triangleCount;
    const bool faceColors = m_faceColors.size() >= 4 * triangleCount;
    const auto valid = [&](std::size_t t) {
        return m_indices[3 * t] < vertexCount && m_indices[3 * t + 1] < vertexCount
               && m_indices[3 * t + 2] < vertexCount;
    };

    if (!faceNormals && !faceColors) {
        m_out.vertices.assign(m_vertices.begin(), m_vertices.begin() + 3 * vertexCount);
        if (vertexNormals)
            m_out.normals.assign(m_vertexNormals.begin(), m_vertexNormals.begin() + 3 * vertexCount);
        if (vertexColors)
            m_out.colors.assign(m_vertexColors.begin(), m_vertexColors.begin() + 4 * vertexCount);
        m_out.indices.reserve(3 * triangleCount);
        for (std::size_t t = 0; t < triangleCount; ++t)
            if (valid(t))
                m_out.indices.insert(m_out.indices.end(), m_indices.begin() + 3 * t, m_indices.begin() + 3 * t + 3);
    } else {
        for (std::size_t t = 0; t < triangleCount; ++t) {
            if (!valid(t))
                continue;
            for (int k = 0; k < 3; ++k) {
                const std::size_t v = m_indices[3 * t + k];
                m_out.indices.push_back(static_cast<std::uint32_t>(m_out.vertices.size() / 3));
                m_out.vertices.insert(m_out.vertices.end(), m_vertices.begin() + 3 * v, m_vertices.begin() + 3 * v + 3);
                if (faceNormals)
                    m_out.normals.insert(m_out.normals.end(), m_faceNormals.begin() + 3 * t,
                                         m_faceNormals.begin() + 3 * t + 3);
                else if (vertexNormals)
                    m_out.normals.insert(m_out.normals.end(), m_vertexNormals.begin() + 3 * v,
                                         m_vertexNormals.begin() + 3 * v + 3);
                if (faceColors)
                    m_out.colors.insert(m_out.colors.end(), m_faceColors.begin() + 4 * t, m_faceColors.begin() + 4 * t + 4);
                else if (vertexColors)
                    m_out.colors.insert(m_out.colors.end(), m_vertexColors.begin() + 4 * v,
                                        m_vertexColors.begin() + 4 * v + 4);
            }
        }
    }
    m_drawable = !m_out.indices.empty();
    // Centres serve the back-to-front sort of the transparent modes.
    const std::size_t kept = m_out.indices.size() / 3;
    m_out.centres.resize(3 * kept);
    for (std::size_t t = 0; t < kept; ++t)
        for (int axis = 0; axis < 3; ++axis) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k)
                sum += m_out.vertices[3 * m_out.indices[3 * t + k] + axis];
            m_out.centres[3 * t + axis] = sum / 3.0f;
        }
    return m_drawable;
}

std::vector<std::pair<std::size_t, std::size_t>> SurfaceMeshRenderer::drawChunks(std::size_t n)
{
    std::vector<std::pair<std::size_t, std::size_t>> chunks;
    for (std::size_t first = 0; first < n; first += maxIndicesPerCall)
        chunks.emplace_back(first, std::min(maxIndicesPerCall, n - first));
    return chunks;
}

void SurfaceMeshRenderer::createGLObjects()
{
    m_glMade = true;
    m_vertexBuffer = std::make_unique<VBO>(GL_ARRAY_BUFFER);
    m_normalBuffer = std::make_unique<VBO>(GL_ARRAY_BUFFER);
    m_colorBuffer = std::make_unique<VBO>(GL_ARRAY_BUFFER);
    m_indexBuffer = std::make_unique<VBO>(GL_ELEMENT_ARRAY_BUFFER);
    m_useBuffers = m_vertexBuffer->isCreated() && m_normalBuffer->isCreated() && m_colorBuffer->isCreated()
                   && m_indexBuffer->isCreated();
    if (shadersSupported()) {
        auto shader = std::make_unique<Shader>();
        const bool ok = shader->addVertexShader(surfaceVertexShader)
                        && shader->addFragmentShader(surfaceFragmentShader) && shader->link();
        logDebug("compiling GLSL : transparent surfaces : %s\n", ok ? "success" : "failed");
        if (ok)
            m_shader = std::move(shader);
    }
}

void SurfaceMeshRenderer::upload()
{
    m_uploaded = true;
    if (!m_useBuffers)
        return;
    const auto put = [](VBO& buffer, const void* data, std::size_t bytes) {
        buffer.bind();
        buffer.allocate(static_cast<std::ptrdiff_t>(bytes), data);
        buffer.release();
    };
    put(*m_vertexBuffer, m_out.vertices.data(), m_out.vertices.size() * sizeof(float));
    put(*m_normalBuffer, m_out.normals.data(), m_out.normals.size() * sizeof(float));
    put(*m_colorBuffer, m_out.colors.data(), m_out.colors.size() * sizeof(float));
    m_indexBuffer->setUsage(m_transparency != 0 ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    put(*m_indexBuffer, m_out.indices.data(), m_out.indices.size() * sizeof(std::uint32_t));
}

void SurfaceMeshRenderer::draw()
{
    if (m_dirty)
        prepare();
    if (!m_drawable)
        return;
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (!gl)
        return;
    if (!m_glMade)
        createGLObjects();
    if (!m_uploaded)
        upload();

    const bool transparent = m_transparency != 0;
    const std::uint32_t* indices = m_out.indices.data();
    if (transparent) {
        float modelView[16];
        gl->glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
        sortTrianglesBackToFront(m_out.centres.data(), m_out.centres.size() / 3, eyePosition(modelView), m_order);
        m_sortedIndices.resize(m_out.indices.size());
        for (std::size_t i = 0; i < m_order.size(); ++i)
            std::copy_n(m_out.indices.begin() + 3 * m_order[i].second, 3, m_sortedIndices.begin() + 3 * i);
        indices = m_sortedIndices.data();
        if (m_useBuffers) {
            m_indexBuffer->setUsage(GL_STREAM_DRAW);
            m_indexBuffer->bind();
            m_indexBuffer->allocate(static_cast<std::ptrdiff_t>(m_sortedIndices.size() * sizeof(std::uint32_t)),
                                    m_sortedIndices.data());
            m_indexBuffer->release();
        }
        gl->glDisable(GL_DEPTH_TEST);
        gl->glEnable(GL_BLEND);
        gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        if (m_transparency == 2 && m_shader)
            m_shader->bind();
    }

    const auto pointer = [&](VBO* buffer, const float* data) -> const void* {
        if (m_useBuffers) {
            buffer->bind();
            return nullptr;
        }
        return data;
    };
    gl->glEnableClientState(GL_VERTEX_ARRAY);
    gl->glVertexPointer(3, GL_FLOAT, 0, pointer(m_vertexBuffer.get(), m_out.vertices.data()));
    if (!m_out.normals.empty()) {
        gl->glEnableClientState(GL_NORMAL_ARRAY);
        gl->glNormalPointer(GL_FLOAT, 0, pointer(m_normalBuffer.get(), m_out.normals.data()));
    }
    if (!m_out.colors.empty()) {
        gl->glEnableClientState(GL_COLOR_ARRAY);
        const void* colors = pointer(m_colorBuffer.get(), m_out.colors.data());
        if (transparent)
            gl->glColorPointer(4, GL_FLOAT, 0, colors);
        else
            gl->glColorPointer(3, GL_FLOAT, 4 * sizeof(float), colors);
    }
    if (m_useBuffers)
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);

    if (m_useBuffers)
        m_indexBuffer->bind();
    for (const auto& [first, count] : drawChunks(m_out.indices.size())) {
        // With a bound index buffer the pointer is an offset into it.
        const void* start = m_useBuffers ? reinterpret_cast<const void*>(first * sizeof(std::uint32_t))
                                         : static_cast<const void*>(indices + first);
        gl->glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT, start);
    }
    if (m_useBuffers)
        m_indexBuffer->release();

    gl->glDisableClientState(GL_VERTEX_ARRAY);
    gl->glDisableClientState(GL_NORMAL_ARRAY);
    gl->glDisableClientState(GL_COLOR_ARRAY);
    if (transparent) {
        if (m_transparency == 2 && m_shader)
            m_shader->release();
        gl->glEnable(GL_CULL_FACE);
        gl->glEnable(GL_DEPTH_TEST);
        gl->glDisable(GL_BLEND);
    }
}

}  // namespace tessaro
