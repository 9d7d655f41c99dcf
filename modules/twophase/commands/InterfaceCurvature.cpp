/*
 * Turns one drainage or imbibition radius into a mean interface curvature and a capillary
 * pressure. Method 1 takes both straight from the radius. The other methods triangulate the
 * distance field at that radius, estimate curvature on the resulting mesh and average it by area.
 * Samples at or below a clip bound are left out, and the radius formula returns as fallback when
 * none remain.
 */
#include "modules/twophase/commands/CapillaryPressureCmd.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "modules/twophase/commands/InterfaceTriangulation.h"
#include "structure/grid/VGT.h"
#include "structure/mesh/IDX_mesh.h"
#include "structure/mesh/STLmesh.h"
#include "structure/mesh/STMesh.h"

#include <cmath>

namespace tessaro {

// Results come back through curvature and pressure, which are set on each return path. The radius
// is in voxels, while squaredDistance holds squared voxel distances on the same grid as phases.
// The call can also overwrite m_curvatureClipValue.
void CapillaryPressureCmd::evaluateInterfaceCurvature(const QString& prefix, double radius,
                                                      const VGBase<unsigned char>& phases,
                                                      const VGBase<unsigned int>& squaredDistance, double& curvature,
                                                      double& pressure)
{
    const double h = TS::instance().getVoxelLength();
    const double rho = radius * h;
    const double cosTheta = std::cos(m_contactAngle * M_PI / 180.0);
    // In the multiple-angle modes the angles enter through the sphere radii.
    const double wetting = m_contactAngleMode == ConstantAngle ? m_surfaceTension * cosTheta : m_surfaceTension;
    // With radius 5, a voxel length of 1e-6 m, tension 0.072 and angle 0, rho is 5e-6, so
    // curvature is 2e5 and pressure 28800.
    const auto classic = [&] {
        curvature = 1.0 / rho;
        pressure = 2.0 * wetting / rho;
    };
    if (m_curvatureMethod == 1) {
        logDebug("voxel radius: %f\n", radius);
        classic();
        logDebug("radius %f, mean curvature: %f\n", rho, curvature);
        return;
    }

    const int nx = phases.nx();
    const int ny = phases.ny();
    const int nz = phases.nz();
    VGT<unsigned char> fluid(nx, ny, nz);
    VGT<float> field(nx, ny, nz);
    logDebug("\nvoxel radius: %f, radius %f\n", radius, rho);
    logDebug("generating distance field for export\n");
#pragma omp parallel for schedule(static)
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const unsigned char code = phases.get(x, y, z);
                // Codes other than 1 and 2 become 0, and the triangulation drops triangles with a
                // vertex on an edge touching such a voxel. This keeps walls out of the average.
                fluid.set(x, y, z, code == 1 || code == 2 ? code : 0);
                field.set(x, y, z, float(std::sqrt(double(squaredDistance.get(x, y, z)))));
            }
    logDebug("generating triangulation\n");
    const QString base = prefix + QStringLiteral("_r") + QString::asprintf("%g", radius);
    TriangleSoup soup;
    // The offset keeps voxels lying exactly at the radius below the surface: at radius 5, a
    // squared distance of 25 gives 5.0, which is not above 5.0001. It also exceeds the 1e-5
    // tolerance within which vertices snap to a voxel.
    triangulateInterface(*this, base + QStringLiteral(".stl"), field, fluid, radius + 1e-4, soup);

    logDebug("converting triangulation\n");
    STLmesh<float> stl;
    for (std::int64_t t = 0; t < soup.triangleCount(); ++t) {
        Vec3<float> corner[3];
        for (int k = 0; k < 3; ++k) {
            const float* v = &soup.vertices[std::size_t(3 * soup.triangles[std::size_t(3 * t + k)])];
            corner[k] = Vec3<float>(v[0], v[1], v[2]);
        }
        const float* n = &soup.normals[std::size_t(3 * t)];
        stl.addTriangle(Triangle<float>(corner[0], corner[1], corner[2]), Vec3<float>(n[0], n[1], n[2]), -1);
    }
    STMesh<float> mesh;
    mesh.build(stl, false, 0.0);
    const bool faces = m_curvatureMethod != 2;
    mesh.computePointCurvature();
    if (faces)
        mesh.computeFaceCurvature();
    if (m_curvatureFiles) {
        // The indexed writer closes with the trailer and a line end.
        IDX_mesh<float> surface;
        // Points are added in soup order because the faces below refer to them by soup index.
        for (std::int64_t p = 0; p < soup.pointCount(); ++p) {
            const float* v = &soup.vertices[std::size_t(3 * p)];
            surface.addPoint(Vec3<float>(v[0], v[1], v[2]));
        }
        for (std::int64_t t = 0; t < soup.triangleCount(); ++t) {
            const std::int64_t* i = &soup.triangles[std::size_t(3 * t)];
            const float* n = &soup.normals[std::size_t(3 * t)];
            surface.addFace(i[0], i[1], i[2], Vec3<float>(n[0], n[1], n[2]), -1);
        }
        surface.writeSTL((base + QStringLiteral(".stl")).toLocal8Bit().toStdString(), true, 1.0,
                         "endsolid 0 written by Tessaro");
        mesh.writePointCurvatureData(base + QStringLiteral("_PB.txt"));
        if (faces) {
            mesh.writeFaceCurvatureData(base + QStringLiteral("_SB.txt"));
            mesh.writeFaceCurvatureDistribution(base + QStringLiteral("_SB"));
        } else {
            mesh.writePointCurvatureDistribution(base + QStringLiteral("_PB"));
        }
    }

    // Both presets are negative, so mildly concave samples still count. Other clip methods use the
    // stored value unchanged.
    if (m_curvatureClipMethod == 1)
        m_curvatureClipValue = -0.1 / h;
    else if (m_curvatureClipMethod == 2)
        m_curvatureClipValue = -1.0 / rho;
    const double clip = m_curvatureClipValue;
    double area = 0.0;
    double sum = 0.0;
    if (!faces) {
        for (std::size_t i = 0; i < mesh.meanCurvature.size() && i < mesh.curvatureValid.size(); ++i) {
            // Point curvature has the opposite sign to the face values used below, so it is
            // negated for both the test and the sum.
            const double u = mesh.meanCurvature[i];
            if (mesh.curvatureValid[i] && clip < -u) {
                area += mesh.pointArea[i];
                sum += mesh.pointArea[i] * -u;
            }
        }
    } else {
        for (std::size_t i = 0; i < mesh.faceCurvature.size(); ++i) {
            const double u = mesh.faceCurvature[i];
            if (mesh.faceCurvatureIsValid(i) && clip < u) {
                area += mesh.faceArea[i];
                sum += mesh.faceArea[i] * u;
            }
        }
    }
    if (area <= 0.0) {
        // No valid sample above the bound: the radius alone decides.
        classic();
        return;
    }
    // Areas 1 and 3 with curvatures 2e5 and 1e5 average to 1.25e5, which the factor raises to
    // 156250.
    curvature = 1.25 * sum / area;
    logDebug("mean curvature:    classical method: %f; true curvature: %f\n", 1.0 / rho, curvature);
    logDebug("capilary pressure: classical method: %f; true curvature: %f\n", 2.0 * m_surfaceTension * cosTheta / rho,
             2.0 * m_surfaceTension * cosTheta * curvature);
    pressure = 2.0 * wetting * curvature;
}

}  // namespace tessaro
