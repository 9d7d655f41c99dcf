/*
 * Resamples an image under a rotation and works out which rotation would align its material with
 * the axes. rotateImage walks over the output voxels, maps each centre back into the old box and
 * lets sampleTriLinear blend the value there, so the old image must already be the previous one.
 * estimateOrientation and pcaOrientation only read the current image: a first pass over the slices
 * yields the centre, a second the moments about it, and eigenDecomposition turns these into
 * principal axes. estimateOrientation then assigns the axes to x, y and z and returns angles,
 * while pcaOrientation only logs its findings.
 */
#include "modules/imageprocessing/ImageRotation.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ParallelProgress.h"
#include "modules/imageprocessing/ImageKernel.h"
#include "structure/objects/TadGeometry.h"

#include <Eigen/Eigenvalues>

#include <cmath>
#include <numbers>
#include <vector>

namespace tessaro {

namespace {

using imagekernel::Extents;

double dot3(const Vec3<double>& a, const Vec3<double>& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Per-slice partial sums of the voxels above (or at) the threshold.
struct Moments
{
    double count = 0.0;
    double sum[3] = {0.0, 0.0, 0.0};
    // Stays 0 in the pass without a centre. Holds plain sums; the division by the count follows
    // once all slices are added.
    double m[3][3] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
};

// Lets both analyses share one slice routine: estimateOrientation leaves out voxels equal to the
// threshold, pcaOrientation includes them.
bool aboveThreshold(std::uint16_t v, unsigned int threshold, bool inclusive)
{
    return inclusive ? v >= threshold : v > threshold;
}

// Slice z's count and coordinate sums, or with a centre its second moments.
Moments sliceMoments(const Extents& e, int z, unsigned int threshold, bool inclusive, const double* centre)
{
    Moments s;
    for (int y = 0; y < e.ny; ++y)
        for (int x = 0; x < e.nx; ++x) {
            if (!aboveThreshold(GrayValueImage::value(x, y, z), threshold, inclusive))
                continue;
            s.count += 1.0;
            const double p[3] = {double(x), double(y), double(z)};
            for (int a = 0; a < 3; ++a)
                s.sum[a] += p[a];
            // The centre is that of the whole image, not of the slice, so this part can run only
            // after a complete first pass has been summed.
            if (centre)
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b)
                        s.m[a][b] += (p[a] - centre[a]) * (p[b] - centre[b]);
        }
    return s;
}

// Slices added in slice order, so the totals do not depend on the threads.
Moments sumOfSlices(const std::vector<Moments>& slices)
{
    Moments t;
    for (const Moments& s : slices) {
        t.count += s.count;
        for (int a = 0; a < 3; ++a) {
            t.sum[a] += s.sum[a];
            for (int b = 0; b < 3; ++b)
                t.m[a][b] += s.m[a][b];
        }
    }
    return t;
}

// Eigenvalues ascending, unit eigenvectors as the columns of vectors.
void eigenDecomposition(const double (&m)[3][3], double (&values)[3], Vec3<double> (&vectors)[3])
{
    Eigen::Matrix3d a;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            a(i, j) = m[i][j];
    // The solver relies on a symmetric matrix and reads just one triangle of it; the moment matrix
    // is symmetric by construction. The sign of an eigenvector is arbitrary, so callers must not
    // depend on it.
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(a);
    for (int k = 0; k < 3; ++k) {
        values[k] = solver.eigenvalues()(k);
        const Eigen::Vector3d c = solver.eigenvectors().col(k);
        vectors[k] = Vec3<double>(c(0), c(1), c(2));
    }
}

void logRows(const Vec3<double> (&columns)[3])
{
    logDebug("%f, %f, %f\n", columns[0].x, columns[1].x, columns[2].x);
    logDebug("%f, %f, %f\n", columns[0].y, columns[1].y, columns[2].y);
    logDebug("%f, %f, %f\n", columns[0].z, columns[1].z, columns[2].z);
}

Vec3<double> normalised(Vec3<double> v)
{
    const double l = std::sqrt(dot3(v, v));
    // A zero vector has no direction; the default vector is returned instead of dividing by 0.
    return l > 0.0 ? Vec3<double>(v.x / l, v.y / l, v.z / l) : Vec3<double>();
}

Vec3<double> crossed(const Vec3<double>& a, const Vec3<double>& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// e made perpendicular to s and normalised.
Vec3<double> rebuild(const Vec3<double>& e, const Vec3<double>& s)
{
    // s must have unit length for this projection to hold. With e = (1, 0, 0) and s = (0.6, 0,
    // 0.8), d is 0.6, the remainder (0.64, 0, -0.48) has length 0.8 and the result is (0.8, 0,
    // -0.6).
    const double d = dot3(s, e);
    return normalised(Vec3<double>(e.x - d * s.x, e.y - d * s.y, e.z - d * s.z));
}

// Less than 5 percent away from 1 counts as equal. A ratio of 0 by 0 is NaN, fails both
// comparisons and so counts as different.
bool near(double ratio)
{
    return ratio > 0.95 && ratio < 1.05;
}

// The rows of the matrix whose columns are the axes, as Euler angles in degrees.
bool anglesOfColumns(const Vec3<double> (&s)[3], double& phi, double& theta, double& psi)
{
    // Transposing orthonormal axes inverts the rotation, so the angles describe the turn that
    // takes the axes onto x, y and z, not the reverse. In the mapping of rotateImage, an output
    // step along x then becomes an input step along s[0].
    Vec3<double> u(s[0].x, s[1].x, s[2].x), v(s[0].y, s[1].y, s[2].y), w(s[0].z, s[1].z, s[2].z);
    // Swaps and sign flips can leave a mirrored set of axes, which no rotation describes, so this
    // has to be settled before the conversion.
    makeRightHandedAxes(u, v, w);
    if (!axesToEulerAngles(u, v, w, phi, theta, psi))
        return false;
    const double toDegrees = 180.0 / std::numbers::pi;
    phi *= toDegrees;
    theta *= toDegrees;
    psi *= toDegrees;
    logDebug("resulting rotation euler angles: %lf, %lf, %lf\n", phi, theta, psi);
    return true;
}

}  // namespace

int sampleTriLinear(double sx, double sy, double sz)
{
    // With negative coordinates gone, the casts below round down. Without this test -0.3 would be
    // cut to index 0 and give its upper neighbour a weight of -0.3.
    if (sx < 0.0 || sy < 0.0 || sz < 0.0)
        return 0;
    const int nx = GrayValueImage::previousNx(), ny = GrayValueImage::previousNy(), nz = GrayValueImage::previousNz();
    const int ix = static_cast<int>(sx), iy = static_cast<int>(sy), iz = static_cast<int>(sz);
    const double tx = sx - ix, ty = sy - iy, tz = sz - iz;
    double v = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int b = 0; b < 2; ++b)
            for (int a = 0; a < 2; ++a) {
                const int x = ix + a, y = iy + b, z = iz + c;
                // The weight of a skipped corner is not handed to the others, so values fade
                // towards 0 past the last voxel centre: at sx = nx - 0.75 with whole sy and sz the
                // last voxel counts with 0.75.
                if (x >= nx || y >= ny || z >= nz)
                    continue;
                const double w = (a ? tx : 1.0 - tx) * (b ? ty : 1.0 - ty) * (c ? tz : 1.0 - tz);
                v += w * GrayValueImage::previousValue(x, y, z);
            }
    return static_cast<int>(imagekernel::roundHalfAway(v));
}

bool rotateImage(double psi, double theta, double phi, bool autoResize, QString& error)
{
    const Extents e = imagekernel::currentExtents();
    Vec3<double> u, v, w;
    eulerAnglesToAxes(phi, theta, psi, u, v, w);
    // Box centres lie at half the extents, in coordinates where voxel i covers i to i + 1. That is
    // why the sampling below adds 0.5 to the output indices and takes 0.5 off the input position.
    const double c[3] = {e.nx / 2.0, e.ny / 2.0, e.nz / 2.0};
    int n[3] = {e.nx, e.ny, e.nz};
    if (autoResize) {
        const int old[3] = {e.nx, e.ny, e.nz};
        int largest[3] = {0, 0, 0};
        for (int corner = 0; corner < 8; ++corner) {
            const double d[3] = {(corner & 1 ? e.nx : 0) - c[0], (corner & 2 ? e.ny : 0) - c[1],
                                 (corner & 4 ? e.nz : 0) - c[2]};
            // Applies the transpose of the sampling matrix, since corners travel from the old box
            // to the new one while sampling goes the opposite way.
            const double r[3] = {u.x * d[0] + v.x * d[1] + w.x * d[2], u.y * d[0] + v.y * d[1] + w.y * d[2],
                                 u.z * d[0] + v.z * d[1] + w.z * d[2]};
            for (int a = 0; a < 3; ++a) {
                // cos(pi / 2) is not 0: a corner of a quarter turn lands a
                // rounding error past a whole voxel, and ceil would add a
                // layer on both sides. Such a corner counts as whole.
                const double whole = std::round(r[a]);
                const double ra = std::abs(r[a] - whole) < 1e-9 ? whole : r[a];
                // The corner's position in old coordinates, where one on the low side is mirrored
                // to the high side. A 100 by 40 image turned by 90 degrees about z reaches r = 50
                // in y, giving 50 + 20 = 70; r = -50 gives -30, mirrored to 30 + 40 = 70.
                int k = static_cast<int>(std::ceil(ra) + c[a]);
                if (k < 0)
                    k = -k + old[a];
                largest[a] = corner == 0 ? k : std::max(largest[a], k);
            }
        }
        // Both sides change by the same whole number of voxels, so the old and new centres stay
        // whole voxels apart. In the example above y becomes 2 * 70 - 40 = 100 and x becomes 2 *
        // 70 - 100 = 40.
        for (int a = 0; a < 3; ++a)
            n[a] = 2 * largest[a] - old[a];
    }
    GrayValueImage::moveCurrentToPrevious();
    GrayValueImage::createCurrent(n[0], n[1], n[2], e.voxelLength, e.wide);
    const double c2[3] = {n[0] / 2.0, n[1] / 2.0, n[2] / 2.0};
    logDebug("The rotation angles are: (theta, psi, phi) = (%lf, %lf, %lf)\n", theta, psi, phi);
    logDebug("The geometry size is:    (nx, ny, nz) = (%d, %d, %d)\n", n[0], n[1], n[2]);

    ParallelProgress progress(QStringLiteral("Rotate 3D Image"), n[2]);
    const Vec3<double> rows[3] = {u, v, w};
    imagekernel::withPreviousAndCurrent(e.wide, [&](const auto*, auto* out) {
        using V = std::remove_reference_t<decltype(*out)>;
#pragma omp parallel for schedule(dynamic, 1)
        for (int z = 0; z < n[2]; ++z) {
            progress.tick();
            // An OpenMP loop cannot be left early, so after a cancel the remaining slices are
            // passed over, and the input is restored only once the threads have joined.
            if (progress.cancelled)
                continue;
            for (int y = 0; y < n[1]; ++y)
                for (int x = 0; x < n[0]; ++x) {
                    const Vec3<double> q(x + 0.5 - c2[0], y + 0.5 - c2[1], z + 0.5 - c2[2]);
                    const double s[3] = {dot3(rows[0], q) + c[0] - 0.5, dot3(rows[1], q) + c[1] - 0.5,
                                         dot3(rows[2], q) + c[2] - 0.5};
                    // The index is computed in 64 bits, since the voxel count of a large image can
                    // exceed an int. Each iteration writes its own slice, so no locking is needed.
                    out[(std::int64_t(z) * n[1] + y) * n[0] + x] = static_cast<V>(sampleTriLinear(s[0], s[1], s[2]));
                }
        }
    });
    if (progress.cancelled) {
        GrayValueImage::restorePrevious();
        error = QStringLiteral("rotation was cancelled");
        return false;
    }
    return true;
}

bool estimateOrientation(unsigned int threshold, bool planeMode, OrientationEstimate& result)
{
    result.phi = result.theta = result.psi = 0.0;
    const Extents e = imagekernel::currentExtents();
    ProgressScope analysing(QStringLiteral("Analyzing image"), 2);
    std::vector<Moments> slices(static_cast<std::size_t>(e.nz));
    {
        ParallelProgress progress(QStringLiteral("Center"), e.nz);
#pragma omp parallel for schedule(static)
        for (int z = 0; z < e.nz; ++z) {
            progress.tick();
            if (!progress.cancelled)
                slices[static_cast<std::size_t>(z)] = sliceMoments(e, z, threshold, false, nullptr);
        }
        // A cancelled pass leaves some slices unfilled, so they must not be summed.
        if (progress.cancelled)
            return false;
    }
    const Moments first = sumOfSlices(slices);
    // Guards the division by the count below. The angles keep their 0 and the call still counts as
    // successful.
    if (first.count == 0.0) {
        logMessage("no voxel above the threshold %u: no orientation.\n", threshold);
        return true;
    }
    const double centre[3] = {first.sum[0] / first.count, first.sum[1] / first.count, first.sum[2] / first.count};
    logDebug("center coordinates: %f, %f, %f\n", centre[0], centre[1], centre[2]);
    ProgressData::instance().setValue(1);
    {
        ParallelProgress progress(QStringLiteral("Orientation"), e.nz);
#pragma omp parallel for schedule(static)
        for (int z = 0; z < e.nz; ++z) {
            progress.tick();
            if (!progress.cancelled)
                slices[static_cast<std::size_t>(z)] = sliceMoments(e, z, threshold, false, centre);
        }
        if (progress.cancelled)
            return false;
    }
    Moments second = sumOfSlices(slices);
    // Turns the sums into the covariance. Both passes select the same voxels, so the count of the
    // first one applies.
    for (auto& row : second.m)
        for (double& m : row)
            m /= first.count;
    ProgressData::instance().setValue(2);

    double lambda[3];
    Vec3<double> ev[3];
    eigenDecomposition(second.m, lambda, ev);
    logDebug("stretch factors: %f, %f, %f\n", lambda[0], lambda[1], lambda[2]);
    logDebug("orientation matrix:\n");
    logRows(ev);

    // Eigenvectors arrive sorted by eigenvalue, not by direction. The swaps give x the axis with
    // the largest x component, y the better of the remaining two and z the last; the eigenvalues
    // travel along. For axes e_z, e_x, e_y the first swap gives e_x, e_z, e_y and the last one
    // e_x, e_y, e_z.
    Vec3<double> s[3] = {ev[0], ev[1], ev[2]};
    double f[3] = {lambda[0], lambda[1], lambda[2]};
    const auto swap = [&](int i, int j) {
        std::swap(s[i], s[j]);
        std::swap(f[i], f[j]);
    };
    if (std::abs(ev[1].x) > std::abs(ev[0].x))
        swap(0, 1);
    if (std::abs(s[2].x) > std::abs(s[0].x))
        swap(0, 2);
    if (std::abs(s[2].y) > std::abs(s[1].y))
        swap(1, 2);
    const auto negate = [](Vec3<double>& a) { a = Vec3<double>(-a.x, -a.y, -a.z); };
    // An axis and its opposite are equally valid. The one pointing along the positive coordinate
    // is taken, so that an image already aligned does not get a half turn.
    if (s[0].x < 0)
        negate(s[0]);
    if (s[1].y < 0)
        negate(s[1]);
    if (s[2].z < 0)
        negate(s[2]);
    result.stretch = {f[0], f[1], f[2]};
    logDebug("reordered stretch factors: %f, %f, %f\n", f[0], f[1], f[2]);
    logDebug("reordered matrix:\n");
    logRows(s);

    // With three nearly equal eigenvalues the directions carry no information, so the angles stay
    // 0; stretch is already filled in.
    if (near(f[0] / f[1]) && near(f[0] / f[2]) && near(f[1] / f[2])) {
        logMessage("no significant direction detected.\n");
        return true;
    }
    const Vec3<double> ex(1.0, 0.0, 0.0), ey(0.0, 1.0, 0.0);
    if (planeMode) {
        // The smallest eigenvalue marks the normal of the sheet, here s[2]. It is kept, e_x is
        // projected into the sheet and the cross product completes the set. The other branches do
        // the same for a normal at s[1] or s[0]. With a tie for the smallest value no branch
        // applies and the axes stay as they are.
        if (f[0] > f[2] && f[1] > f[2]) {
            logMessage("only plane -> align z-axis\n");
            s[0] = rebuild(ex, s[2]);
            s[1] = crossed(s[2], s[0]);
        } else if (f[0] > f[1] && f[1] < f[2]) {
            logMessage("only plane: align to y-axis\n");
            s[0] = rebuild(ex, s[1]);
            s[2] = normalised(crossed(s[0], s[1]));
        } else if (f[0] < f[1] && f[0] < f[2]) {
            logMessage("only plane: align to z-axis\n");
            s[1] = rebuild(ey, s[0]);
            s[2] = normalised(crossed(s[0], s[1]));
        }
    } else {
        // Two nearly equal eigenvalues leave their axes free to turn within a common plane, so the
        // third axis is kept and the pair is rebuilt from a coordinate axis. The tests are not
        // exclusive: factors 1.00, 1.04 and 1.08 pass the first and the last, which then builds on
        // the s[0] set by the first.
        if (near(f[0] / f[1])) {
            logMessage("x and y stretching almost equal -> align to axis\n");
            s[0] = rebuild(ex, s[2]);
            s[1] = crossed(s[2], s[0]);
        }
        if (near(f[0] / f[2])) {
            logMessage("x and z stretching almost equal -> align to axis\n");
            s[0] = rebuild(ex, s[1]);
            s[2] = normalised(crossed(s[0], s[1]));
        }
        if (near(f[1] / f[2])) {
            logMessage("y and z stretching almost equal -> align to axis\n");
            s[1] = rebuild(ey, s[0]);
            s[2] = normalised(crossed(s[0], s[1]));
        }
    }
    logDebug("adjusted matrix:\n");
    logRows(s);
    double phi = 0.0, theta = 0.0, psi = 0.0;
    // The angles are copied only on success, so a failed conversion leaves zeros in result.
    if (anglesOfColumns(s, phi, theta, psi)) {
        result.phi = phi;
        result.theta = theta;
        result.psi = psi;
    }
    return true;
}

void pcaOrientation(int threshold)
{
    const Extents e = imagekernel::currentExtents();
    // A negative threshold becomes 0, and as the comparison is inclusive, every voxel then takes
    // part.
    const unsigned int t = threshold < 0 ? 0u : static_cast<unsigned int>(threshold);
    std::vector<Moments> slices(static_cast<std::size_t>(e.nz));
    for (int z = 0; z < e.nz; ++z)
        slices[static_cast<std::size_t>(z)] = sliceMoments(e, z, t, true, nullptr);
    const Moments first = sumOfSlices(slices);
    if (first.count == 0.0) {
        logMessage("PCA: no voxel at or above the threshold %d.\n", threshold);
        return;
    }
    const double mean[3] = {first.sum[0] / first.count, first.sum[1] / first.count, first.sum[2] / first.count};
    logMessage("PCA mean coordinates: %f, %f, %f\n", mean[0], mean[1], mean[2]);
    for (int z = 0; z < e.nz; ++z)
        slices[static_cast<std::size_t>(z)] = sliceMoments(e, z, t, true, mean);
    Moments second = sumOfSlices(slices);
    for (auto& row : second.m)
        for (double& m : row)
            m /= first.count;
    logMessage("PCA covariance matrix:\n");
    for (const auto& row : second.m)
        logMessage("%f, %f, %f\n", row[0], row[1], row[2]);
    double lambda[3];
    Vec3<double> ev[3];
    eigenDecomposition(second.m, lambda, ev);
    logMessage("PCA eigenvalues: %f, %f, %f\n", lambda[0], lambda[1], lambda[2]);
    logMessage("PCA eigenvector matrix:\n");
    logMessage("%f, %f, %f\n", ev[0].x, ev[1].x, ev[2].x);
    logMessage("%f, %f, %f\n", ev[0].y, ev[1].y, ev[2].y);
    logMessage("%f, %f, %f\n", ev[0].z, ev[1].z, ev[2].z);
    // Copies in ascending order of eigenvalue, without the reordering done in estimateOrientation.
    // They are passed as the axes themselves, not transposed as in anglesOfColumns, so the logged
    // angles are not interchangeable with those of estimateOrientation.
    Vec3<double> u = ev[0], v = ev[1], w = ev[2];
    double phi = 0.0, theta = 0.0, psi = 0.0;
    makeRightHandedAxes(u, v, w);
    if (axesToEulerAngles(u, v, w, phi, theta, psi))
        logDebug("resulting rotation euler angles: %lf, %lf, %lf\n", phi * 180.0 / std::numbers::pi,
                 theta * 180.0 / std::numbers::pi, psi * 180.0 / std::numbers::pi);
}

}  // namespace tessaro
