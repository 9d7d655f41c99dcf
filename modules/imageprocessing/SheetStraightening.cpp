/*
 * Flattens a bent sheet by resampling the image along the normals of a fitted polynomial surface.
 * straightenImage works in sheet coordinates (u, v, k), which sheetAxes and toVoxel map to x, y
 * and z, so the same loops serve all three orientations. It finds a centre layer for each column,
 * fits the surface through these layers and then fills the new image. The input is moved to the
 * previous image before the first of these steps, and sheetValue reads it from there.
 */
#include "modules/imageprocessing/SheetStraightening.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ParallelProgress.h"
#include "core/numerics/LinearSolvers.h"
#include "modules/imageprocessing/ImageKernel.h"
#include "modules/imageprocessing/ImageRotation.h"

#include <cmath>

namespace tessaro {

namespace {

// Axes of the sheet: W the normal, U and V in the plane.
struct SheetAxes
{
    int w, u, v;
    int nW, nU, nV;
};

// The axes rotate cyclically, and any plane other than 0 or 1 is treated as 2. For plane 1 and an
// image of 100 x 200 x 50, W is y with 200 layers, U is z with 50 and V is x with 100.
SheetAxes sheetAxes(int plane, int nx, int ny, int nz)
{
    const int n[3] = {nx, ny, nz};
    const int axes[3][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};  // W, U, V per plane
    const int* a = axes[plane == 0 || plane == 1 ? plane : 2];
    return {a[0], a[1], a[2], n[a[0]], n[a[1]], n[a[2]]};
}

// Voxel (x, y, z) of the sheet coordinates (u, v, k).
void toVoxel(const SheetAxes& s, int u, int v, int k, int (&p)[3])
{
    p[s.u] = u;
    p[s.v] = v;
    p[s.w] = k;
}

// Reads the previous image, so it gives the input only after straightenImage has turned the store
// over.
int sheetValue(const SheetAxes& s, int u, int v, int k)
{
    int p[3];
    toVoxel(s, u, v, k, p);
    return GrayValueImage::previousValue(p[0], p[1], p[2]);
}

// Works by repeated squaring: for e = 5, binary 101, the result is x times x^4. An exponent of 0
// gives 1, even for x = 0.
double power(double x, int e)
{
    double r = 1.0;
    for (double b = x; e > 0; e >>= 1, b *= b)
        if (e & 1)
            r *= b;
    return r;
}

// Writes 1 + D + (D - 1) + D = 3D values, a count that holds from degree 1 on; out must have room
// for them. Degree 2 gives 1, u, u^2, uv, v, v^2. The fit and evaluateSurface share this order, so
// coefficients keep their meaning.
void basis(int D, double u, double v, double* out)
{
    int i = 0;
    out[i++] = 1.0;
    for (int k = 1; k <= D; ++k)
        out[i++] = power(u, k);
    for (int k = 1; k < D; ++k)
        out[i++] = power(u, D - k) * power(v, k);
    for (int k = 1; k <= D; ++k)
        out[i++] = power(v, k);
}

int sampleSheetTriLinear(const SheetAxes& s, double qU, double qV, double qW)
{
    // Tested before the casts, which round towards 0 and would otherwise place -0.5 in cell 0.
    if (qU < 0.0 || qV < 0.0 || qW < 0.0)
        return 0;
    const int iu = static_cast<int>(qU), iv = static_cast<int>(qV), iw = static_cast<int>(qW);
    const double tu = qU - iu, tv = qV - iv, tw = qW - iw;
    double value = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int b = 0; b < 2; ++b)
            for (int a = 0; a < 2; ++a) {
                const int u = iu + a, v = iv + b, w = iw + c;
                // Corners past the far end add nothing and the other weights are not rescaled, so
                // values fade out there: a quarter voxel beyond the last layer, a value of 100
                // becomes 75.
                if (u >= s.nU || v >= s.nV || w >= s.nW)
                    continue;
                value += (a ? tu : 1.0 - tu) * (b ? tv : 1.0 - tv) * (c ? tw : 1.0 - tw) * sheetValue(s, u, v, w);
            }
    return static_cast<int>(imagekernel::roundHalfAway(value));
}

int resolvedThreshold(const StraightenParams& p)
{
    return p.automaticThreshold ? static_cast<int>(GrayValueImage::otsuThreshold()) : p.threshold;
}

}  // namespace

