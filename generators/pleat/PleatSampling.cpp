/*
 * Samples the fibre orientation of medium layers at voxel centres, optionally derives a relative
 * density from it, and writes both as float images. The constructor sizes the arrays, sampleLayer
 * fills them layer by layer, and the write methods then save what has been gathered. Where layers
 * overlap, the one sampled last decides the voxel. For plain bands, segmentBoxes first narrows
 * each segment to a small index box; other layers are asked at each voxel of the range. Threads
 * work on separate slabs of z and share no voxel.
 */
#include "generators/pleat/PleatSampling.h"

#include "core/TSTufLib/TufFile.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/NumberOfThreads.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/RectangularFiberProfile.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <typeinfo>

namespace tessaro {

namespace {

// The header keys both files share; the image keys go under "Image1".
SettingsMap pleatFileHeader(int nx, int ny, int nz, double v, const char* name, const char* names, int entries,
                            const char* units, const char* types, const char* grids, const char* meaning)
{
    SettingsMap header;
    header.put(QStringLiteral("Nx"), nx);
    header.put(QStringLiteral("Ny"), ny);
    header.put(QStringLiteral("Nz"), nz);
    header.put(QStringLiteral("VoxelLength"), v);
    header.put(QStringLiteral("NumberOfImages"), 1);
    header.put(QStringLiteral("NamesOfImages"), QString::fromLatin1(name));
    header.put(QStringLiteral("EntriesOfImages"), entries);
    header.push(QStringLiteral("Image1"));
    header.put(QStringLiteral("Names"), QString::fromLatin1(names));
    // A null meaning leaves the key out of the header altogether.
    if (meaning)
        header.put(QStringLiteral("Meaning"), QString::fromLatin1(meaning));
    header.put(QStringLiteral("Units"), QString::fromLatin1(units));
    header.put(QStringLiteral("Types"), QString::fromLatin1(types));
    header.put(QStringLiteral("Grids"), QString::fromLatin1(grids));
    // Takes the image prefix off again, so the caller gets the header back at its top level.
    header.pop(1);
    return header;
}

// Writes count floats of each array, interleaved per voxel.
bool writeFloats(const QString& path, const char* tag, SettingsMap& header,
                 const std::vector<const std::vector<float>*>& arrays, QString& error)
{
    TufFile file(path);
    file.setVersion(tag);
    file.setHeader(header);
    std::FILE* out = file.open(TufFile::writeMode);
    if (!out) {
        error = QString::fromStdString(file.getErrorMessage());
        return false;
    }
    // The first array sets the count, so the list must not be empty and no other array may be
    // shorter.
    const std::size_t count = arrays.front()->size();
    std::vector<float> row;
    row.reserve(arrays.size() * 4096);
    bool ok = true;
    // Works in blocks of 4096 voxels to keep the buffer small: 5000 voxels go out as 4096 and 904.
    // For the three angles the order is phi, theta, psi of one voxel, then those of the next.
    for (std::size_t start = 0; start < count && ok; start += 4096) {
        const std::size_t end = std::min(count, start + 4096);
        row.clear();
        for (std::size_t i = start; i < end; ++i)
            for (const std::vector<float>* a : arrays)
                row.push_back((*a)[i]);
        ok = std::fwrite(row.data(), sizeof(float), row.size(), out) == row.size();
    }
    // close comes first in the condition, so the file is closed after a failed write as well.
    if (!file.close() || !ok) {
        error = QString::fromStdString(file.getErrorMessage());
        if (error.isEmpty())
            error = QStringLiteral("Error while writing file '") + path + QStringLiteral("'.");
        return false;
    }
    return true;
}

// The voxels (inclusive index ranges) whose centres a segment of a band may
// contain.
struct SegmentBox
{
    // Borrowed from the layer, which has to outlive the box.
    const FiniteFiberTAD* segment;
    int lo[3];
    int hi[3];
};

double component(const Vec3<double>& v, int k)
{
    return k == 0 ? v.x : (k == 1 ? v.y : v.z);
}

// A segment holds only points within its rectangle's half sides a (along
// the profile's perpendicular w) and b (along u = axis x w) of its axis, and
// along the axis no further than its end caps reach: a rounded end by the
// profile's mean radius, a cutting plane n by the rectangle's reach onto n
// divided by the plane's cosine with the axis. One voxel more on every side
// keeps rounding out of the answer. False for any other layer: it is then
// sampled voxel by voxel.
bool segmentBoxes(const BaseTAD& layer, double v, const int lo[3], const int hi[3], std::vector<SegmentBox>& boxes)
{
    using namespace vecops;
    // An exact type match: a derived class could answer differently from its segments and must go
    // voxel by voxel.
    if (typeid(layer) != typeid(CurvedFiberTAD))
        return false;
    const auto& chain = static_cast<const CurvedFiberTAD&>(layer);
    boxes.clear();
    for (int i = 0; i < chain.numberOfSegments(); ++i) {
        const FiniteFiberTAD& segment = chain.segment(i);
        const auto* profile = dynamic_cast<const RectangularFiberProfile*>(&segment.profile());
        // The box is computed from the start sizes, which hold along the whole segment just when
        // it does not taper.
        if (!profile || profile->isTapered() != 0)
            return false;
        const double a = 0.5 * profile->startSizes()[0];
        const double b = 0.5 * profile->startSizes()[1];
        const Vec3<double> axis = segment.direction();
        const Vec3<double> w = perpendicularPart(axis, profile->perpendicular1());
        const Vec3<double> u = cross(axis, w);
        const int types[2] = {segment.endType1(), segment.endType2()};
        const Vec3<double> planes[2] = {segment.getCuttingPlane1(), segment.getCuttingPlane2()};
        double reach[2];
        for (int end = 0; end < 2; ++end) {
            if (types[end] == CuttingPlane) {
                const Vec3<double> n = normalized(planes[end]);
                const double c = std::abs(dot(n, axis));
                // Written as a negation so that NaN is turned away too. A plane almost parallel to
                // the axis would make the reach below enormous.
                if (!(c > 1e-3))
                    return false;
                // A plane square to the axis adds no reach; one tilted by 45 degrees towards w
                // adds a, as both cosines are equal.
                reach[end] = (a * std::abs(dot(n, w)) + b * std::abs(dot(n, u))) / c;
            } else if (types[end] == Rounded) {
                reach[end] = profile->meanRadius();
            } else {
                reach[end] = 0.0;
            }
        }
        const double h = 0.5 * segment.length();
        const Vec3<double> centre = segment.position();
        SegmentBox box{&segment, {}, {}};
        bool empty = false;
        for (int k = 0; k < 3; ++k) {
            const double g0 = component(centre, k) - component(axis, k) * (h + reach[0]);
            const double g1 = component(centre, k) + component(axis, k) * (h + reach[1]);
            // The rectangle's half extent along this coordinate axis, from the shares of both its
            // sides.
            const double half = std::abs(component(w, k)) * a + std::abs(component(u, k)) * b;
            // Voxel i has its centre at (i + 0.5) * v, hence the 0.5. With v = 1 an extent from 2
            // to 4 holds the centres of voxels 2 and 3, and the margins widen that to 0 to 5.
            const double first = std::floor((std::min(g0, g1) - half) / v - 0.5) - 1;
            const double last = std::ceil((std::max(g0, g1) + half) / v - 0.5) + 1;
            // Checked before the conversion below, since turning NaN or infinity into an int is
            // undefined.
            if (!std::isfinite(first) || !std::isfinite(last))
                return false;
            // Clamped while still double, so that int cannot overflow. The limits reach one past
            // the range to let a box outside it come out empty: in 0 to 9, a first index of 20
            // gives lo = 10 and hi = 9.
            box.lo[k] = int(std::clamp(first, double(lo[k]), double(hi[k]) + 1));
            box.hi[k] = int(std::clamp(last, double(lo[k]) - 1, double(hi[k])));
            empty = empty || box.lo[k] > box.hi[k];
        }
        // Boxes keep the order of the chain, on which sampleLayer relies where segments overlap.
        if (!empty)
            boxes.push_back(box);
    }
    return true;
}

}  // namespace

PleatSampling::PleatSampling(int nx, int ny, int nz, double voxelLength, bool withDensity, const Fold& fold)
    : m_nx(nx), m_ny(ny), m_nz(nz), m_v(voxelLength), m_withDensity(withDensity), m_fold(fold)
{
    const std::size_t n = std::size_t(nx) * std::size_t(ny) * std::size_t(nz);
    // Voxels that no layer covers keep these zeros.
    m_phi.assign(n, 0.0f);
    m_theta.assign(n, 0.0f);
    m_psi.assign(n, 0.0f);
    if (withDensity)
        m_density.assign(n, 0.0f);
}

float PleatSampling::densityAt(int x, int z, double theta) const
{
    const double v = m_v;
    const Fold& f = m_fold;
    double b, dx, dz;
    // The lower face of the voxel decides which fold it is measured against: the bottom ones up to
    // the height of their arc centre, the top one above.
    if (f.inflow + f.r1 >= z * v) {
        // Bottom folds at both ends of the period.
        b = f.r1 - f.t / 2;
        // Distance to the nearer end of the period: voxels within r1 of the left end count from
        // there, the others from the right end.
        dx = f.r1 >= x * v ? (x + 0.5) * v : (m_nx - x - 0.5) * v;
        dz = (f.inflow + f.r1) - (z + 0.5) * v;
    } else {
        b = f.r2 + f.t / 2;
        dx = (x + 0.5 - (m_nx / 2)) * v;
        dz = (z + 0.5) * v - (f.inflow + f.height - b - f.t / 2);
    }
    const double r = std::sqrt(dx * dx + dz * dz);
    // At theta = pi/2 the result is 1 at any radius, at pi/4 it is b / r, and at 0 it is 2 * b / r
    // - 1, which falls below zero once r exceeds 2 * b.
    return float((b / r - 1.0) * (4.0 / M_PI) * (M_PI / 2 - theta) + 1.0);
}

void PleatSampling::store(int x, int y, int z, double phi, double theta, double psi, std::int64_t& negative)
{
    // x runs fastest, then y, then z: on a grid with 10 by 5 voxels per layer, voxel (1, 2, 3) has
    // index 1 + 10 * (2 + 5 * 3) = 171.
    const std::size_t i = std::size_t(x) + std::size_t(m_nx) * (std::size_t(y) + std::size_t(m_ny) * z);
    m_phi[i] = float(phi);
    m_theta[i] = float(theta);
    m_psi[i] = float(psi);
    if (m_withDensity) {
        m_density[i] = densityAt(x, z, theta);
        // The counter belongs to the caller, so that threads storing at the same time do not share
        // one.
        if (m_density[i] < 0.0f)
            ++negative;
    }
}

void PleatSampling::sampleLayer(const BaseTAD& layer, int x0, int x1, int y0, int y1, int z0, int z1)
{
    // Both ends of each range are inclusive. Ranges may stick out of the grid and are cut to it;
    // one that lies wholly outside does nothing.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    z0 = std::max(z0, 0);
    x1 = std::min(x1, m_nx - 1);
    y1 = std::min(y1, m_ny - 1);
    z1 = std::min(z1, m_nz - 1);
    if (x0 > x1 || y0 > y1 || z0 > z1)
        return;
    // A band answers with the first of its segments that holds the point;
    // asking each segment only about the voxels it can reach, in the chain's
    // order, and each voxel only until one answered gives the same values
    // without scanning the whole chain at every voxel.
    const int lo[3] = {x0, y0, z0};
    const int hi[3] = {x1, y1, z1};
    std::vector<SegmentBox> boxes;
    const bool bySegments = segmentBoxes(layer, m_v, lo, hi, boxes);
    const std::size_t sx = std::size_t(x1 - x0 + 1);
    const std::size_t sy = std::size_t(y1 - y0 + 1);
    // Bytes and not vector<bool>, whose packed bits would let two slabs write to the same byte.
    std::vector<unsigned char> answered;
    if (bySegments)
        answered.assign(sx * sy * std::size_t(z1 - z0 + 1), 0);

    // Slabs of z on their own threads: no voxel is written by two of them.
    const int slabs = std::clamp(getNumberOfThreads(), 1, z1 - z0 + 1);
    // One counter per slab, added up after the loop, which spares the threads any locking.
    std::vector<std::int64_t> negative(std::size_t(slabs), 0);
#pragma omp parallel for num_threads(slabs) schedule(static, 1)
    for (int t = 0; t < slabs; ++t) {
        // Splits the layers without gap or overlap: 10 layers in 3 slabs give 0 to 2, 3 to 5 and 6
        // to 9. The 64-bit product cannot overflow as an int might.
        const int za = z0 + int(std::int64_t(z1 - z0 + 1) * t / slabs);
        const int zb = z0 + int(std::int64_t(z1 - z0 + 1) * (t + 1) / slabs) - 1;
        std::int64_t& count = negative[std::size_t(t)];
        double phi = 0, theta = 0, psi = 0;
        if (!bySegments) {
            for (int z = za; z <= zb; ++z)
                for (int y = y0; y <= y1; ++y)
                    for (int x = x0; x <= x1; ++x) {
                        const Vec3<double> centre((x + 0.5) * m_v, (y + 0.5) * m_v, (z + 0.5) * m_v);
                        // A voxel outside the layer is left alone and keeps what an earlier layer
                        // stored.
                        if (layer.orientationAt(centre, phi, theta, psi))
                            store(x, y, z, phi, theta, psi, count);
                    }
            continue;
        }
        for (const SegmentBox& box : boxes) {
            // Each slab walks through all boxes but visits just the part of a box within its own z
            // range.
            for (int z = std::max(za, box.lo[2]); z <= std::min(zb, box.hi[2]); ++z)
                for (int y = box.lo[1]; y <= box.hi[1]; ++y)
                    for (int x = box.lo[0]; x <= box.hi[0]; ++x) {
                        // The marks cover the clipped range alone, so their index counts from x0,
                        // y0 and z0.
                        unsigned char& done =
                            answered[std::size_t(x - x0) + sx * (std::size_t(y - y0) + sy * std::size_t(z - z0))];
                        if (done)
                            continue;
                        const Vec3<double> centre((x + 0.5) * m_v, (y + 0.5) * m_v, (z + 0.5) * m_v);
                        if (!box.segment->orientationAt(centre, phi, theta, psi))
                            continue;
                        // Set after a hit only: a voxel that lies in the box but not in the
                        // segment stays open for the segments that follow.
                        done = 1;
                        store(x, y, z, phi, theta, psi, count);
                    }
        }
    }
    for (const std::int64_t n : negative)
        m_negative += n;
}

bool PleatSampling::writeOrientation(const QString& path, QString& error) const
{
    SettingsMap header = pleatFileHeader(m_nx, m_ny, m_nz, m_v, "Orientation", "Phi,Theta,Psi", 3, "1,1,1",
                                         "float,float,float", "center,center,center", "orientation");
    return writeFloats(path, "tof1", header, {&m_phi, &m_theta, &m_psi}, error);
}

// Needs an object constructed with density; otherwise the array is empty and no value is written.
bool PleatSampling::writeDensity(const QString& path, QString& error) const
{
    SettingsMap header =
        pleatFileHeader(m_nx, m_ny, m_nz, m_v, "Density", "Density", 1, "1", "float", "center", nullptr);
    return writeFloats(path, "tsf1", header, {&m_density}, error);
}

}  // namespace tessaro
