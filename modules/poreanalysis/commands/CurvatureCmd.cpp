/*
 * Collects the voxel faces between two material IDs, smooths one normal per face and reports how
 * far each normal leans from those around it. Neighbour rows are built once, before the first
 * sweep, so the sweeps and the final angle pass only follow stored indices. The run keeps the
 * structure pointer in a member, which the one-argument isInterfaceFace reads later. The text file
 * is finished before the volume field is handed over, so a failed write leaves the stored field as
 * it was.
 */
#include "modules/poreanalysis/commands/CurvatureCmd.h"

#include "app/core/TS.h"
#include "core/errors/CmdError.h"
#include "core/settings/SettingsMap.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

namespace tessaro {

namespace {

using CurvatureNormal = std::array<float, 3>;

// Each sweep carries normals one neighbour further, so this bounds the reach of the smoothing to
// 20 neighbour steps.
constexpr int kCurvatureSweeps = 20;

// Neighbour offsets are one step, so one correction wraps them.
std::int32_t wrapCurvatureAxis(std::int32_t c, std::int32_t n) { return c < 0 ? c + n : (c >= n ? c - n : c); }

// The interface faces in face order, with their neighbour lists as indices
// into that order (compressed rows: the list of face i is
// neighbours[offsets[i]] .. neighbours[offsets[i + 1]]).
struct CurvatureSurface
{
    std::vector<CurvatureCmd::Face> faces;
    std::vector<std::size_t> offsets;
    // An index can stand in one row twice: along an axis two voxels long, the steps -1 and +1 wrap
    // to the same face, which then counts twice in the sums and in the row length.
    std::vector<std::size_t> neighbours;
};

CurvatureSurface collectCurvatureSurface(const VG& vg, int colorA, int colorB)
{
    const std::int32_t n[3] = {vg.nx(), vg.ny(), vg.nz()};
    CurvatureSurface s;
    for (std::int32_t z = 0; z < n[2]; ++z)
        for (std::int32_t y = 0; y < n[1]; ++y)
            for (std::int32_t x = 0; x < n[0]; ++x)
                for (std::int32_t a = 0; a < 3; ++a) {
                    const CurvatureCmd::Face f{x, y, z, a};
                    if (CurvatureCmd::isInterfaceFace(vg, colorA, colorB, f))
                        s.faces.push_back(f);
                }
    // The loops collect with z outermost, but Face compares x first, so the binary search below
    // would miss faces without this sort. Neighbour indices are positions in the sorted list, so
    // its order must not change afterwards.
    std::sort(s.faces.begin(), s.faces.end());

    // The direction table: entry 2a is -e_a, entry 2a + 1 is +e_a.
    static constexpr std::int32_t kDirections[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0},
                                                       {0, 1, 0},  {0, 0, -1}, {0, 0, 1}};
    s.offsets.reserve(s.faces.size() + 1);
    s.offsets.push_back(0);
    for (const CurvatureCmd::Face& f : s.faces) {
        const std::int32_t p[3] = {f.x, f.y, f.z};
        auto candidate = [&](std::int32_t dx, std::int32_t dy, std::int32_t dz, std::int32_t axis) {
            const CurvatureCmd::Face g{wrapCurvatureAxis(p[0] + dx, n[0]), wrapCurvatureAxis(p[1] + dy, n[1]),
                                       wrapCurvatureAxis(p[2] + dz, n[2]), axis};
            const auto it = std::lower_bound(s.faces.begin(), s.faces.end(), g);
            if (it != s.faces.end() && *it == g)
                s.neighbours.push_back(std::size_t(it - s.faces.begin()));
        };
        for (std::int32_t m = 0; m < 3; ++m) {
            if (m == f.a) {
                // A step along the normal would reach a parallel face that shares no edge with
                // this one, so those two directions are left out.
                for (const auto& d : kDirections)
                    if (d[f.a] == 0)
                        candidate(d[0], d[1], d[2], f.a);
            } else {
                std::int32_t ea[3] = {0, 0, 0}, em[3] = {0, 0, 0};
                ea[f.a] = 1;
                em[m] = 1;
                // Two faces normal to m meet each of the two edges across m. For f = (5,5,5) on
                // axis 0 and m = 1 they are (5,5,5) and (4,5,5) at the lower edge, (5,6,5) and
                // (4,6,5) at the upper one, all on axis 1.
                candidate(0, 0, 0, m);
                candidate(-ea[0], -ea[1], -ea[2], m);
                candidate(em[0], em[1], em[2], m);
                candidate(em[0] - ea[0], em[1] - ea[1], em[2] - ea[2], m);
            }
        }
        s.offsets.push_back(s.neighbours.size());
    }
    return s;
}

// One sweep: each face's normal becomes the normalised sum of its
// neighbours' normals. A face that is its own neighbour (a structure one
// voxel thick) weighs the count of its list minus 1.
void smoothCurvatureNormals(const CurvatureSurface& s, const std::vector<CurvatureNormal>& source,
                            std::vector<CurvatureNormal>& destination)
{
    for (std::size_t i = 0; i < s.faces.size(); ++i) {
        const std::size_t begin = s.offsets[i], end = s.offsets[i + 1];
        CurvatureNormal sum{0.0f, 0.0f, 0.0f};
        for (std::size_t k = begin; k < end; ++k) {
            const std::size_t g = s.neighbours[k];
            // The weight applies per entry: a face listed twice in its own row of 4 counts 3 + 3
            // against 1 + 1 for the other two.
            const float weight = g == i ? float(end - begin) - 1.0f : 1.0f;
            for (int c = 0; c < 3; ++c)
                sum[std::size_t(c)] += source[g][std::size_t(c)] * weight;
        }
        const float length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
        // Opposite normals can cancel and an empty row sums to nothing; both keep the zero vector,
        // where dividing would give NaN.
        if (length > 0.0f)
            for (float& c : sum)
                c /= length;
        destination[i] = sum;
    }
}

}  // namespace

