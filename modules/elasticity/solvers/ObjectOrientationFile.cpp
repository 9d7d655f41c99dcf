#include "modules/elasticity/solvers/ObjectOrientationFile.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG32.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"
#include "structure/voxelizer/Voxelizer.h"

#include <QThread>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace tessaro {

namespace {

// The orientation of object at the voxel centre. On periodic axes the
// voxelizer wraps an object across the faces, so a wrapped voxel's centre is
// first moved by whole periods next to the object's position; the image
// periods beside that one are tried as well.
bool orientationAtImage(const BaseTAD& object, const Vec3<double>& centre, const std::array<double, 3>& period,
                        const std::array<bool, 3>& periodic, double& phi, double& theta, double& psi)
{
    if (object.orientationAt(centre, phi, theta, psi))
        return true;
    if (!periodic[0] && !periodic[1] && !periodic[2])
        return false;
    const Vec3<double> position = object.position();
    const std::array<double, 3> c{centre.x, centre.y, centre.z};
    const std::array<double, 3> at{position.x, position.y, position.z};
    std::array<double, 3> base{};
    std::array<int, 3> reach{};
    for (int a = 0; a < 3; ++a) {
        if (periodic[std::size_t(a)] && period[std::size_t(a)] > 0.0) {
            base[std::size_t(a)] = std::round((at[std::size_t(a)] - c[std::size_t(a)]) / period[std::size_t(a)]);
            reach[std::size_t(a)] = 1;
        }
    }
    for (int i = 0; i <= 2 * reach[0]; ++i) {
        for (int j = 0; j <= 2 * reach[1]; ++j) {
            for (int k = 0; k <= 2 * reach[2]; ++k) {
                // 0, +1, -1 periods around the base shift.
                const int steps[3] = {i == 2 ? -1 : i, j == 2 ? -1 : j, k == 2 ? -1 : k};
                std::array<double, 3> moved = c;
                for (int a = 0; a < 3; ++a)
                    moved[std::size_t(a)] += (base[std::size_t(a)] + steps[a]) * period[std::size_t(a)];
                if (object.orientationAt(Vec3<double>(moved[0], moved[1], moved[2]), phi, theta, psi))
                    return true;
            }
        }
    }
    return false;
}

}  // namespace

bool writeObjectOrientationFile(const QString& fileName, const VG& structure, const Domain& domain,
                                const std::vector<const BaseTAD*>& objects, std::bitset<16>& covered,
                                QString& error)
{
    const std::int64_t nx = domain.getNX();
    const std::int64_t ny = domain.getNY();
    const std::int64_t nz = domain.getNZ();
    if (nx != structure.nx() || ny != structure.ny() || nz != structure.nz()) {
        error = QStringLiteral("The analytic objects' domain does not have the extents of the structure.");
        return false;
    }
    const std::size_t count = std::size_t(nx * ny * nz);
    std::vector<float> angles(3 * count, 0.0f);
    covered.set();

    logDebug("Get orientation...");
    VG32 labels(nx, ny, nz);
    try {
        Voxelizer voxelizer(nullptr, &labels, &domain,
                            std::clamp(QThread::idealThreadCount(), 1, Voxelizer::maxThreads));
        for (std::size_t i = 0; i < objects.size(); ++i) {
            if (objects[i] != nullptr)
                voxelizer.addToVG(objects[i], 1, std::int32_t(i + 1));
        }
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
    const double h = domain.voxelLength();
    const Vec3<double> origin = domain.origin;
    const std::array<double, 3> period{double(nx) * h, double(ny) * h, double(nz) * h};
    for (std::int64_t z = 0; z < nz; ++z) {
        for (std::int64_t y = 0; y < ny; ++y) {
            for (std::int64_t x = 0; x < nx; ++x) {
                const std::uint32_t label = labels.get(int(x), int(y), int(z));
                if (label == 0 || label > objects.size()) {
                    if (label == 0)
                        covered.reset(structure.get(int(x), int(y), int(z)) & 15);
                    continue;
                }
                const BaseTAD& object = *objects[label - 1];
                if (!object.providesOrientation()) {
                    error += QStringLiteral("The tad-object with type ") + object.typeName()
                             + QStringLiteral(" does not provide an orientation.\n");
                    return false;
                }
                const Vec3<double> centre(origin.x + (double(x) + 0.5) * h, origin.y + (double(y) + 0.5) * h,
                                          origin.z + (double(z) + 0.5) * h);
                double phi = 0.0;
                double theta = 0.0;
                double psi = 0.0;
                if (orientationAtImage(object, centre, period, domain.periodic, phi, theta, psi)) {
                    const std::size_t at = 3 * std::size_t(x + nx * (y + ny * z));
                    angles[at] = float(phi);
                    angles[at + 1] = float(theta);
                    angles[at + 2] = float(psi);
                }
            }
        }
    }
    logDebug("...done.\n");

    logDebug("Write orientation...");
    TufFile file(fileName);
    file.setVersion("tof1");
    file.put("NameOfCreator", "Tessaro");
    file.put("Nx", std::int32_t(nx));
    file.put("Ny", std::int32_t(ny));
    file.put("Nz", std::int32_t(nz));
    file.put("VoxelLength", QString::number(h, 'g', 10).toStdString());
    file.put("NumberOfImages", "1");
    file.put("NamesOfImages", "Orientation");
    file.put("EntriesOfImages", "3");
    file.put("Image1:Names", "Phi,Theta,Psi");
    file.put("Image1:Meaning", "orientation");
    file.put("Image1:Format", "Eul_AngZXZ");
    file.put("Image1:ReferenceSystem", "XYZ");
    file.put("Image1:ObjectSystem", "TP1P2");
    file.put("Image1:Units", "1,1,1");
    file.put("Image1:Types", "float,float,float");
    file.put("Image1:Grids", "center,center,center");
    std::FILE* stream = file.openTyped(TufFile::writeMode, "tof1");
    if (stream == nullptr) {
        error = QStringLiteral("Could not open file '") + fileName + QStringLiteral("'.");
        return false;
    }
    const bool written = std::fwrite(angles.data(), sizeof(float), angles.size(), stream) == angles.size();
    if (!file.close() || !written) {
        error = QStringLiteral("Error while writing file '") + fileName + QStringLiteral("'.");
        return false;
    }
    logDebug("...done.\n");
    return true;
}

}  // namespace tessaro
