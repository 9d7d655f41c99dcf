/*
 * Replaces each voxel by the standard deviation of its neighbourhood, so flat regions turn dark
 * and edges or texture bright. After beginKernel the input is read as the previous image and
 * results go into the current one, which keeps finished voxels from feeding into later ones. A
 * first stage measures the mean and spread of the whole image; these serve only the debug log and
 * do not alter the output.
 */
#include "modules/imageprocessing/LocalDeviationFilter.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "modules/imageprocessing/ImageKernel.h"

#include <cmath>
#include <vector>

namespace tessaro {

bool varianceWeightedMedianFilter(int radius, QString& error)
{
    // Checked before beginKernel, so a rejected radius leaves the images untouched.
    if (radius < 0) {
        error = QStringLiteral("'Radius' must not be negative, but is %1.").arg(radius);
        return false;
    }
    const imagekernel::Extents e = imagekernel::beginKernel();
    ProgressScope progress(QStringLiteral("Filtering"), e.nz);
    const double count = double(e.nx) * e.ny * e.nz;
    // The image's own mean, not the histogram's: that one is stale (or 0)
    // when no histogram was counted since the image last changed.
    double sum = 0.0;
    for (int z = 0; z < e.nz; ++z)
        for (int y = 0; y < e.ny; ++y)
            for (int x = 0; x < e.nx; ++x)
                sum += GrayValueImage::previousValue(x, y, z);
    const double mu = sum / count;
    double squares = 0.0;
    for (int z = 0; z < e.nz; ++z)
        for (int y = 0; y < e.ny; ++y)
            for (int x = 0; x < e.nx; ++x) {
                const double d = GrayValueImage::previousValue(x, y, z) - mu;
                squares += d * d;
            }
    const double variance = squares / count;
    const double sigma = std::sqrt(variance);
    logDebug("Image: Mean = %le, Variance = %le\n", mu, variance);
    logDebug("filtering...");

    const std::vector<imagekernel::Offset> ball = imagekernel::ballOffsets(radius);
    // Past the last voxel: the first; before the first: the last.
    const auto fold = [](int c, int n) { return c >= n ? 0 : c < 0 ? n - 1 : c; };
    std::vector<double> values;
    for (int z = 0; z < e.nz; ++z) {
        logDebug(" .%d", z);
        progress.value = z;
        ProgressData::instance().setValue(z);
        if (ProgressData::instance().isCancelled()) {
            GrayValueImage::restorePrevious();
            error = QStringLiteral("variance weighted median filter was cancelled");
            return false;
        }
        for (int y = 0; y < e.ny; ++y)
            for (int x = 0; x < e.nx; ++x) {
                values.clear();
                double m = 0.0;
                for (const imagekernel::Offset& o : ball) {
                    // fold does not wrap periodically: on an axis of 10 voxels, index 12 reads
                    // voxel 0, not 2, and index -3 reads voxel 9.
                    const double v = GrayValueImage::previousValue(fold(x + o.dx, e.nx), fold(y + o.dy, e.ny),
                                                                   fold(z + o.dz, e.nz));
                    values.push_back(v);
                    m += v;
                }
                m /= double(values.size());
                double ss = 0.0;
                for (double v : values)
                    ss += (v - m) * (v - m);
                const double s = std::sqrt(ss / double(values.size()));
                // For a constant image sigma is 0 and q is NaN, which fails both tests, so nothing
                // is logged.
                const double q = s / sigma;
                if (q > 0.5)
                    logDebug("2.) Variance Weight = %le\n", q);
                else if (q > 0.25)
                    logDebug("1.) Variance Weight = %le\n", q);
                // Neighbours 10, 10, 10 and 50 have mean 20 and variance 1200 / 4 = 300, so 17.3
                // is stored as 17. A standard deviation cannot exceed half the value range, so the
                // cast does not overflow.
                GrayValueImage::setValue(x, y, z, static_cast<std::uint16_t>(s));
            }
    }
    logDebug("... done\n");
    return true;
}

}  // namespace tessaro
