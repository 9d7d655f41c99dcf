/*
 * Writes the stored curvature arrays of a mesh as text: one table per point, one per face, and a
 * weighted histogram with its mean and spread. Nothing is computed on the mesh itself, so the
 * curvature, area and validity arrays must be filled beforehand. Each writer opens its output
 * through openOutput and reports success through closeOutput, which also catches write errors that
 * the fprintf calls leave unchecked.
 */
#include "structure/mesh/STMesh.h"

#include "core/TSUtilityLib/Logger.h"
#include "structure/files/open/OpenFile.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace tessaro {

namespace {

std::FILE* openOutput(const QString& path)
{
    std::FILE* file = openFile(path, QStringLiteral("w"));
    if (!file)
        logDebug("Couldn't open output file: %s\n", path.toLocal8Bit().constData());
    return file;
}

bool closeOutput(std::FILE* file)
{
    // The error flag has to be read before fclose, after which the stream may no longer be used.
    // fclose flushes the buffer and can itself fail, so both results count.
    const bool ok = !std::ferror(file);
    return std::fclose(file) == 0 && ok;
}

}  // namespace

template <typename T>
bool STMesh<T>::writePointCurvatureData(const QString& path) const
{
    std::FILE* file = openOutput(path);
    if (!file)
        return false;
    const std::size_t n = points.size();
    // An array shorter than the point list reads as zero here and as a default vector below, so
    // the table can be written even when some quantities were not computed.
    const auto at = [](const auto& v, std::size_t i) { return i < v.size() ? double(v[i]) : 0.0; };
    const auto vec = [](const std::vector<Vec3<T>>& v, std::size_t i) { return i < v.size() ? v[i] : Vec3<T>(); };
    double area = 0, h = 0, k = 0;
    // The sums weight each valid point by its area. Areas 1 and 3 with mean curvatures 2 and 4
    // give h = 14 and area = 4, hence an average of 3.5.
    for (std::size_t i = 0; i < n; ++i)
        if (i < curvatureValid.size() && curvatureValid[i]) {
            area += at(pointArea, i);
            h += at(pointArea, i) * at(meanCurvature, i);
            k += at(pointArea, i) * at(gaussCurvature, i);
        }
    std::fprintf(file, "%zu\n", n);
    std::fprintf(file, "%g %g %g\n", h / area, k / area, area);
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3<T>& p = points[i].pos;
        const Vec3<T> K = vec(curvatureNormal, i), d1 = vec(principalDirection1, i), d2 = vec(principalDirection2, i);
        std::fprintf(file, "%g %g %g %g %d %g %g %g %g %g %g %g %g %g %g %g %g %g\n", double(p.x), double(p.y),
                     double(p.z), at(pointArea, i), i < curvatureValid.size() ? int(curvatureValid[i]) : 0,
                     at(meanCurvature, i), double(K.x), double(K.y), double(K.z), at(gaussCurvature, i),
                     at(principalCurvature1, i), at(principalCurvature2, i), double(d1.x), double(d1.y),
                     double(d1.z), double(d2.x), double(d2.y), double(d2.z));
    }
    std::fprintf(file, "%zu\n", faces.size());
    for (const ST_Face<T>& f : faces) {
        const std::int64_t corner[3] = {f.point3(), f.point1(), f.point2()};
        std::fprintf(file, "%zu %zu %zu ", std::size_t(corner[0]), std::size_t(corner[1]), std::size_t(corner[2]));
        // Collects the points around the face. The set drops repeats and sorts the indices, since
        // neighbouring corners share many edges. With corners 0, 1, 2 and a collected set of -1,
        // 0, 1, 2, 5, 7, the line ends in "5 7"; -1 is an edge end that has no point.
        std::set<std::int64_t> around;
        for (std::int64_t c : corner) {
            const ST_Point<T>* p = point(static_cast<std::uint64_t>(c));
            if (!p)
                continue;
            for (std::int64_t e : p->edgeStar(true)) {
                around.insert(edges[static_cast<std::size_t>(e)].start);
                around.insert(edges[static_cast<std::size_t>(e)].endPoint());
            }
        }
        for (std::int64_t c : corner)
            around.erase(c);
        around.erase(-1);
        for (std::int64_t q : around)
            std::fprintf(file, "%d ", int(q));
        std::fprintf(file, "\n");
    }
    return closeOutput(file);
}

template <typename T>
bool STMesh<T>::writeFaceCurvatureData(const QString& path) const
{
    std::FILE* file = openOutput(path);
    if (!file)
        return false;
    double area = 0, weighted = 0;
    // Invalid faces stay out of both sums, but still get a line below, so that the line position
    // continues to match the face index.
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (faceCurvatureIsValid(i)) {
            area += double(faceArea[i]);
            weighted += double(faceArea[i]) * double(faceCurvature[i]);
        }
    std::fprintf(file, "%g %g\n", weighted / area, area);
    std::fprintf(file, "%zu\n", faces.size());
    for (std::size_t i = 0; i < faces.size(); ++i) {
        if (faceCurvatureIsValid(i))
            std::fprintf(file, "%g %g %g\n", double(faceCurvature[i]), double(faceArea[i]),
                         double(faceCurvature[i]) * double(faceArea[i]));
        else
            std::fprintf(file, "0.0 0.0\n");
    }
    return closeOutput(file);
}

