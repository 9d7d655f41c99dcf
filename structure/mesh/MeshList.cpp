/*
 * Treats several meshes as one model: it sums their counts, joins their boxes, merges them by
 * material and writes them to OBJ, STL or VRML. The writers check the materials before opening a
 * file, so a refused list leaves existing files untouched. After that they write a header, let
 * each part write itself to the open stream, and take their result from closeFile. A part's
 * material number selects its colour in the OBJ and VRML output and its file in a split STL.
 */
#include "structure/mesh/MeshList.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/results/BuildInfo.h"
#include "structure/files/open/OpenFile.h"
#include "structure/mesh/MeshFileHeaders.h"

#include <QFileInfo>

#include <algorithm>
#include <array>

namespace tessaro {

namespace {

constexpr int kMaterialFiles = 16;

// Closes the stream and tells whether everything reached the file.
bool closeFile(std::FILE* file)
{
    if (!file)
        return false;
    // The error flag has to be read before fclose, which ends the stream. fclose writes out what
    // is still buffered, so a full disk may show only there; a null stream counts as failure.
    const bool streamOk = !std::ferror(file);
    return std::fclose(file) == 0 && streamOk;
}

// The file name up to its first dot, as the companion files are named.
QString firstDotBaseName(const QString& path)
{
    return QFileInfo(path).baseName();
}

}  // namespace

template <typename T>
MeshList<T>::MeshList() : colors{Vec3<double>(1.0, 0.0, 0.0)}
{
}

template <typename T>
MeshList<T>::MeshList(std::vector<Part> parts) : meshes(std::move(parts))
{
}

template <typename T>
void MeshList<T>::addMesh(Part mesh)
{
    meshes.push_back(std::move(mesh));
}

template <typename T>
void MeshList<T>::clear()
{
    meshes.clear();
}

template <typename T>
std::uint64_t MeshList<T>::getNumberOfPoints() const
{
    // Added up in 64 bits on each call; nothing is cached, so parts may change between calls.
    std::uint64_t n = 0;
    for (const Part& m : meshes)
        n += m->pointCount();
    return n;
}

template <typename T>
std::uint64_t MeshList<T>::getNumberOfEdges() const
{
    std::uint64_t n = 0;
    for (const Part& m : meshes)
        n += m->edgeCount();
    return n;
}

template <typename T>
std::uint64_t MeshList<T>::getNumberOfFaces() const
{
    std::uint64_t n = 0;
    for (const Part& m : meshes)
        n += m->faceCount();
    return n;
}

template <typename T>
int MeshList<T>::getMaxLabel() const
{
    // Counts maxLabel + 1 labels per part, as if the parts' labels were stacked one after another:
    // maxima 2 and 4 give 3 + 5 = 8 labels and the result 7. An empty list gives -1.
    std::uint16_t sum = 0;
    for (const Part& m : meshes)
        sum = static_cast<std::uint16_t>(sum + m->maxLabel + 1);
    return static_cast<int>(sum) - 1;
}

template <typename T>
Vec3<T> MeshList<T>::getMin() const
{
    Vec3<T> low;
    for (const Part& m : meshes) {
        const Vec3<T> b = m->getMin();
        low = Vec3<T>(std::min(low.x, b.x), std::min(low.y, b.y), std::min(low.z, b.z));
    }
    return low;
}

template <typename T>
Vec3<T> MeshList<T>::getMax() const
{
    Vec3<T> high;
    for (const Part& m : meshes) {
        const Vec3<T> b = m->getMax();
        high = Vec3<T>(std::max(high.x, b.x), std::max(high.y, b.y), std::max(high.z, b.z));
    }
    return high;
}

template <typename T>
Vec3<double> MeshList<T>::colorOf(unsigned material) const
{
    // writeOBJ and writeVRML do not reach the red fallback, since coloursCover has already turned
    // such a list away.
    return material < colors.size() ? colors[material] : Vec3<double>(1.0, 0.0, 0.0);
}

template <typename T>
bool MeshList<T>::coloursCover(bool partsWithoutFaces) const
{
    // writeOBJ skips parts without faces and so passes false; writeVRML writes those too and needs
    // a colour for them.
    for (const Part& part : meshes)
        if ((partsWithoutFaces || part->faceCount() != 0) && part->material >= colors.size()) {
            logDebug("Mesh list: material %u has no colour; nothing written\n", unsigned(part->material));
            return false;
        }
    return true;
}

template <typename T>
bool MeshList<T>::writeOBJ(const QString& path, T scale)
{
    if (!coloursCover(false))
        return false;
    const QFileInfo info(path);
    // A path ending in "my part.v2.obj" gives "my_part.mtl". The same name goes into the mtllib
    // line and onto the disk, because a space there could be read as the end of the name.
    QString mtlName = firstDotBaseName(path) + QStringLiteral(".mtl");
    mtlName.replace(QLatin1Char(' '), QLatin1Char('_'));
    std::FILE* obj = openFile(path, QStringLiteral("w"));
    std::FILE* mtl = openFile(info.absolutePath() + QLatin1Char('/') + mtlName, QStringLiteral("w"));
    if (obj)
        writeOBJHeader(obj, mtlName);
    // OBJ numbers its points through the whole file, so each part needs the count of points
    // written before it: after parts of 8 and 6 points the third gets 14. Skipped parts add
    // nothing.
    std::uint64_t offset = 0;
    for (const Part& part : meshes) {
        if (part->faceCount() == 0)
            continue;
        const unsigned m = part->material;
        if (mtl) {
            const Vec3<double> c = colorOf(m);
            writeMaterial(mtl, c.x, c.y, c.z, m);
        }
        if (obj)
            part->writeOBJ(obj, offset, scale);
        offset += part->pointCount();
    }
    // Both streams are closed before the results are combined; a direct && would leave the second
    // open when the first fails. If one file could not be opened, the other is still written and
    // the result is false.
    const bool objOk = closeFile(obj);
    const bool mtlOk = closeFile(mtl);
    return objOk && mtlOk;
}

template <typename T>
bool MeshList<T>::writeSTL(const QString& path, bool ascii, T scale, bool splitByMaterial)
{
    const std::string firstText = ascii ? std::string("written by Tessaro ") + BuildInfo::releaseText() + " build " +
                                              BuildInfo::revision() + ", unit = " + unit.toStdString() + "\n"
                                        : std::string();
    const std::string laterText = ascii ? std::string("\n") : std::string();
    auto solidText = [&](std::size_t j) -> const std::string& { return j == 0 ? firstText : laterText; };

    if (!splitByMaterial) {
        std::FILE* file = openFile(path, QStringLiteral("wb"));
        if (!file)
            return false;
        // Binary STL states its triangle count ahead of the data, so the total must be known
        // before the first part is written.
        if (!ascii)
            writeSTLHeader(file, static_cast<std::uint32_t>(getNumberOfFaces()), unit);
        for (std::size_t j = 0; j < meshes.size(); ++j)
            meshes[j]->writeSTL(file, static_cast<std::uint32_t>(j), ascii, scale, solidText(j));
        return closeFile(file);
    }

    for (const Part& part : meshes)
        if (part->material >= kMaterialFiles && part->faceCount() != 0) {
            logDebug("Mesh list: material %u is above 15 and has no file of its own; nothing written\n",
                     unsigned(part->material));
            return false;
        }
    // Summed first for the same reason, per material: parts of material 2, 0, 2 with 10, 5 and 7
    // faces make one file of 5 triangles and one of 17. The bounds test is needed because a part
    // without faces passes the check above with any material number.
    std::array<std::uint64_t, kMaterialFiles> faceCounts{};
    for (const Part& part : meshes)
        if (part->material < kMaterialFiles)
            faceCounts[part->material] += part->faceCount();

    const QString stem = QFileInfo(path).absolutePath() + QLatin1Char('/') + firstDotBaseName(path) + QLatin1Char('_');
    std::array<std::FILE*, kMaterialFiles> files{};
    bool ok = true;
    for (int i = 0; i < kMaterialFiles; ++i) {
        if (faceCounts[i] == 0)
            continue;
        files[i] = openFile(stem + QString::number(i) + QStringLiteral(".stl"), QStringLiteral("wb"));
        // One file that cannot be opened does not stop the rest; its parts are passed over below
        // and the result becomes false.
        if (!files[i]) {
            ok = false;
            continue;
        }
        if (!ascii)
            writeSTLHeader(files[i], static_cast<std::uint32_t>(faceCounts[i]), unit);
    }
    for (std::size_t j = 0; j < meshes.size(); ++j) {
        const unsigned m = meshes[j]->material;
        if (m < kMaterialFiles && files[m])
            meshes[j]->writeSTL(files[m], static_cast<std::uint32_t>(j), ascii, scale, solidText(j));
    }
    for (std::FILE* file : files)
        if (file && !closeFile(file))
            ok = false;
    return ok;
}

template <typename T>
bool MeshList<T>::writeVRML(const QString& path, T scale)
{
    // This comes before openFile because mode "w" empties an existing file.
    if (!coloursCover(true))
        return false;
    std::FILE* file = openFile(path, QStringLiteral("w"));
    if (!file)
        return false;
    writeVRMLHeader(file, static_cast<double>(scale), unit);
    for (const Part& part : meshes) {
        const Vec3<double> c = colorOf(part->material);
        part->writeVRML(file, c.x, c.y, c.z, static_cast<double>(scale));
    }
    return closeFile(file);
}

template <typename T>
std::uint32_t MeshList<T>::getNumberOfFaceGroups() const
{
    // Counts the groups the parts hold at the moment; it does not group anything, so call
    // groupFacesByComponent first if the groups are to be fresh.
    std::uint32_t n = 0;
    for (const Part& part : meshes)
        n += static_cast<std::uint32_t>(part->faceGroups.size());
    return n;
}

template <typename T>
void MeshList<T>::groupFacesByComponent()
{
    for (Part& part : meshes)
        part->groupFacesByComponent();
}

template <typename T>
std::uint32_t MeshList<T>::labelComponents()
{
    std::uint32_t n = 0;
    for (Part& part : meshes)
        n += part->labelComponents();
    return n;
}

template <typename T>
void MeshList<T>::scale(double factor)
{
    // Converted once, so that in a float list the three axes get the same rounded factor and the
    // proportions hold.
    const T f = static_cast<T>(factor);
    for (Part& part : meshes)
        part->scale(Vec3<T>(f, f, f));
}

template <typename T>
void MeshList<T>::mergeByMaterial()
{
    // The first part with faces of each material is moved into the result and takes in the later
    // ones, so materials 3, 1, 3 become 3, 1. Parts without faces are dropped.
    std::vector<Part> result;
    for (Part& part : meshes) {
        if (part->faceCount() == 0)
            continue;
        auto same = std::find_if(result.begin(), result.end(),
                                 [&part](const Part& kept) { return kept->material == part->material; });
        if (same != result.end())
            (*same)->merge(*part);
        else
            result.push_back(std::move(part));
    }
    // The old list holds moved-from entries by now, so it has to be replaced before the parts are
    // walked again for their normals.
    meshes = std::move(result);
    for (Part& part : meshes)
        part->updateNormals();
}

// The member templates are defined in this source file, so a list of another number type would
// need its own line here to link.
template class MeshList<float>;
template class MeshList<double>;

}  // namespace tessaro
