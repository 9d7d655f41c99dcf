/*
 * Turns the structure's objects into VRML text or triangle meshes for a CAD file. prepareObjects
 * fills preparedObjects and preparedMaterialIds, two lists that share one index; exportObjects
 * then walks them, so it has to run second. Its mode picks the route: 0 takes the objects whole, 2
 * cuts their surfaces against one another, other values cut them at the domain. Meshes collect in
 * objectMeshes, whereas VRML output in mode 0 without preview goes straight to its own file.
 * Errors and cancels return false with m_errorMessage set, but a failed cut throws.
 */
#include "modules/export/cad/commands/ExportToCADCmd.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/startup/MessageBox.h"
#include "generators/objectediting/EditableGeometry.h"
#include "modules/export/cad/CadExportHost.h"
#include "modules/export/cad/DomainCut.h"
#include "modules/export/cad/FacetMesh.h"
#include "modules/skeletons/composer/ObjectSurfaceIntersector.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/InfiniteFiberTAD.h"
#include "structure/mesh/MeshFactory.h"
#include "structure/mesh/MeshFileHeaders.h"
#include "structure/objects/CombinedObjectTAD.h"
#include "structure/objects/Domain.h"
#include "structure/objects/EllipsoidTAD.h"
#include "structure/objects/HollowSphereTAD.h"
#include "structure/objects/SphereTAD.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstdio>