StraightenParams::StraightenParams(int plane_, int degree_, bool debug_, bool automaticPlane_,
                                   bool automaticThreshold_, int threshold_)
    : plane(plane_), degree(degree_), automaticPlane(automaticPlane_), automaticThreshold(automaticThreshold_),
      threshold(threshold_), debug(debug_)
{
    if (!automaticPlane)
        return;
    // From here on the constructor needs the image to be loaded, as both the automatic threshold
    // and the estimate are taken from it.
    OrientationEstimate estimate;
    const int t = resolvedThreshold(*this);
    // A negative threshold is raised to 0, since the conversion to unsigned would turn it into a
    // huge one.
    estimateOrientation(static_cast<unsigned int>(std::max(t, 0)), true, estimate);
    // Spreads of 40, 5 and 60 select plane 1, because both others exceed the middle one.
    const double f0 = estimate.stretch[0], f1 = estimate.stretch[1], f2 = estimate.stretch[2];
    // Tied or undefined spreads keep the given plane.
    if (f1 > f0 && f2 > f0)
        plane = 0;
    else if (f2 > f1 && f0 > f1)
        plane = 1;
    else if (f1 > f2 && f0 > f2)
        plane = 2;
}

// The size of c must be 3 times the degree, because basis fills b by the degree and not by the
// vector's size.
double evaluateSurface(const StraightenParams& params, double u, double v, const std::vector<double>& c)
{
    std::vector<double> b(c.size());
    basis(params.degree, u, v, b.data());
    double sum = 0.0;
    for (std::size_t i = 0; i < c.size(); ++i)
        sum += c[i] * b[i];
    return sum;
}

