// VRML blocks and solid-model records of the compact, polyhedral and
// combined objects.

#include "structure/objects/BoxTAD.h"
#include "structure/objects/CombinedObjectTAD.h"
#include "structure/objects/ConvexPolyhedronTAD.h"
#include "structure/objects/EllipsoidTAD.h"
#include "structure/objects/PlanarPolyhedronTAD.h"
#include "structure/objects/PolygonVrml.h"
#include "structure/objects/SphereTAD.h"
#include "structure/objects/TadGeometry.h"
#include "structure/objects/TriangleTAD.h"
#include "structure/objects/VectorOps.h"

#include <cmath>

namespace tessaro {

using namespace vecops;

namespace {

// Flushing first brings out errors that buffering would hide, such as a full disk; ferror still
// reports a failure of any earlier write, so the fprintf calls need no checks of their own.
bool streamOk(std::FILE* file)
{
    return std::fflush(file) == 0 && !std::ferror(file);
}

// The rotations that turn the x and y axes of a VRML primitive onto A1 and
// A2: an outer one (axis k, angle phi) and an inner one about x by psi.
void primitiveRotation(const V3& A1, const V3& A2, V3& k, double& phi, double& psi)
{
    // The axis k is x cross A1, and the angle comes from their dot product, A1.x. When A1 is
    // already the x axis that cross product is zero, so x itself serves as the axis for a turn of
    // 0.
    phi = safeAcos(A1.x);
    k = (A1 == V3(1, 0, 0)) ? V3(1, 0, 0) : normalized(V3(0, -A1.z, A1.y));
    const double c = std::cos(phi);
    const double s = std::sin(phi);
    // Where the outer rotation takes the y axis: the second column of its matrix. What remains is
    // a turn about A1 from here to A2.
    const V3 y(k.x * k.y * (1 - c) - k.z * s, k.y * k.y * (1 - c) + c, k.z * k.y * (1 - c) + k.x * s);
    psi = safeAcos(dot(y, A2));
    const V3 w = normalized(cross(y, A2));
    // acos yields only 0 to pi, so the direction comes from whether y cross A2 points along A1.
    // For A1 = (0,1,0) and A2 = (0,0,1), y becomes (-1,0,0), w equals A1, and psi stays at +pi/2.
    if (dot(w, A1) < 0)
        psi = -psi;
}

// The oriented block shared by the ellipsoid and the sharp box; scale3 is
// null for the box.
void writeOrientedBlock(std::FILE* file, const V3& centre, const V3& A1, const V3& A2, const double* scale3,
                        const char* geometry, double red, double green, double blue, double f)
{
    V3 k;
    double phi = 0, psi = 0;
    // VRML applies the inner Transform first, and within one Transform the scale before the
    // rotation. The primitive is thus stretched along its own axes, turned about x by psi, and
    // only then swung onto A1 and moved to the centre.
    primitiveRotation(A1, A2, k, phi, psi);
    std::fprintf(file, "Transform {\n");
    // Only the centre is multiplied by f here; callers must already have put f into the sizes
    // inside geometry.
    std::fprintf(file, "  translation %le %le %le\n", f * centre.x, f * centre.y, f * centre.z);
    std::fprintf(file, "  rotation %le %le %le %le\n", k.x, k.y, k.z, phi);
    std::fprintf(file, "  children [\n");
    std::fprintf(file, "    Transform {\n");
    std::fprintf(file, "      rotation %le %le %le %le\n", 1.0, 0.0, 0.0, psi);
    if (scale3 != nullptr)
        std::fprintf(file, "      scale %le %le %le\n", scale3[0], scale3[1], scale3[2]);
    std::fprintf(file, "      children [\n");
    std::fprintf(file, "        Shape {\n");
    std::fprintf(file, "%s", geometry);
    std::fprintf(file, "          appearance Appearance {\n");
    std::fprintf(file, "            material Material { diffuseColor %le %le %le }\n", red, green, blue);
    std::fprintf(file, "          }\n");
    std::fprintf(file, "        }\n");
    std::fprintf(file, "      ]\n");
    std::fprintf(file, "    }\n");
    std::fprintf(file, "  ]\n");
    std::fprintf(file, "}\n");
    std::fprintf(file, "\n");
}

bool writeMesh(const BaseTAD& object, std::FILE* file, double red, double green, double blue, unsigned resolution,
               double scale)
{
    // triangulate appends, so it starts from an empty list of its own.
    PolygonList list;
    object.triangulate(list, resolution);
    return writePolygonsVrml(file, red, green, blue, list, scale);
}

}  // namespace

bool SphereTAD::canWriteVrml() const
{
    return true;
}

bool SphereTAD::writeVrml(std::FILE* file, double red, double green, double blue, unsigned, double f) const
{
    std::fprintf(file, "Transform {\n");
    // Centre and radius both take the factor: a centre at x = 2 with radius 1 and f = 10 is
    // written as 20 and 10. A sphere needs no rotation, and as a VRML primitive it needs no
    // resolution.
    std::fprintf(file, "  translation %le %le %le\n", f * m_centre.x, f * m_centre.y, f * m_centre.z);
    std::fprintf(file, "  children [\n");
    std::fprintf(file, "    Shape {\n");
    std::fprintf(file, "      geometry Sphere { radius %le }\n", f * m_radius);
    std::fprintf(file, "      appearance Appearance {\n");
    std::fprintf(file, "        material Material { diffuseColor %le %le %le }\n", red, green, blue);
    std::fprintf(file, "      }\n");
    std::fprintf(file, "    }\n");
    std::fprintf(file, "  ]\n");
    std::fprintf(file, "}\n");
    std::fprintf(file, "\n");
    return streamOk(file);
}

bool SphereTAD::canWriteSolidModel() const
{
    return true;
}

// The second number of each record is its index, and the records refer to one another by these
// indices, so an offset changed in one line must change in all that use it. The caller provides a
// and the run b to b + 5, and next returns the first index after that run: b = 10 gives 16.
// Lengths are written unscaled.
bool SphereTAD::writeSolidModel(unsigned long a, unsigned long b, unsigned long& next, std::FILE* file) const
{
    std::fprintf(file, " 12 %lu %lu 0 0 0 0 0 0 1e3 1e-8 0 2 0 1 0 1 1 %lu %lu 0 0 0 0 0 0 0 0 0\n", a, b + 5, b,
                 b + 5);
    std::fprintf(file, " 13 %lu 0 0 %lu 0 %lu 0 0 %lu 0\n", b, a, b + 2, b + 4);
    std::fprintf(file, " 13 %lu 0 0 0 0 0 0 0 %lu %lu\n", b + 1, b + 3, b + 2);
    std::fprintf(file, " 19 %lu 0 0 %lu %lu 0 %lu V\n", b + 3, a, b + 4, b + 1);
    std::fprintf(file, "19 %lu 0 0 %lu 0 %lu %lu S\n", b + 4, a, b + 3, b);
    std::fprintf(file, "14 %lu 0 0 ?0 0 0 %lu %lu +0 0 0 0 0\n", b + 2, b, b + 5);
    std::fprintf(file, " 53 %lu 0 0 0 0 0 0 +%le %le %le %le 0 0 1 1 0 0\n", b + 5, m_centre.x, m_centre.y,
                 m_centre.z, m_radius);
    std::fprintf(file, "\n");
    next = b + 6;
    return streamOk(file);
}

bool EllipsoidTAD::canWriteVrml() const
{
    return true;
}

bool EllipsoidTAD::writeVrml(std::FILE* file, double red, double green, double blue, unsigned, double f) const
{
    // The ellipsoid is a sphere of the first semi-axis stretched by ratios. Semi-axes 2, 3, 4 with
    // f = 10 give radius 20 and scale 1, 1.5, 2, hence 20, 30, 40. The ratios must stay free of f,
    // or it would count twice.
    const double scale3[3] = {1.0, m_semiAxes[1] / m_semiAxes[0], m_semiAxes[2] / m_semiAxes[0]};
    char geometry[128];
    std::snprintf(geometry, sizeof geometry, "          geometry Sphere { radius %le }\n", f * m_semiAxes[0]);
    writeOrientedBlock(file, m_centre, m_axes[0], m_axes[1], scale3, geometry, red, green, blue, f);
    return streamOk(file);
}

bool BoxTAD::canWriteVrml() const
{
    return true;
}

bool BoxTAD::writeVrml(std::FILE* file, double red, double green, double blue, unsigned resolution, double f) const
{
    // Without rounding the VRML primitive is exact. Its size takes full edge lengths, hence the
    // doubling: half lengths 1, 2, 3 with f = 10 give 20, 40, 60.
    if (m_cornerMode == 0 || m_cornerRadius == 0) {
        char geometry[160];
        std::snprintf(geometry, sizeof geometry, "          geometry Box { size %le %le %le }\n",
                      2 * m_halfLengths[0] * f, 2 * m_halfLengths[1] * f, 2 * m_halfLengths[2] * f);
        writeOrientedBlock(file, m_centre, m_axes[0], m_axes[1], nullptr, geometry, red, green, blue, f);
        return streamOk(file);
    }
    // A VRML Box cannot show rounded corners, so this mode goes through the triangulated surface,
    // where resolution matters.
    if (m_cornerMode == 1)
        return writeMesh(*this, file, red, green, blue, resolution, f);
    return true;
}

bool ConvexPolyhedronTAD::canWriteVrml() const
{
    return true;
}

bool ConvexPolyhedronTAD::writeVrml(std::FILE* file, double red, double green, double blue, unsigned resolution,
                                    double scale) const
{
    return writeMesh(*this, file, red, green, blue, resolution, scale);
}

bool PlanarPolyhedronTAD::canWriteVrml() const
{
    return true;
}

bool PlanarPolyhedronTAD::writeVrml(std::FILE* file, double red, double green, double blue, unsigned resolution,
                                    double scale) const
{
    return writeMesh(*this, file, red, green, blue, resolution, scale);
}

bool TriangleTAD::canWriteVrml() const
{
    return true;
}

bool TriangleTAD::writeVrml(std::FILE* file, double red, double green, double blue, unsigned resolution,
                            double scale) const
{
    return writeMesh(*this, file, red, green, blue, resolution, scale);
}

bool CombinedObjectTAD::canWriteVrml() const
{
    // writeVrml just puts the blocks of the parts one after another and cannot cut one from
    // another, so a single part that is not additive rules out the whole object. objects and
    // m_additive are read by the same index and must stay in step. An empty combination counts as
    // writable.
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (!objects[i]->canWriteVrml() || !m_additive[i])
            return false;
    }
    return true;
}

bool CombinedObjectTAD::writeVrml(std::FILE* file, double red, double green, double blue, unsigned resolution,
                                  double scale) const
{
    bool ok = true;
    // The call stands left of && so that each part is still written after an earlier one has
    // failed; ok then stays false to the end. The flags in m_additive are not looked at here, so
    // canWriteVrml has to be asked first.
    for (const auto& part : objects)
        ok = part->writeVrml(file, red, green, blue, resolution, scale) && ok;
    return ok;
}

}  // namespace tessaro