namespace tessaro {

namespace {

// Clones of what an editable geometry of one object holds after the edit.
void appendGeometryObjects(const TadGeometry& geometry, int material, std::vector<BaseTAD*>& objects,
                           std::vector<int>& materials)
{
    // release() hands the clones over as raw pointers, so whoever holds the list has to delete
    // them. One push to each list per piece keeps the two the same length.
    for (const auto& piece : geometry.getObjects()) {
        objects.push_back(piece->clone().release());
        materials.push_back(material);
    }
}

// One NaN or infinite coordinate fails the whole list; an empty list passes.
bool facetsFinite(const FacetList& facets)
{
    for (const Facet& f : facets)
        for (const Vec3<double>& p : f.corners)
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                return false;
    return true;
}

void noteFailedType(QStringList& failed, const QString& type)
{
    if (!failed.contains(type))
        failed << type;
}

}  // namespace

Vec3<double> ExportToCADCmd::getMaterialColor(int material)
{
    // The view's colours where there is a view, else the colour table, which
    // a command-line run has as well.
    const CadExportHost* host = CadExportHost::instance();
    const CadExportHost::MaterialColors& table = CadExportHost::materialColors();
    // With neither a host nor a table the answer is plain red. If only the host exists, the empty
    // table is not called, since channel prefers the host.
    if (!host && !table)
        return Vec3<double>(1.0, 0.0, 0.0);
    // Dividing by 255 gives the 0 to 1 range of VRML colours: 51 becomes 0.2.
    const auto channel = [&](int c) { return (host ? host->materialColor(material, c) : table(material, c)) / 255.0; };
    return Vec3<double>(channel(0), channel(1), channel(2));
}

// Clones the selected objects, so the export works on copies. The lists are appended to, not
// cleared, and a cancel leaves in them what was added so far.
bool ExportToCADCmd::prepareObjects()
{
    const std::vector<BaseTAD*> objects = getTadObjects();
    const std::vector<int> materials = getTadMaterialIds();
    std::size_t first = 0;
    std::size_t end = objects.size();
    if (exportObjectNumber) {
        // Object numbers count from 1 and the end is inclusive: 3 to 5 gives first = 2 and end =
        // 5, which visits the indices 2, 3 and 4.
        first = tadStartNumber - 1;
        end = tadEndNumber;
        logDebug("Start-Index = %u, End-Index = %u.\n", static_cast<unsigned>(first), static_cast<unsigned>(end));
    }
    const Domain* current = TS::instance().getDomain();
    const Domain domain = current ? *current : Domain();
    ProgressScope scope(QStringLiteral("Processing objects"), static_cast<std::int64_t>(end - first));
    ProgressData& progress = ProgressData::instance();
    for (std::size_t i = first; i < end; ++i) {
        progress.setValue(static_cast<std::int64_t>(i - first));
        if (progress.isCancelled()) {
            m_errorMessage = QStringLiteral("cancelled");
            return false;
        }
        // An object beyond the end of the material list gets material 0.
        const int m = i < materials.size() ? materials[i] : 0;
        const BaseTAD& o = *objects[i];
        std::vector<std::unique_ptr<BaseTAD>> candidates;
        const auto* combined = dynamic_cast<const CombinedObjectTAD*>(&o);
        // A union is replaced by its parts, which take over its material; other combinations stay
        // one object. Only one level is opened, so a part that is itself combined is kept whole.
        if (o.typeName().startsWith(QLatin1String("Combi")) && combined && combined->isUnion()) {
            for (const BaseTAD* part : combined->getObjects())
                candidates.push_back(part->clone());
        } else {
            candidates.push_back(o.clone());
        }
        for (auto& c : candidates) {
            if (dynamic_cast<const InfiniteFiberTAD*>(c.get())) {
                // Ends 2r beyond the box, so that the cut at the box removes the caps.
                const double r = c->radius();
                const Vec3<double> l = domain.lengths();
                Domain enlarged;
                enlarged.setByLength(Vec3<double>(domain.origin.x - 2 * r, domain.origin.y - 2 * r,
                                                  domain.origin.z - 2 * r),
                                     Vec3<double>(l.x + 4 * r, l.y + 4 * r, l.z + 4 * r), domain.voxelLength(),
                                     {false, false, false});
                // With r = 1 and a box from 0 to 10, the enlarged box runs from -2 to 12. The cut
                // comes before the segmenting, so that the pieces are made from a fibre of finite
                // length.
                TadGeometry geometry(enlarged, {m}, std::vector<const BaseTAD*>{c.get()});
                geometry.cutFibersToDomain();
                geometry.segmentStraightFibers();
                appendGeometryObjects(geometry, m, preparedObjects, preparedMaterialIds);
            } else if (dynamic_cast<const FiniteFiberTAD*>(c.get())) {
                TadGeometry geometry(domain, {m}, std::vector<const BaseTAD*>{c.get()});
                geometry.segmentStraightFibers();
                appendGeometryObjects(geometry, m, preparedObjects, preparedMaterialIds);
            } else {
                preparedObjects.push_back(c->clone().release());
                preparedMaterialIds.push_back(m);
            }
        }
    }
    return true;
}

int ExportToCADCmd::getEllipsoidQuality(const BaseTAD& object) const
{
    return qualityFor(object, ellipsoidQuality1, ellipsoidQuality2);
}

int ExportToCADCmd::getFiberQuality(const BaseTAD& object) const
{
    return qualityFor(object, fiberQuality1, fiberQuality2);
}

// Interpolates between q1 at radiusMin and q2 at radiusMax and truncates. With q1 = 10, q2 = 30
// and limits 1 and 5, a radius of 2 gives t = 0.25 and 20 * 0.25 + 10 = 15.
int ExportToCADCmd::qualityFor(const BaseTAD& object, int q1, int q2) const
{
    if (qualityMode != QLatin1String("SizeDependent"))
        return q1;
    // Equal limits would divide by zero, so t is then 0.5, which gives 20 in the example. A radius
    // outside the limits gives a quality outside q1 and q2.
    const double t = radiusMax > radiusMin ? (object.radius() - radiusMin) / (radiusMax - radiusMin) : 0.5;
    const int d = static_cast<int>(double(q2 - q1));
    return static_cast<int>(d * t + q1);
}

int ExportToCADCmd::qualityOf(const BaseTAD& object) const
{
    // Objects other than these three types take the fibre settings, whether they are fibres or
    // not.
    const bool ellipsoid = dynamic_cast<const SphereTAD*>(&object) || dynamic_cast<const HollowSphereTAD*>(&object) ||
                           dynamic_cast<const EllipsoidTAD*>(&object);
    return ellipsoid ? getEllipsoidQuality(object) : getFiberQuality(object);
}

// Triangulates a clone, moved by whole periods until its position lies in the domain; the prepared
// object stays where it was. Non-finite corners give an empty list, not an error, so that object
// contributes no triangles.
FacetList ExportToCADCmd::triangulateObject(const BaseTAD& object, int quality) const
{
    std::unique_ptr<BaseTAD> copy = object.clone();
    const Vec3<double> c = copy->position();
    Vec3<double> s(0, 0, 0);
    if (const Domain* domain = TS::instance().getDomain()) {
        const Vec3<double> o = domain->origin;
        const Vec3<double> l = domain->lengths();
        // Finds the shift s that brings c into [o, o + l). With o = 0 and l = 10, c = 23 needs s =
        // -20 and ends at 3, c = -4 needs s = 10 and ends at 6, and c = 10 moves to 0. Without the
        // early return a length of zero could keep the loops running forever.
        const auto wrap = [](double c, double o, double l, double& s) {
            if (!(l > 0.0))
                return;
            while (c + s < o)
                s += l;
            while (c + s >= o + l)
                s -= l;
        };
        if (domain->periodic[0])
            wrap(c.x, o.x, l.x, s.x);
        if (domain->periodic[1])
            wrap(c.y, o.y, l.y, s.y);
        if (domain->periodic[2])
            wrap(c.z, o.z, l.z, s.z);
    }
    copy->translate(s);
    FacetList facets;
    // A negative quality would become a huge unsigned number, so it is raised to 0 first.
    copy->triangulate(facets, static_cast<unsigned>(std::max(quality, 0)));
    if (!facetsFinite(facets)) {
        logDebug("Warning: Tad triangulation contains not finite coordinates. Skipping object!\n");
        facets.clear();
    }
    return facets;
}

// Objects that cannot be written or triangulated are skipped and their types named once in
// warningText; the result is still true.
bool ExportToCADCmd::exportObjects(const QString& extension, int mode)
{
    const bool vrml = extension == QLatin1String(".wrl") && !preview && mode == 0;
    std::FILE* file = nullptr;
    if (vrml) {
        objectVrmlFile = getResultName() + extension;
        file = std::fopen(QFile::encodeName(objectVrmlFile).constData(), "wb");
        if (!file) {
            m_errorMessage = QStringLiteral("Could not write file '") + QFileInfo(objectVrmlFile).absoluteFilePath() +
                             QStringLiteral("'.");
            return false;
        }
        writeVRMLHeader(file, _lengthScaling, unit);
    }
    QStringList failed;
    std::unique_ptr<ObjectSurfaceIntersector> intersector;
    if (mode == 2)
        intersector = std::make_unique<ObjectSurfaceIntersector>();
    ProgressScope scope(QStringLiteral("Create Triangulation"), static_cast<std::int64_t>(preparedObjects.size()));
    ProgressData& progress = ProgressData::instance();
    bool written = true;
    for (std::size_t i = 0; i < preparedObjects.size(); ++i) {
        progress.setValue(static_cast<std::int64_t>(i + 1));
        // The raw FILE pointer has no owner to close it, so this return must. The partly written
        // file stays on disk.
        if (progress.isCancelled()) {
            if (file)
                std::fclose(file);
            m_errorMessage = QStringLiteral("cancelled");
            return false;
        }
        const BaseTAD& object = *preparedObjects[i];
        const int m = preparedMaterialIds[i];
        // Since i counts skipped objects too, labels and surface ids are positions in
        // preparedObjects, not counts of exported objects.
        if (onlyOneMaterialID && m != analyticMaterialID)
            continue;
        if (vrml) {
            if (!object.canWriteVrml()) {
                noteFailedType(failed, object.typeName());
                continue;
            }
            const Vec3<double> colour = getMaterialColor(m);
            // The call stands left of && so that objects are still written after one has failed,
            // while written stays false.
            written = object.writeVrml(file, colour.x, colour.y, colour.z,
                                       static_cast<unsigned>(std::max(getFiberQuality(object), 0)), _lengthScaling) &&
                      written;
            continue;
        }
        QString reason;
        if (!object.canTriangulate(reason)) {
            noteFailedType(failed, object.typeName());
            if (reason.isEmpty())
                reason = QStringLiteral(" Unknown error.");
            logDebug("object %s gives error: %s.\n", object.typeName().toUtf8().constData(),
                     reason.toUtf8().constData());
            continue;
        }
        FacetList facets = triangulateObject(object, qualityOf(object));
        const auto label = static_cast<std::uint16_t>(i);
        if (mode == 0) {
            std::unique_ptr<STMesh<double>> mesh = fromFacets(std::move(facets));
            mesh->labelFaces(label);
            mesh->material = static_cast<std::uint16_t>(m);
            objectMeshes.addMesh(std::move(mesh));
            continue;
        }
        if (mode == 2) {
            try {
                // The id i is also the index into preparedMaterialIds, the list that
                // addPartitionPieces hands to takeMeshList after the loop.
                intersector->addSurface(facets, 1.0, static_cast<int>(i));
                intersector->cutSurfaces(0.03);
            } catch (const std::exception&) {
                // Thrown, not returned, so the caller has to catch it. No file is open here,
                // because vrml requires mode 0.
                throw std::runtime_error("Triangle Quality not sufficient to Cut the Domains.");
            }
            continue;
        }
        std::vector<std::unique_ptr<STMesh<double>>> pieces;
        try {
            pieces = cutToDomain(facets, label);
        } catch (const std::exception&) {
            throw std::runtime_error("Triangle Quality not sufficient to Cut the Domains.");
        }
        for (auto& piece : pieces) {
            piece->labelFaces(label);
            piece->material = static_cast<std::uint16_t>(m);
            objectMeshes.addMesh(std::move(piece));
        }
    }
    if (file) {
        // ferror has to be asked before fclose ends the stream. fclose runs even after an error,
        // and its result counts because it flushes the last buffered bytes.
        written = std::ferror(file) == 0 && written;
        written = std::fclose(file) == 0 && written;
        if (!written) {
            m_errorMessage = QStringLiteral("Could not write file '") + QFileInfo(objectVrmlFile).absoluteFilePath() +
                             QStringLiteral("'.");
            return false;
        }
    }
    if (intersector)
        addPartitionPieces(*intersector);
    if (!failed.isEmpty())
        warningText += QStringLiteral("Errors for the following tad-types: ") + failed.join(QLatin1Char(' ')) +
                       QStringLiteral(".");
    return true;
}

std::vector<std::unique_ptr<STMesh<double>>> ExportToCADCmd::cutToDomain(const FacetList& facets,
                                                                         std::uint16_t label) const
{
    const Domain* domain = TS::instance().getDomain();
    const Domain box = domain ? *domain : Domain();
    // The qualified name reaches the free function; a plain cutToDomain would find this member,
    // which hides it.
    return ::tessaro::cutToDomain(facets, label, box.origin, box.lengths(), box.periodic);
}

void ExportToCADCmd::addPartitionPieces(ObjectSurfaceIntersector& intersector)
{
    const Domain box = TS::instance().getDomain() ? *TS::instance().getDomain() : Domain();
    const Vec3<double> o = box.origin;
    const Vec3<double> l = box.lengths();
    logDebug("domain: %e %e %e %e %e %e\n", o.x, o.y, o.z, l.x, l.y, l.z);
    // One box cell per 16 voxels; a domain thinner than 16 voxels keeps one
    // cell, since no cell would leave the box side undivided by zero.
    const auto cells = [](std::int32_t n) { return std::max<std::int32_t>(1, n / 16); };
    // The integer division gives 100 voxels 6 cells and 10 voxels 1 cell.
    const std::unique_ptr<STMesh<double>> boxMesh = createSubdividedBoxMesh(
        o.x, o.y, o.z, l.x, l.y, l.z, cells(box.getNX()), cells(box.getNY()), cells(box.getNZ()));
    const STLmesh<double> boxSurface = boxMesh->toSTLmesh();
    // Taken before the pore space is tried, so that a failure there still leaves pieces to export.
    // On success the second list replaces this one.
    std::unique_ptr<MeshList<double>> pieces = intersector.takeMeshList(preparedMaterialIds, box.OverlapMaterialID);
    try {
        intersector.buildPoreSpace(boxSurface);
        pieces = intersector.takeMeshList(preparedMaterialIds, box.OverlapMaterialID);
    } catch (const std::exception& e) {
        logDebug("pore space: %s\n", e.what());
        messageBoxCritical(nullptr, QStringLiteral("Export CAD Error"),
                           QStringLiteral("Triangle Quality after cutting not sufficient to create pore space mesh"));
    }
    for (auto& piece : pieces->meshes)
        objectMeshes.addMesh(std::move(piece));
    pieces->meshes.clear();
}

}  // namespace tessaro
