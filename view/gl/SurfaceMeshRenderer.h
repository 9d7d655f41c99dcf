#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace tessaro {

class Shader;
class VBO;

// A triangle surface with optional per-vertex or per-face normals and
// colours, drawn opaque (transparency mode 0), transparent and depth-sorted
// (1), or transparent through a silhouette shader (2). GL objects are made on
// the first draw. Triangles with an index outside the vertices are dropped,
// and a normal or colour array too short for its vertices or faces is
// ignored.
class SurfaceMeshRenderer
{
public:
    // The longest index run of one draw call.
    static constexpr std::size_t maxIndicesPerCall = 30000000;

    SurfaceMeshRenderer();
    ~SurfaceMeshRenderer();
    SurfaceMeshRenderer(const SurfaceMeshRenderer&) = delete;
    SurfaceMeshRenderer& operator=(const SurfaceMeshRenderer&) = delete;

    // Counts are of floats or indices, not of vertices.
    void setVertices(const float* points, std::size_t n);
    void setVertexNormals(const float* normals, std::size_t n);
    void setFaceNormals(const float* normals, std::size_t n);
    void setIndices(const std::uint32_t* indices, std::size_t n);
    void setVertexColors(const float* rgba, std::size_t n);
    void setFaceColors(const float* rgba, std::size_t n);
    void clear();

    int transparencyMode() const { return m_transparency; }
    void setTransparencyMode(int mode) { m_transparency = mode; }

    void draw();

    // The arrays a draw sends, made from the input on the first draw after a
    // change (one entry per triangle corner when face data is given).
    struct Prepared
    {
        std::vector<float> vertices;
        std::vector<float> normals;
        std::vector<float> colors;
        std::vector<std::uint32_t> indices;
        std::vector<float> centres;
    };
    // False when there is nothing to draw.
    bool prepare();
    const Prepared& prepared() const { return m_out; }

    // (first index, count) of each draw call over n indices.
    static std::vector<std::pair<std::size_t, std::size_t>> drawChunks(std::size_t n);

private:
    void createGLObjects();
    void upload();

    std::vector<float> m_vertices;
    std::vector<std::uint32_t> m_indices;
    std::vector<float> m_vertexNormals;
    std::vector<float> m_vertexColors;
    std::vector<float> m_faceNormals;
    std::vector<float> m_faceColors;
    Prepared m_out;
    std::vector<std::pair<float, std::uint32_t>> m_order;
    std::vector<std::uint32_t> m_sortedIndices;

    std::unique_ptr<VBO> m_vertexBuffer;
    std::unique_ptr<VBO> m_normalBuffer;
    std::unique_ptr<VBO> m_colorBuffer;
    std::unique_ptr<VBO> m_indexBuffer;
    std::unique_ptr<Shader> m_shader;
    bool m_glMade = false;
    bool m_useBuffers = false;
    int m_transparency = 0;
    bool m_dirty = true;
    bool m_drawable = false;
    bool m_uploaded = false;
};

}  // namespace tessaro
