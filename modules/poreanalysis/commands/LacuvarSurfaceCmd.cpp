/*
 * Computes the surface area between parts of the structure in two ways: by counting voxel faces
 * and by a MinkowskiEstimator. The surface mode decides which voxels form the two sides; run
 * expresses most modes by relabelling a copy of the grid, so that the same estimate and
 * countVoxelSurfaces calls serve them. Both results are written as absolute area and as area per
 * volume. checkParameters has to pass before run, since the last branch there takes any mode it
 * does not recognise as a pair of IDs.
 */
#include "modules/poreanalysis/commands/LacuvarSurfaceCmd.h"

#include "app/core/TS.h"
#include "core/results/Release.h"
#include "modules/poreanalysis/MinkowskiEstimator.h"
#include "structure/grid/VG.h"

#include <QStringList>

#include <algorithm>
#include <functional>

namespace tessaro {

namespace {

// The accepted spellings, compared case-sensitively by checkParameters.
const QStringList& surfaceModes()
{
    static const QStringList modes{QStringLiteral("Pore"),           QStringLiteral("Solid"),
                                   QStringLiteral("ChosenMaterial"), QStringLiteral("ChosenMaterialID"),
                                   QStringLiteral("BetweenMaterials"), QStringLiteral("BetweenMaterialIDs")};
    return modes;
}

// Result of one estimator run: area in m^2 and specific area in 1/m. Both are linear in the
// surface, so run can add, subtract and halve them alike.
struct Estimate
{
    double area = 0.0;
    double specific = 0.0;
};

Estimate estimate(const VG& grid, double h, int label, bool periodic)
{
    MinkowskiEstimator e(grid, h, label, periodic);
    return {e.surfaceArea(), e.specificSurfaceArea()};
}

// A copy with every voxel's ID replaced by relabel(ID).
VG relabelled(const VG& source, const std::function<int(int)>& relabel)
{
    // relabel is called once per ID rather than once per voxel. The mask keeps the lower four bits
    // of a voxel, so the index stays within the 16 entries.
    int table[16];
    for (int id = 0; id < 16; ++id)
        table[id] = relabel(id);
    VG copy;
    copy.resize(source.nx(), source.ny(), source.nz());
    for (int z = 0; z < source.nz(); ++z)
        for (int y = 0; y < source.ny(); ++y)
            for (int x = 0; x < source.nx(); ++x)
                copy.set(x, y, z, static_cast<unsigned char>(table[source.get(x, y, z) & 0x0F]));
    return copy;
}

}  // namespace

LacuvarSurfaceCmd::LacuvarSurfaceCmd() = default;

bool LacuvarSurfaceCmd::checkPreconditions()
{
    if (!TS::instance().getVG()) {
        m_errorMessage = QStringLiteral("No structure created yet.");
        return false;
    }
    return true;
}

bool LacuvarSurfaceCmd::checkParameters()
{
    if (!surfaceModes().contains(m_mode)) {
        m_errorMessage = QStringLiteral("The 'SurfaceMode' must be 'Pore', 'Solid', 'ChosenMaterial', "
                                        "'ChosenMaterialID', 'BetweenMaterials' or 'BetweenMaterialIDs'.");
        return false;
    }
    // -1 stands for any other ID. The pair (-1, 4) is the whole surface of ID 4, and (-1, -1) is
    // every interface in the structure, so equal values are allowed for -1 alone.
    if (m_mode == QLatin1String("BetweenMaterialIDs")) {
        for (int id : {m_id1, m_id2})
            if (id < -1 || id > 15) {
                m_errorMessage = QStringLiteral("MaterialID out of range.");
                return false;
            }
        if (m_id1 == m_id2 && m_id1 != -1) {
            m_errorMessage = QStringLiteral("MaterialID's must be different.");
            return false;
        }
    }
    return true;
}

// Reads just the fields that the mode uses; the others keep their values. Before Release2015 the
// maps had no mode, and they are read as a pair of IDs. A missing SurfaceMode gives an empty
// string, which checkParameters rejects.
bool LacuvarSurfaceCmd::readParameters(SettingsMap& map)
{
    const int release = getRelease();
    setResultFileName(map.getString(release < Release2015 ? QStringLiteral("FileName") : QStringLiteral("ResultFileName"),
                                    QString()));
    m_periodic = map.getBool(QStringLiteral("IsPeriodic"), false);
    m_mode = release < Release2015 ? QStringLiteral("BetweenMaterialIDs") : map.getString(QStringLiteral("SurfaceMode"), QString());
    if (m_mode == QLatin1String("ChosenMaterial")) {
        m_material1.read(map, release, QStringLiteral("Material1"));
    } else if (m_mode == QLatin1String("ChosenMaterialID")) {
        m_id1 = map.getInt(QStringLiteral("MaterialID1"), 0);
    } else if (m_mode == QLatin1String("BetweenMaterials")) {
        m_material1.read(map, release, QStringLiteral("Material1"));
        m_material2.read(map, release, QStringLiteral("Material2"));
    } else if (m_mode == QLatin1String("BetweenMaterialIDs")) {
        const char* const keys[3][2] = {{"Color1", "Color2"}, {"Material1", "Material2"}, {"MaterialID1", "MaterialID2"}};
        // Picks the key pair by release. If both keys are missing, both IDs become 0, and
        // checkParameters rejects them as equal.
        const int k = release >= Release2015 ? 2 : (release == Release2014 ? 1 : 0);
        m_id1 = map.getInt(QLatin1String(keys[k][0]), 0);
        m_id2 = map.getInt(QLatin1String(keys[k][1]), 0);
    }
    return true;
}

bool LacuvarSurfaceCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("ResultFileName"), getResultFileName());
    map.put(QStringLiteral("IsPeriodic"), m_periodic);
    map.put(QStringLiteral("SurfaceMode"), m_mode);
    if (m_mode == QLatin1String("ChosenMaterial")) {
        m_material1.write(map, QStringLiteral("Material1"));
    } else if (m_mode == QLatin1String("ChosenMaterialID")) {
        map.put(QStringLiteral("MaterialID1"), m_id1);
    } else if (m_mode == QLatin1String("BetweenMaterials")) {
        m_material1.write(map, QStringLiteral("Material1"));
        m_material2.write(map, QStringLiteral("Material2"));
    } else if (m_mode == QLatin1String("BetweenMaterialIDs")) {
        map.put(QStringLiteral("MaterialID1"), m_id1);
        map.put(QStringLiteral("MaterialID2"), m_id2);
    }
    return true;
}

