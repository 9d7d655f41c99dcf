/*
 * Turns a quad table into POV-Ray text, one mesh2 object for each material that has quads. For
 * each material the quads of all directions are gathered first, with equal corners merged into one
 * vertex list, and then vertices, triangles and pigment are written in that order. Progress is
 * reported on a level of its own that is pushed at the start and popped at the end.
 */
#include "modules/skeletons/PovRayMeshWriter.h"

#include "core/TSUtilityLib/ProgressData.h"

#include <cstdio>
#include <map>
#include <tuple>
#include <vector>

namespace tessaro {

void writePovRayMeshes(const QuadTable& table, QTextStream& stream, const MaterialColor& color)
{
    ProgressData& progress = ProgressData::instance();
    progress.push(QStringLiteral("Writing PovRay-file..."), static_cast<std::int64_t>(2 * countQuads(table)));
    std::int64_t handled = 0;
    char buffer[128];
    for (int m = 0; m < QuadMaterials; ++m) {
        std::vector<QuadCorner> vertices;
        // Maps a corner position to its place in vertices. Both start anew for each material
        // because the face indices of a mesh2 refer to its own vertex list.
        std::map<std::tuple<int, int, int>, int> index;
        std::vector<std::array<int, 4>> faces;
        for (int d = 0; d < QuadDirections; ++d) {
            // The lists are stored direction by direction, with QuadMaterials entries in each.
            const auto& list = table[static_cast<std::size_t>(d) * QuadMaterials + m];
            for (const Quad& quad : list) {
                std::array<int, 4> face{};
                for (int k = 0; k < 4; ++k) {
                    const QuadCorner& c = quad.c[static_cast<std::size_t>(k)];
                    const auto key = std::make_tuple(int(c.x), int(c.y), int(c.z));
                    auto found = index.find(key);
                    if (found == index.end()) {
                        found = index.emplace(key, static_cast<int>(vertices.size())).first;
                        vertices.push_back(c);
                    }
                    face[static_cast<std::size_t>(k)] = found->second;
                }
                faces.push_back(face);
            }
            handled += static_cast<std::int64_t>(list.size());
            progress.setValue(handled);
        }
        if (vertices.empty())
            continue;
        stream << "mesh2 {\n" << "vertex_vectors {\n" << vertices.size();
        for (const QuadCorner& c : vertices)
            stream << ",<" << c.x << ',' << c.y << ',' << c.z << '>';
        // The count is of triangles, two per quad, and has to match the entries written below.
        stream << "}\n" << "face_indices {" << static_cast<long>(2 * faces.size());
        // Splits the quad along the diagonal from corner 0 to corner 2; 0 1 2 and 2 3 0 run the
        // same way round, so both triangles face the same side.
        for (const auto& f : faces)
            stream << ",<" << f[0] << ',' << f[1] << ',' << f[2] << ">,<" << f[2] << ',' << f[3] << ',' << f[0] << '>';
        stream << "}\n";
        // An empty function is allowed and gives black.
        const std::array<int, 3> rgb = color ? color(m) : std::array<int, 3>{0, 0, 0};
        std::snprintf(buffer, sizeof buffer, "\tpigment { rgb <%f, %f, %f> }\n", rgb[0] / 255.0, rgb[1] / 255.0,
                      rgb[2] / 255.0);
        stream << buffer << "}\n";
    }
    progress.finish();
    progress.pop();
}

}  // namespace tessaro
