#pragma once

#include "structure/mesh/STMesh.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

// Several half-edge meshes handled as one surface, as a rule one part per
// material number: the length unit the file headers name and a colour table
// indexed by material number. The list owns its parts; it is moved, never
// copied. Instances exist for float and double.
template <typename T>
class MeshList
{
public:
    using Part = std::unique_ptr<STMesh<T>>;

    // Unit "micron", no parts, one colour: red.
    MeshList();
    // Unit "micron", the parts in their order, an empty colour table.
    explicit MeshList(std::vector<Part> parts);

    void addMesh(Part mesh);
    // Drops the parts; unit and colours stay.
    void clear();
    void setColors(std::vector<Vec3<double>> table) { colors = std::move(table); }

    std::size_t size() const { return meshes.size(); }
    // index must lie below size().
    STMesh<T>* getMesh(int index) const { return meshes[static_cast<std::size_t>(index)].get(); }
    Part& operator[](int index) { return meshes[static_cast<std::size_t>(index)]; }

    std::uint64_t getNumberOfPoints() const;
    std::uint64_t getNumberOfEdges() const;
    std::uint64_t getNumberOfFaces() const;
    // The largest label when the parts' labels are numbered one after another:
    // the sum of (maxLabel + 1) in 16-bit arithmetic, minus 1; -1 when empty.
    int getMaxLabel() const;
    // Sum of the parts' face-group counts; it groups nothing itself.
    std::uint32_t getNumberOfFaceGroups() const;
    // Every part gets one face group per connected component.
    void groupFacesByComponent();
    // Labels the components of every part; the sum of their counts.
    std::uint32_t labelComponents();
    // Every part, box included, by factor on all three axes.
    void scale(double factor);
    // One part per material number, at the place of its first part with
    // faces; later parts of it are merged in, parts without faces dropped,
    // and every remaining part gets fresh normals.
    void mergeByMaterial();
    // The parts' common box, anchored at the origin: each coordinate starts
    // at 0 and only moves outwards.
    Vec3<T> getMin() const;
    Vec3<T> getMax() const;

    // OBJ at path with its MTL file beside it (the base name up to the first
    // dot, blanks made "_", plus ".mtl"). Parts without faces are left out;
    // vertex numbers run through the whole file.
    bool writeOBJ(const QString& path, T scale);
    // ASCII or binary STL: one file at path, or with splitByMaterial one file
    // "<base>_<m>.stl" per material number 0..15 that has faces. Solids are
    // numbered by their position in the list; only the first carries the
    // "written by" text.
    bool writeSTL(const QString& path, bool ascii, T scale, bool splitByMaterial);
    // One VRML 2.0 file, one shape per part.
    bool writeVRML(const QString& path, T scale);
    // Each writer skips a file that cannot be opened and goes on with the
    // others; false when a file could not be opened or written. A material in
    // use without a colour (OBJ, VRML) or above 15 (STL split by material)
    // writes nothing and gives false with a debug line naming it.

    QString unit = QStringLiteral("micron");
    std::vector<Part> meshes;
    // Entry m: red, green, blue (0..1) of material number m. A material
    // without an entry is drawn red.
    std::vector<Vec3<double>> colors;

private:
    Vec3<double> colorOf(unsigned material) const;
    bool coloursCover(bool partsWithoutFaces) const;
};

extern template class MeshList<float>;
extern template class MeshList<double>;

}  // namespace tessaro
