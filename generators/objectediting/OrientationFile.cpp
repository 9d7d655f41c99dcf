/*
 * Computes Euler angles for the voxels of a domain from the objects that cover them and writes
 * them to a typed container file. writeOrientationFile exposes periodic objects, voxelizes them
 * into a label grid whose value is the object's number from 1, asks the labelled object for its
 * orientation at the voxel centre, and passes the array to writeTofFile. On the way it finds out
 * which materials of a given structure lie wholly inside objects. The file is opened last, so an
 * earlier failure touches no file.
 */
#include "generators/objectediting/OrientationFile.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/startup/NumberOfThreads.h"
#include "generators/objectediting/EditableGeometry.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG32.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"
#include "structure/voxelizer/Voxelizer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>

namespace tessaro {

bool writeTofFile(const QString& fileName, const Domain& domain, const std::vector<float>& angles, QString& error)
{
    // The header entries are set before the file is opened, and the raw floats follow through the
    // returned stream.
    TufFile file(fileName);
    file.setVersion("tof1");
    file.put("NameOfCreator", "Tessaro");
    file.put("Nx", domain.getNX());
    file.put("Ny", domain.getNY());
    file.put("Nz", domain.getNZ());
    file.put("VoxelLength", QString::number(domain.voxelLength(), 'g', 10).toStdString());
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
    // A file that cannot be made is a failure: the solver would otherwise
    // start on a missing or stale orientation file.
    if (stream == nullptr) {
        error = QStringLiteral("Could not open file '") + fileName + QStringLiteral("'.");
        return false;
    }
    const bool written = std::fwrite(angles.data(), sizeof(float), angles.size(), stream) == angles.size();
    // close stands first in the condition so that it runs even after a short write.
    if (!file.close() || !written) {
        error = QStringLiteral("Error while writing file '") + fileName + QStringLiteral("'.");
        return false;
    }
    return true;
}

bool writeOrientationFile(const OrientationFileSettings& settings, const Domain& domain,
                          const std::vector<const BaseTAD*>& objects, const std::vector<int>& materialIds,
                          const VG* structure, std::array<bool, 16>& flags, QString& error)
{
    // The images over periodic faces become objects of their own, so the
    // label grid below needs no wrapping and every voxel asks the object
    // that really covers its centre.
    std::vector<const BaseTAD*> present;
    std::vector<int> presentIds;
    // A null object is dropped together with its ID, which keeps the remaining pairs aligned.
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (objects[i] == nullptr)
            continue;
        present.push_back(objects[i]);
        presentIds.push_back(i < materialIds.size() ? materialIds[i] : 0);
    }
    TadGeometry geometry(domain, std::move(presentIds), present);
    QString dropped;
    geometry.exposePeriodicObjects(dropped);
    // Taken after the exposure, so that the label numbers refer to the exposed objects.
    const Domain& exposed = *geometry.domain;
    const std::vector<std::unique_ptr<BaseTAD>>& parts = geometry.getObjects();
    const std::vector<int>& ids = geometry.getMaterialIds();

    const std::int64_t nx = exposed.getNX();
    const std::int64_t ny = exposed.getNY();
    const std::int64_t nz = exposed.getNZ();
    // Three floats per voxel, starting at zero, which is what uncovered voxels and filtered
    // objects keep. The product is formed in 64 bits, and a negative one counts as 0.
    std::vector<float> angles(3 * static_cast<std::size_t>(std::max<std::int64_t>(nx * ny * nz, 0)), 0.0f);
    // Without a structure of the domain's size the empty voxels cannot be
    // compared with anything: no material counts as covered.
    const bool compare = structure != nullptr && structure->nx() == nx && structure->ny() == ny
                         && structure->nz() == nz;
    // With a matching structure each flag starts true and is cleared by the first uncovered voxel
    // of its material. A material absent from the structure keeps true.
    flags.fill(compare);

    logDebug("Get orientation...");
    ProgressScope progress(QStringLiteral("Get Orientation"), nz);
    // Held by pointer so that it can be freed before the file is written.
    auto labels = std::make_unique<VG32>(nx, ny, nz);
    try {
        Voxelizer voxelizer(nullptr, labels.get(), &exposed,
                            std::clamp(getNumberOfThreads(), 1, Voxelizer::maxThreads));
        voxelizer.setOverlapHandling(0);
        std::vector<VoxelizeItem> items;
        items.reserve(parts.size());
        // Labels are index + 1, since 0 stands for a voxel without an object.
        for (std::size_t i = 0; i < parts.size(); ++i)
            items.push_back({parts[i].get(), 1, static_cast<std::int32_t>(i + 1), nullptr});
        voxelizer.addObjectsToVG(items);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        return false;
    }

    const double h = exposed.voxelLength();
    const Vec3<double> origin = exposed.origin;
    for (std::int64_t z = 0; z < nz; ++z) {
        if (ProgressData::instance().isCancelled()) {
            error = QStringLiteral("The process was cancelled!");
            return false;
        }
        for (std::int64_t y = 0; y < ny; ++y) {
            for (std::int64_t x = 0; x < nx; ++x) {
                const int xi = static_cast<int>(x);
                const int yi = static_cast<int>(y);
                const int zi = static_cast<int>(z);
                const std::uint32_t label = labels->get(xi, yi, zi);
                if (label == 0) {
                    // The mask keeps the index within the 16 flags. Objects left out by the
                    // material filter still count as covering, since their voxels have a label.
                    if (compare)
                        flags[structure->get(xi, yi, zi) & 15] = false;
                    continue;
                }
                // Guards the index below against a label beyond the list.
                if (label > parts.size())
                    continue;
                const BaseTAD& object = *parts[label - 1];
                const int m = ids[label - 1];
                if (settings.materialMode == 1 && m != settings.materialId)
                    continue;
                // Reached only by objects that own a voxel and pass the filter, so a kind without
                // orientation that is hidden or filtered out does not stop the run.
                if (!object.providesOrientation()) {
                    error += QStringLiteral("The tad-object with type ") + object.typeName()
                             + QStringLiteral(" does not provide an orientation.\n");
                    return false;
                }
                // Voxel centres lie half a voxel in: with origin 0 and h = 2, x = 3 gives 7.
                const Vec3<double> centre(origin.x + (static_cast<double>(x) + 0.5) * h,
                                          origin.y + (static_cast<double>(y) + 0.5) * h,
                                          origin.z + (static_cast<double>(z) + 0.5) * h);
                double phi = 0.0;
                double theta = 0.0;
                double psi = 0.0;
                // An object that answers false here leaves its voxel at 0, 0, 0.
                if (object.orientationAt(centre, phi, theta, psi)) {
                    // x runs fastest. With nx = 10 and ny = 5, voxel (1, 2, 3) has index 1 + 10 *
                    // (2 + 15) = 171 and its angles start at 513.
                    const std::size_t at = 3 * static_cast<std::size_t>(x + nx * (y + ny * z));
                    angles[at] = static_cast<float>(phi);
                    angles[at + 1] = static_cast<float>(theta);
                    angles[at + 2] = static_cast<float>(psi);
                }
            }
        }
        ProgressData::instance().setValue(z + 1);
    }
    logDebug("...done.\n");
    labels.reset();

    logDebug("Write orientation...");
    if (!writeTofFile(settings.fileName, exposed, angles, error))
        return false;
    logDebug("...done.\n");
    return true;
}

}  // namespace tessaro
