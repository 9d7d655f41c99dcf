#include "modules/export/cad/MeshFiles.h"

#include "core/results/BuildInfo.h"
#include "structure/mesh/MeshFileHeaders.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <memory>

namespace tessaro {

namespace {

struct ObjFileCloser
{
    void operator()(std::FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};
using ObjFile = std::unique_ptr<std::FILE, ObjFileCloser>;

bool closedCleanly(ObjFile& file)
{
    const bool ok = std::ferror(file.get()) == 0;
    return std::fclose(file.release()) == 0 && ok;
}

}  // namespace

bool writeStlFile(const std::vector<const STLmesh<double>*>& meshes, const QString& path, bool ascii, double scale,
                  const QString& unit)
{
    STLmesh<double> merged;
    // An empty soup carries no labels and would make the merge drop everyone's.
    for (const STLmesh<double>* mesh : meshes)
        if (!mesh->triangles.empty())
            merged.append(*mesh, false);
    merged.unit = unit;
    const QString comment = QStringLiteral("written by Tessaro ") + QLatin1String(BuildInfo::releaseText()) +
                            QStringLiteral(" build ") + QLatin1String(BuildInfo::revision()) +
                            QStringLiteral(", unit = ") + unit + QStringLiteral("\n");
    return merged.writeSTL(path, ascii, scale, comment);
}

bool writeFacetGroupsSTL(FacetGroups& groups, const QString& path, bool ascii, double scale, const QString& unit)
{
    std::vector<STLmesh<double>> meshes(groups.groups.size());
    std::vector<const STLmesh<double>*> list;
    for (std::size_t k = 0; k < groups.groups.size(); ++k) {
        const int label = groups.labelOf(k);
        for (const Facet& f : groups.groups[k])
            meshes[k].addTriangle(Triangle<double>(f.corners[0], f.corners[1], f.corners[2]), label);
        list.push_back(&meshes[k]);
    }
    groups = FacetGroups();
    return writeStlFile(list, path, ascii, scale, unit);
}

QString objMaterialLibraryName(const QString& objPath)
{
    QString base = QFileInfo(objPath).fileName();
    const int dot = base.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        base.truncate(dot);
    base.replace(QLatin1Char(' '), QLatin1Char('_'));
    return base + QStringLiteral(".mtl");
}

bool writeObjFile(const MeshList<double>& meshes, const QString& path, double scale)
{
    for (const auto& part : meshes.meshes)
        if (part && part->faceCount() > 0 && part->material >= meshes.colors.size())
            return false;
    const QString library = objMaterialLibraryName(path);
    const QString libraryPath = QFileInfo(path).absolutePath() + QLatin1Char('/') + library;
    ObjFile obj(std::fopen(QFile::encodeName(path).constData(), "w"));
    ObjFile mtl(std::fopen(QFile::encodeName(libraryPath).constData(), "w"));
    if (!obj || !mtl)
        return false;
    writeOBJHeader(obj.get(), library);
    std::uint64_t offset = 0;
    for (const auto& part : meshes.meshes) {
        if (!part || part->faceCount() == 0)
            continue;
        const STMesh<double>& m = *part;
        const unsigned object = m.hasLabels && !m.labels.empty() ? m.labels.front() : m.material;
        std::fprintf(obj.get(), "o %u\n", object);
        std::fprintf(obj.get(), "usemtl %u\n", static_cast<unsigned>(m.material));
        for (const ST_Point<double>& p : m.points)
            std::fprintf(obj.get(), "v %le %le %le\n", p.pos.x * scale, p.pos.y * scale, p.pos.z * scale);
        // The corners in the order the mesh list's writer uses.
        for (const ST_Face<double>& f : m.faces)
            std::fprintf(obj.get(), "f %llu %llu %llu\n", static_cast<unsigned long long>(offset + f.point3() + 1),
                         static_cast<unsigned long long>(offset + f.point1() + 1),
                         static_cast<unsigned long long>(offset + f.point2() + 1));
        offset += m.points.size();
        const Vec3<double>& c = meshes.colors[m.material];
        writeMaterial(mtl.get(), c.x, c.y, c.z, m.material);
    }
    const bool objOk = closedCleanly(obj);
    const bool mtlOk = closedCleanly(mtl);
    return objOk && mtlOk;
}

}  // namespace tessaro