// Counts the faces between neighbouring voxels whose IDs match the requested pair. A voxel is
// compared only with its successor along each axis, so a face is counted once.
std::uint64_t LacuvarSurfaceCmd::countVoxelSurfaces(const VG& grid, int idA, int idB) const
{
    const int n[3] = {grid.nx(), grid.ny(), grid.nz()};
    // Decides whether the face between IDs a and b counts. If idB is -1, idA is ignored and any
    // change of ID counts, so a single wildcard has to be passed as idA. With idA = -1 and idB =
    // 4, a face counts if exactly one side is 4. Otherwise the pair matches in either order.
    const auto counts = [&](int a, int b) {
        if (idB == -1)
            return a != b;
        if (idA == -1)
            return (a == idB) != (b == idB);
        return (a == idA && b == idB) || (a == idB && b == idA);
    };
    std::uint64_t faces = 0;
    for (int axis = 0; axis < 3; ++axis) {
        // Four voxels along an axis have 3 inner neighbour pairs; periodicity adds a fourth, from
        // voxel 3 back to voxel 0. Without it, the outer faces of the domain are not counted. A
        // periodic axis of length 1 compares a voxel with itself and adds nothing.
        const int last = m_periodic ? n[axis] : n[axis] - 1;
        for (int z = 0; z < n[2]; ++z)
            for (int y = 0; y < n[1]; ++y)
                for (int x = 0; x < n[0]; ++x) {
                    int q[3] = {x, y, z};
                    if (q[axis] >= last)
                        continue;
                    q[axis] = (q[axis] + 1) % n[axis];
                    if (counts(grid.get(x, y, z), grid.get(q[0], q[1], q[2])))
                        ++faces;
                }
    }
    return faces;
}

