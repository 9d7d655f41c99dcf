/*
 * Edits the object list of an analytic geometry as a whole: filtering, recolouring, appending,
 * moving, scaling, enlarging the domain and loading from a file. An object and its material ID
 * belong together by index, so the filters and addObjects handle both vectors in step. The moving
 * methods ask the cached allResizable before they touch the first object, so a refusal leaves the
 * geometry as it was. importTadFile replaces the whole content and sets that flag anew.
 */
#include "generators/objectediting/EditableGeometry.h"

#include "generators/objectediting/TadFileImport.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "structure/objects/TadGeometry.h"

#include <cmath>
#include <numbers>

namespace tessaro {

namespace {

// Keeps the objects (and their IDs) for which keep answers true.
template <typename Keep>
void filterObjects(std::vector<std::unique_ptr<BaseTAD>>& objects, std::vector<int>& ids, Keep keep)
{
    std::vector<std::unique_ptr<BaseTAD>> keptObjects;
    std::vector<int> keptIds;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // An object beyond the end of ids counts as material 0 and gets that ID written out, so
        // after the filter both vectors have the same length.
        const int id = i < ids.size() ? ids[i] : 0;
        if (!keep(*objects[i], id))
            continue;
        // The object is moved out only after keep has looked at it; those left behind are
        // destroyed when the vector is replaced below.
        keptObjects.push_back(std::move(objects[i]));
        keptIds.push_back(id);
    }
    objects = std::move(keptObjects);
    ids = std::move(keptIds);
}

ConstituentMaterial materialOfId(int id)
{
    const ConstituentMaterialsHost* host = ConstituentMaterialsHost::instance();
    return host ? host->constituentMaterial(id) : ConstituentMaterial();
}

}  // namespace

void TadGeometry::removeObjectsWithId(int materialId)
{
    filterObjects(objects, materialIds, [&](const BaseTAD&, int id) { return id != materialId; });
}

void TadGeometry::removeObjectsOfType(const QString& typeName)
{
    filterObjects(objects, materialIds, [&](const BaseTAD& o, int) { return o.typeName() != typeName; });
}

void TadGeometry::removeObjectsOfMaterial(const ConstituentMaterial& material)
{
    // The range test comes before the lookup, so an object with ID 16 or -1 is kept whatever the
    // material is.
    filterObjects(objects, materialIds, [&](const BaseTAD&, int id) {
        return !(id >= 0 && id <= 15 && materialOfId(id) == material);
    });
}

bool TadGeometry::changeMaterial(int oldId, int newId, QString& errorText)
{
    // The cast lets one comparison catch both ends: -1 becomes 4294967295 and is refused like 16.
    if (static_cast<unsigned>(newId) > 15u) {
        errorText = QStringLiteral("The material must be in the range from 0 to 15.");
        return false;
    }
    for (int& id : materialIds)
        if (id == oldId)
            id = newId;
    return true;
}

void TadGeometry::addObjects(const std::vector<int>& ids, const std::vector<const BaseTAD*>& source)
{
    for (std::size_t i = 0; i < source.size(); ++i) {
        objects.push_back(source[i]->clone());
        materialIds.push_back(i < ids.size() ? ids[i] : 0);
    }
}

void TadGeometry::setObjects(const std::vector<const BaseTAD*>& source)
{
    objects.clear();
    for (const BaseTAD* o : source)
        objects.push_back(o->clone());
}

bool TadGeometry::checkAllResizable() const
{
    for (const auto& o : objects)
        if (!o->isResizable())
            return false;
    return true;
}

bool TadGeometry::translate(const Vec3<double>& v, QString& errorText)
{
    if (!allResizable) {
        errorText += QStringLiteral("Not all objects in tad-data can be shifted.\n");
        return false;
    }
    for (auto& o : objects)
        o->translate(v);
    return true;
}

bool TadGeometry::rotate(double psi, double theta, double phi, QString& errorText)
{
    if (!allResizable || !domain) {
        errorText += QStringLiteral("Not all objects in tad-data can be rotated.\n");
        return false;
    }
    const double toRadians = std::numbers::pi / 180.0;
    Vec3<double> e1, e2, e3;
    // The angles come in degrees and as psi, theta, phi, while the conversion takes radians in the
    // reverse order.
    eulerAnglesToAxes(phi * toRadians, theta * toRadians, psi * toRadians, e1, e2, e3);
    const Vec3<double> extent = domain->lengths();
    const Vec3<double> centre(domain->origin.x + 0.5 * extent.x, domain->origin.y + 0.5 * extent.y,
                              domain->origin.z + 0.5 * extent.z);
    for (auto& o : objects)
        o->rotate(e1, e2, e3, false, centre);
    return true;
}

bool TadGeometry::scale(double factor, QString& errorText)
{
    if (!allResizable) {
        errorText += QStringLiteral("Not all objects in tad-data can be scaled.\n");
        return false;
    }
    for (auto& o : objects)
        o->scale(factor);
    return true;
}

void TadGeometry::enlargeDomain(int beforeX, int afterX, int beforeY, int afterY, int beforeZ, int afterZ)
{
    if (!domain)
        return;
    const double h = domain->voxelLength();
    domain->setNX(domain->getNX() + beforeX + afterX);
    domain->setNY(domain->getNY() + beforeY + afterY);
    domain->setNZ(domain->getNZ() + beforeZ + afterZ);
    // Only the layers in front move the origin, so the old voxels keep their place in space. With
    // h = 2, beforeX = 10 and afterX = 5, 100 voxels become 115 and origin.x drops by 20.
    domain->origin.x -= beforeX * h;
    domain->origin.y -= beforeY * h;
    domain->origin.z -= beforeZ * h;
}

bool TadGeometry::importTadFile(const QString& fileName, int release, QString& errorText, bool& hasMaterials,
                                std::array<ConstituentMaterial, 16>& materials, bool useFileDomain,
                                const Domain* givenDomain)
{
    // The old content goes before the file is read, so a failed read leaves an empty geometry
    // without a domain, while hasMaterials and materials stay untouched.
    domain.reset();
    objects.clear();
    materialIds.clear();
    allResizable = true;

    TadFileImport reader(fileName, release);
    if (!reader.read(errorText, true, nullptr))
        return false;
    hasMaterials = reader.hasMaterials;
    materials = reader.materials;
    objects = std::move(reader.objects);
    materialIds = std::move(reader.materialIds);
    // Asked after the objects have moved in, because the check walks the member vector.
    allResizable = checkAllResizable();
    if (useFileDomain || !givenDomain)
        domain = reader.takeDomain();
    else
        domain = std::make_unique<Domain>(*givenDomain);
    return true;
}

}  // namespace tessaro
