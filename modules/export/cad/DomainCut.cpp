#include "modules/export/cad/DomainCut.h"

#include "structure/mesh/MeshCutter.h"
#include "structure/mesh/STLmesh.h"

namespace tessaro {

namespace {

double component(const Vec3<double>& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

void shiftAlong(STMesh<double>& mesh, int axis, double by)
{
    for (ST_Point<double>& p : mesh.points)
        (axis == 0 ? p.pos.x : axis == 1 ? p.pos.y : p.pos.z) += by;
    mesh.bbMin = Vec3<double>(mesh.bbMin.x + (axis == 0 ? by : 0), mesh.bbMin.y + (axis == 1 ? by : 0),
                              mesh.bbMin.z + (axis == 2 ? by : 0));
    mesh.bbMax = Vec3<double>(mesh.bbMax.x + (axis == 0 ? by : 0), mesh.bbMax.y + (axis == 1 ? by : 0),
                              mesh.bbMax.z + (axis == 2 ? by : 0));
}

}  // namespace

std::vector<std::unique_ptr<STMesh<double>>> cutToDomain(const FacetList& facets, std::uint16_t label,
                                                         const Vec3<double>& origin, const Vec3<double>& lengths,
                                                         const std::array<bool, 3>& periodic)
{
    STLmesh<double> soup;
    for (const Facet& f : facets) {
        const auto unit = [&](const Vec3<double>& p) {
            return Vec3<double>(p.x / lengths.x, p.y / lengths.y, p.z / lengths.z);
        };
        soup.addTriangle(Triangle<double>(unit(f.corners[0]), unit(f.corners[1]), unit(f.corners[2])), label);
    }
    std::vector<std::unique_ptr<STMesh<double>>> pieces;
    pieces.push_back(std::make_unique<STMesh<double>>());
    pieces.front()->build(soup, true, -1.0);

    for (int axis = 0; axis < 3; ++axis) {
        const double length = component(lengths, axis);
        const double low = component(origin, axis) / length;
        const double high = low + 1.0;
        const std::size_t before = pieces.size();
        // Pieces moved down by the upper cut are not cut again at the lower face.
        std::vector<bool> movedDown;
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            std::unique_ptr<STMesh<double>> lower, upper;
            MeshCutter(pieces[k].get()).cutAndCap(high, axis, lower, upper);
            pieces[k] = std::move(lower);
            if (periodic[static_cast<std::size_t>(axis)] && upper->faceCount() > 0) {
                shiftAlong(*upper, axis, -1.0);
                pieces.push_back(std::move(upper));
                movedDown.push_back(true);
            }
        }
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            if (k >= before && k - before < movedDown.size() && movedDown[k - before])
                continue;
            std::unique_ptr<STMesh<double>> lower, upper;
            MeshCutter(pieces[k].get()).cutAndCap(low, axis, lower, upper);
            pieces[k] = std::move(upper);
            if (periodic[static_cast<std::size_t>(axis)] && lower->faceCount() > 0) {
                shiftAlong(*lower, axis, 1.0);
                pieces.push_back(std::move(lower));
                movedDown.push_back(false);
            }
        }
    }

    std::vector<std::unique_ptr<STMesh<double>>> result;
    // A piece left without faces (the object lay beyond a face) stays in
    // the list, as the object's empty part.
    for (auto& piece : pieces) {
        for (ST_Point<double>& p : piece->points)
            p.pos = Vec3<double>(p.pos.x * lengths.x, p.pos.y * lengths.y, p.pos.z * lengths.z);
        piece->bbMin = Vec3<double>(piece->bbMin.x * lengths.x, piece->bbMin.y * lengths.y, piece->bbMin.z * lengths.z);
        piece->bbMax = Vec3<double>(piece->bbMax.x * lengths.x, piece->bbMax.y * lengths.y, piece->bbMax.z * lengths.z);
        piece->updateNormals();
        result.push_back(std::move(piece));
    }
    return result;
}

}  // namespace tessaro