template <typename T>
bool STMesh<T>::writeCurvatureDistribution(const QString& prefix, bool useFaces) const
{
    std::vector<double> value, weight;
    if (useFaces) {
        for (std::size_t i = 0; i < faces.size(); ++i)
            if (faceCurvatureIsValid(i)) {
                value.push_back(double(faceCurvature[i]));
                weight.push_back(double(faceArea[i]));
            }
    } else {
        // meanCurvature and pointArea are indexed directly here, so they must reach as far as
        // curvatureValid does. The mean curvature enters with its sign reversed, while face values
        // are taken as stored.
        for (std::size_t i = 0; i < points.size() && i < curvatureValid.size(); ++i)
            if (curvatureValid[i]) {
                value.push_back(-double(meanCurvature[i]));
                weight.push_back(double(pointArea[i]));
            }
    }
    // Without a valid value there is no weight to divide by; the call succeeds and writes no
    // files.
    if (value.empty())
        return true;
    double S = 0, mu = 0, var = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        S += weight[i];
        mu += weight[i] * value[i];
    }
    mu /= S;
    for (std::size_t i = 0; i < value.size(); ++i)
        var += (value[i] - mu) * (value[i] - mu) * weight[i];
    const double sigma = std::sqrt(var / S);
    // The range reaches nine sigma to either side of the mean: mu = 0 and sigma = 1 give w = 6, L
    // = -9 and U = 9. The floor of 1e-10 gives the range a width when sigma is 0, as for values
    // that are all 0.
    const double w = std::max(6 * sigma, 1e-10);
    const double L = mu - 3 * sigma - w, U = mu + 3 * sigma + w;
    double grid[64], bins[64] = {}, cumulative[64];
    // The 64 grid values bound 63 intervals. In the range -9 to 9, the value 0 lands at 31.5 and
    // so in bin 31.
    for (int k = 0; k < 64; ++k)
        grid[k] = double(k) / 63.0 * (U - L) + L;
    double underflow = 0;
    // Bins hold shares of the total weight, not counts. A value at or above U enters no bin, and
    // the cumulative row then ends below 1.
    for (std::size_t i = 0; i < value.size(); ++i) {
        const double p = weight[i] / S;
        if (value[i] < L)
            underflow += p;
        else if (value[i] < U)
            bins[std::min(63, static_cast<int>((value[i] - L) / (U - L) * 63))] += p;
    }
    cumulative[0] = underflow;
    // cumulative[j] is the share below grid[j], because bins[j - 1] covers the stretch from grid[j
    // - 1] to grid[j].
    for (int j = 1; j < 64; ++j)
        cumulative[j] = cumulative[j - 1] + bins[j - 1];

    const auto gridLine = [&grid](std::FILE* file) {
        for (int k = 0; k < 64; ++k)
            std::fprintf(file, k == 0 ? "%f" : ",%f", grid[k]);
        std::fprintf(file, "\n");
    };
    std::FILE* prob = openOutput(prefix + QStringLiteral("_prob.csv"));
    if (!prob)
        return false;
    std::fprintf(prob, "sep=,\n");
    gridLine(prob);
    // The underflow share takes the first column, so the 63 bins after it fill the row up to the
    // 64 columns of the grid line.
    std::fprintf(prob, "%g,", underflow);
    for (int k = 0; k < 63; ++k)
        std::fprintf(prob, k == 0 ? "%f" : ",%f", bins[k]);
    std::fprintf(prob, "\n");
    if (!closeOutput(prob))
        return false;

    std::FILE* dens = openOutput(prefix + QStringLiteral("_dens.csv"));
    if (!dens)
        return false;
    std::fprintf(dens, "sep=,\n");
    gridLine(dens);
    for (int k = 0; k < 64; ++k)
        std::fprintf(dens, k == 0 ? "%f" : ",%f", cumulative[k]);
    std::fprintf(dens, "\n");
    if (!closeOutput(dens))
        return false;

    std::FILE* distr = openOutput(prefix + QStringLiteral("_distr.txt"));
    if (!distr)
        return false;
    std::fprintf(distr, "mu = %f\n", mu);
    std::fprintf(distr, "sigma = %f\n", sigma);
    return closeOutput(distr);
}

#define TESSARO_CURVATURE_FILES(T)                                                \
    template bool STMesh<T>::writePointCurvatureData(const QString&) const;      \
    template bool STMesh<T>::writeFaceCurvatureData(const QString&) const;       \
    template bool STMesh<T>::writeCurvatureDistribution(const QString&, bool) const;

TESSARO_CURVATURE_FILES(float)
TESSARO_CURVATURE_FILES(double)

#undef TESSARO_CURVATURE_FILES

}  // namespace tessaro