bool CurvatureCmd::checkPreconditions()
{
    // A missing structure ends the run instead.
    return true;
}

bool CurvatureCmd::readParameters(SettingsMap& map)
{
    m_color1 = map.getInt(QStringLiteral("Color1"));
    m_color2 = map.getInt(QStringLiteral("Color2"));
    m_fileName = map.getString(QStringLiteral("FileName"));
    return true;
}

bool CurvatureCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("Color1"), m_color1);
    map.put(QStringLiteral("Color2"), m_color2);
    map.put(QStringLiteral("FileName"), m_fileName);
    return true;
}

bool CurvatureCmd::isInterfaceFace(const VG& grid, int a, int b, const Face& face)
{
    // Just the lowered coordinate is wrapped, so the face itself must lie inside the grid. With nx
    // = 10, the face at x = 0 on axis 0 compares voxel 0 with voxel 9.
    std::int32_t q[3] = {face.x, face.y, face.z};
    const std::int32_t n[3] = {grid.nx(), grid.ny(), grid.nz()};
    q[face.a] = wrapCurvatureAxis(q[face.a] - 1, n[face.a]);
    const int idP = grid.get(face.x, face.y, face.z);
    const int idQ = grid.get(q[0], q[1], q[2]);
    return (idP == a && idQ == b) || (idP == b && idQ == a);
}

bool CurvatureCmd::isInterfaceFace(const Face& face) const
{
    return m_vg && isInterfaceFace(*m_vg, m_color1, m_color2, face);
}

bool CurvatureCmd::run()
{
    m_vg = TS::instance().getVG();
    if (!m_vg)
        return false;
    const VG& vg = *m_vg;
    auto field = std::make_unique<VolumeField>(vg.nx(), vg.ny(), vg.nz(), VolumeField::CENTERED);
    field->fill(0.0f);

    const CurvatureSurface s = collectCurvatureSurface(vg, m_color1, m_color2);
    const std::size_t count = s.faces.size();
    std::vector<CurvatureNormal> source(count), destination(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Face& f = s.faces[i];
        // From A into B: down the axis when the face's own voxel holds A.
        CurvatureNormal normal{0.0f, 0.0f, 0.0f};
        normal[std::size_t(f.a)] = vg.get(f.x, f.y, f.z) == m_color1 ? -1.0f : 1.0f;
        source[i] = destination[i] = normal;
    }
    for (int sweep = 0; sweep < kCurvatureSweeps; ++sweep) {
        // Reading one buffer and writing the other keeps the result independent of the face order.
        // The swap puts the newest normals back into source, whatever the number of sweeps.
        smoothCurvatureNormals(s, source, destination);
        std::swap(source, destination);
    }
    const std::vector<CurvatureNormal>& normals = source;

    const QByteArray path = QFile::encodeName(m_fileName);
    std::ofstream out(path.constData(), std::ios::out | std::ios::trunc);
    // Lines that cannot be written are an error: a silent success would lose them.
    if (!out)
        throw CmdError(QStringLiteral("Could not open file '") + m_fileName + QStringLiteral("' for writing."));

    float* values = field->values.get();
    const std::int64_t nx = vg.nx(), ny = vg.ny();
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t begin = s.offsets[i], end = s.offsets[i + 1];
        float angles = 0.0f;
        for (std::size_t k = begin; k < end; ++k) {
            const CurvatureNormal& g = normals[s.neighbours[k]];
            const float dot = g[0] * normals[i][0] + g[1] * normals[i][1] + g[2] * normals[i][2];
            // Rounding can push the dot product of two unit vectors just past 1, where acos
            // returns NaN and would spoil the mean as well.
            angles += std::acos(std::clamp(dot, -1.0f, 1.0f));
        }
        // A face without neighbours does not bend.
        const float kappa = end > begin ? angles / float(end - begin) : 0.0f;
        const Face& f = s.faces[i];
        out << '(' << f.x << ',' << f.y << ',' << f.z << ") " << f.a << " : " << kappa << '\n';
        sum += kappa;
        // A voxel owns at most three faces, one per axis: values 0.3, 0.6 and 0.9 leave 0.6 here,
        // a single face of 0.3 leaves 0.1.
        float& v = values[f.x + nx * (f.y + ny * std::int64_t(f.z))];
        v = float(double(v) + double(kappa) / 3.0);
    }
    // Without interface faces the mean is 0, not 0/0.
    out << "Mean of Mean Curvatures " << (count > 0 ? sum / double(count) : 0.0) << '\n';
    // Buffered lines may reach the disk only on closing, so the stream is tested after it.
    out.close();
    if (!out)
        throw FileWriteError(fileWriteErrorText(m_fileName));

    field->updateRange();
    TS::instance().setVolumeField(std::move(field), 0);
    return true;
}

}  // namespace tessaro