bool straightenImage(const StraightenParams& params, QString& error)
{
    logDebug("straightening...\n");
    const imagekernel::Extents e = imagekernel::currentExtents();
    // Resolved while the input is still the current image; the next two lines replace it with a
    // new one.
    const int T = resolvedThreshold(params);
    GrayValueImage::moveCurrentToPrevious();
    GrayValueImage::createCurrent(e.nx, e.ny, e.nz, e.voxelLength, e.wide);
    const SheetAxes s = sheetAxes(params.plane, e.nx, e.ny, e.nz);

    ProgressScope straightening(QStringLiteral("Straightening"), 2);
    ProgressData::instance().setValue(0);
    const std::size_t columns = static_cast<std::size_t>(s.nU) * s.nV;
    // Both are indexed by u * nV + v. flag tells a column without material from one whose centre
    // layer really is 0.
    std::vector<double> centre(columns, 0.0), flag(columns, 0.0);
    logDebug("find center layer of material..\n");
    logDebug("Vector meanpos .. \n");
    {
        ParallelProgress analysis(QStringLiteral("Analyzation"), s.nU);
#pragma omp parallel for schedule(dynamic, 1)
        for (int u = 0; u < s.nU; ++u) {
            analysis.tick();
            if (analysis.cancelled)
                continue;
            for (int v = 0; v < s.nV; ++v) {
                double sum = 0.0;
                int m = 0;
                for (int k = 0; k < s.nW; ++k)
                    if (sheetValue(s, u, v, k) > T) {
                        sum += k;
                        ++m;
                    }
                const std::size_t i = static_cast<std::size_t>(u) * s.nV + v;
                // Material in layers 10, 11 and 13 has the mean 11.33 and so the centre layer 11.
                centre[i] = m > 0 ? double(imagekernel::roundHalfAway(sum / m)) : 0.0;
                flag[i] = m > 0 ? 1.0 : -1.0;
            }
        }
    }

    // Centre points in column order, so the fit does not depend on the threads.
    const int D = params.degree;
    const int terms = 3 * D;
    std::vector<double> c(static_cast<std::size_t>(terms), 1.0);
    std::vector<std::size_t> points;
    for (std::size_t i = 0; i < columns; ++i)
        if (flag[i] > 0)
            points.push_back(i);
    logDebug("Matrix A\n");
    logDebug("Solve LSF Problem to determine the plane...\n");
    // With fewer points than coefficients the surface would not be determined, so the fit is not
    // attempted.
    if (points.size() >= static_cast<std::size_t>(terms)) {
        const int P = static_cast<int>(points.size());
        matrix A(P, terms);
        VectorX b(P), x(terms), rDiag(terms), beta(terms);
        for (int k = 0; k < terms; ++k)
            x[k] = 1.0;
        std::vector<double> row(static_cast<std::size_t>(terms));
        for (int r = 0; r < P; ++r) {
            const std::size_t i = points[static_cast<std::size_t>(r)];
            // Undoes the column index: with nV = 100, column 257 is u = 2, v = 57.
            basis(D, double(i / s.nV), double(i % s.nV), row.data());
            for (int k = 0; k < terms; ++k)
                A[r][k] = row[static_cast<std::size_t>(k)];
            b[r] = centre[i];
        }
        const LinearSolverOptions options;
        // A singular fit leaves the start values; the solvers log why.
        if (QR(options, A, rDiag, beta, 0) && leastSquares(options, A, rDiag, beta, x, b, 0))
            for (int k = 0; k < terms; ++k)
                c[static_cast<std::size_t>(k)] = x[k];
    } else {
        logDebug("Only %d material columns for %d coefficients: the surface keeps its start values.\n",
                 static_cast<int>(points.size()), terms);
    }
    ProgressData::instance().setValue(1);

    ParallelProgress resampling(QStringLiteral("Straightening"), s.nU);
    logDebug("straightening image...\n");
    // Layer h receives the sample at j = 0, which lies on the surface itself; with 50 layers that
    // is layer 25.
    const int h = s.nW / 2;
#pragma omp parallel for schedule(dynamic, 1)
    for (int u = 0; u < s.nU; ++u) {
        resampling.tick();
        if (resampling.cancelled)
            continue;
        for (int v = 0; v < s.nV; ++v) {
            const double t = evaluateSurface(params, u, v, c);
            const double du = evaluateSurface(params, u + 0.5, v, c) - t;
            const double dv = evaluateSurface(params, u, v + 0.5, c) - t;
            // The cross product of the tangents (0.5, 0, du) and (0, 0.5, dv). Its third component
            // is positive, so the layer order is not reversed and the length cannot be 0. A slope
            // of 1 along u gives du = 0.5 and, once normalised, about (-0.71, 0, 0.71).
            double n[3] = {-0.5 * du, -0.5 * dv, 0.25};
            const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            for (double& a : n)
                a /= len;
            const std::size_t i = static_cast<std::size_t>(u) * s.nV + v;
            for (int J = 0; J < s.nW; ++J) {
                int value = 0;
                if (params.debug) {
                    // The order of the tests decides which label wins where several apply:
                    // surface, then centre layer, then material. A surface height of 12.7 marks
                    // layer 12. The labels stay at the input's positions, without flattening.
                    if (t >= J && t < J + 1)
                        value = 30;
                    else if (flag[i] > 0 && centre[i] >= J && centre[i] < J + 1)
                        value = 20;
                    else if (sheetValue(s, u, v, J) > T)
                        value = 10;
                } else {
                    const int j = J - h;
                    value = sampleSheetTriLinear(s, u + j * n[0], v + j * n[1], t + j * n[2]);
                }
                int p[3];
                toVoxel(s, u, v, J, p);
                GrayValueImage::setValue(p[0], p[1], p[2], static_cast<std::uint16_t>(value));
            }
        }
    }
    if (resampling.cancelled) {
        // Drops the partly filled image and makes the input current again.
        GrayValueImage::restorePrevious();
        error = QStringLiteral("straighten was cancelled");
        return false;
    }
    ProgressData::instance().setValue(2);
    return true;
}

}  // namespace tessaro