bool LacuvarSurfaceCmd::run()
{
    const VG* vg = TS::instance().getVG();
    if (!vg) {
        m_errorMessage = QStringLiteral("No structure created yet.");
        return false;
    }
    const double h = TS::instance().getVoxelLength();
    std::uint64_t faces = 0;
    Estimate real;
    // Area between a and b in a structure of three phases a, b and c. The surface of a is ab + ac,
    // that of b is ab + bc and that of c is ac + bc, so a + b - c is twice ab. With ab = 10, ac =
    // 4 and bc = 6 this is (14 + 16 - 10) / 2 = 10.
    const auto combine = [](const Estimate& a, const Estimate& b, const Estimate& c) {
        return Estimate{(a.area + b.area - c.area) * 0.5, (a.specific + b.specific - c.specific) * 0.5};
    };
    // Both modes ask for the same interface, seen from either side, so they share one relabelling:
    // 0 for material type 0, 1 for all others.
    if (m_mode == QLatin1String("Pore") || m_mode == QLatin1String("Solid")) {
        const VG copy = relabelled(*vg, [](int id) { return structureMaterial(id).materialType == 0 ? 0 : 1; });
        real = estimate(copy, h, 1, m_periodic);
        faces = countVoxelSurfaces(copy, 0, 1);
    } else if (m_mode == QLatin1String("ChosenMaterial")) {
        // IDs that carry the same material are merged into label 1, so faces between them do not
        // count.
        const VG copy = relabelled(*vg, [this](int id) { return structureMaterial(id) == m_material1 ? 1 : 0; });
        real = estimate(copy, h, 1, m_periodic);
        faces = countVoxelSurfaces(copy, 0, 1);
    } else if (m_mode == QLatin1String("ChosenMaterialID")) {
        const VG copy = relabelled(*vg, [this](int id) { return id == m_id1 ? 1 : 0; });
        real = estimate(copy, h, 1, m_periodic);
        faces = countVoxelSurfaces(copy, 0, 1);
    } else if (m_mode == QLatin1String("BetweenMaterials")) {
        // Labels 1 and 2 are the two materials, 0 is the rest, which gives combine its third
        // phase. If both materials are equal, the first test wins, label 2 does not occur and no
        // face is counted.
        const VG copy = relabelled(*vg, [this](int id) {
            const ConstituentMaterial m = structureMaterial(id);
            return m == m_material1 ? 1 : (m == m_material2 ? 2 : 0);
        });
        real = combine(estimate(copy, h, 1, m_periodic), estimate(copy, h, 2, m_periodic),
                       estimate(copy, h, 0, m_periodic));
        faces = countVoxelSurfaces(copy, 1, 2);
    } else {
        // Sorting puts a wildcard into lo, so hi == -1 means that both are -1, and lo == -1 means
        // one ID against all others.
        const int lo = std::min(m_id1, m_id2), hi = std::max(m_id1, m_id2);
        if (hi == -1) {
            // Every interface is seen from both of its sides.
            for (int id = 0; id < 16; ++id) {
                const Estimate e = estimate(*vg, h, id, m_periodic);
                real.area += e.area;
                real.specific += e.specific;
            }
            real.area *= 0.5;
            real.specific *= 0.5;
            faces = countVoxelSurfaces(*vg, -1, -1);
        } else if (lo == -1) {
            real = estimate(*vg, h, hi, m_periodic);
            faces = countVoxelSurfaces(*vg, -1, hi);
        } else {
            // The rest needs a label that differs from both IDs: the pair (2, 5) gives 0, (0, 5)
            // gives 15 and (0, 15) gives 1. lo and hi differ here because checkParameters rejects
            // equal IDs.
            const int c = lo != 0 ? 0 : (hi == 15 ? 1 : 15);
            const VG copy = relabelled(*vg, [&](int id) { return id == lo || id == hi ? id : c; });
            real = combine(estimate(copy, h, lo, m_periodic), estimate(copy, h, hi, m_periodic),
                           estimate(copy, h, c, m_periodic));
            // Counted on the original grid, since faces that touch any third ID fail the pair test
            // anyway.
            faces = countVoxelSurfaces(*vg, lo, hi);
        }
    }
    const double area1 = double(faces) * h * h;
    // Faces * h^2 divided by the volume nx * ny * nz * h^3, with one h cancelled. Dividing step by
    // step keeps the voxel count out of int arithmetic, where a large grid would overflow. For 200
    // faces in a 10 x 10 x 10 grid with h = 1e-6 the area is 2e-10 m^2 and the specific area 2e5
    // 1/m.
    const double specific1 = double(faces) / h / vg->nx() / vg->ny() / vg->nz();

    SettingsMap resultMap;
    // Both algorithms use the keys SurfaceArea and SpecificSurfaceArea, so each group gets its own
    // section. Each push needs its matching pop before the next section begins.
    resultMap.push(QStringLiteral("CountVoxelSurfaces"));
    resultMap.put(QStringLiteral("NumberOfVoxelSurfaces"), static_cast<unsigned long long>(faces));
    resultMap.put(QStringLiteral("SurfaceArea"), area1, QStringLiteral("m^2"));
    resultMap.put(QStringLiteral("SpecificSurfaceArea"), specific1, QStringLiteral("1/m"));
    resultMap.pop(QStringLiteral("CountVoxelSurfaces"));
    resultMap.push(QStringLiteral("EstimateRealSurface"));
    resultMap.put(QStringLiteral("SurfaceArea"), real.area, QStringLiteral("m^2"));
    resultMap.put(QStringLiteral("SpecificSurfaceArea"), real.specific, QStringLiteral("1/m"));
    resultMap.pop(QStringLiteral("EstimateRealSurface"));

    const auto g6 = [](double v) { return QString::number(v, 'g', 6); };
    QString report = QStringLiteral("<h3> Algorithm 1: Counting voxel surfaces </h3><br>\n");
    report += QStringLiteral("Number of voxel surfaces: %1 <br>\n").arg(faces);
    report += QStringLiteral("Surface area: %1 m<sup>2</sup> <br>\n").arg(g6(area1));
    report += QStringLiteral("Specific surface area: %1 m<sup>2</sup>/m<sup>3</sup> <br>\n").arg(g6(specific1));
    report += QStringLiteral("<h3> Algorithm 2: Estimation of real surface area (*)</h3> <br>\n");
    report += QStringLiteral("Surface area: %1 m<sup>2</sup> <br>\n").arg(g6(real.area));
    report += QStringLiteral("Specific surface area: %1 m<sup>2</sup>/m<sup>3</sup> <br>\n").arg(g6(real.specific));
    report += QStringLiteral("<br> <br> (*) <small> see: textbook on the statistical analysis of microstructures in "
                             "materials science (2000), p. 115 </small>\n");
    return writeResultFile(resultMap, report);
}

}  // namespace tessaro
