#include "gui/util/ProfileFit.h"

#include "core/TSUtilityLib/Logger.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <stdexcept>

namespace tessaro {

namespace {

// The one-amplitude shape of methods 0 to 2.
double oneShape(int i, int x1, int x2, int x3, int x4, int method)
{
    if (method == 0)
        return 1.0;
    if (i <= x1)
        return 0.0;
    if (i <= x2)
        return double(i - x1) / (x2 - x1);
    if (i <= x3)
        return 1.0;
    if (i <= x4)
        return double(x4 - i) / (x4 - x3);
    return 0.0;
}

double firstShape(int i, int x1, int x2, int x3)
{
    if (x1 < i && i <= x2)
        return double(i - x1) / (x2 - x1);
    if (x2 < i && i <= x3)
        return double(x3 - i) / (x3 - x2);
    return 0.0;
}

double secondShape(int i, int x2, int x3, int x4)
{
    if (x2 < i && i <= x3)
        return double(i - x2) / (x3 - x2);
    if (x3 < i && i <= x4)
        return double(x4 - i) / (x4 - x3);
    return 0.0;
}

ProfileFit breakPoints(int x1, int x2, int x3, int x4, std::size_t n)
{
    ProfileFit fit;
    fit.x1 = x1;
    fit.x2 = x2;
    fit.x3 = x3;
    fit.x4 = x4;
    fit.t = (x3 + x4) / 2.0 - (x1 + x2) / 2.0;
    fit.n = static_cast<int>(n);
    return fit;
}

}  // namespace

ProfileFit fitOneAmplitude(int x1, int x2, int x3, int x4, const std::vector<double>& profile, int method)
{
    const int n = static_cast<int>(profile.size());
    std::vector<double> w(profile.size());
    double wy = 0, ww = 0;
    for (int i = 0; i < n; ++i) {
        w[i] = oneShape(i, x1, x2, x3, x4, method);
        wy += w[i] * profile[i];
        ww += w[i] * w[i];
    }
    const double amplitude = wy / ww;
    ProfileFit fit = breakPoints(x1, x2, x3, x4, profile.size());
    for (int i = 0; i < n; ++i)
        fit.err += (amplitude * w[i] - profile[i]) * (amplitude * w[i] - profile[i]);
    fit.y2 = fit.y3 = amplitude;
    fit.y1 = fit.y4 = method == 0 ? amplitude : 0.0;
    return fit;
}

ProfileFit fitTwoAmplitudes(int x1, int x2, int x3, int x4, const std::vector<double>& profile, int method)
{
    const int n = static_cast<int>(profile.size());
    std::vector<double> w1(profile.size()), w2(profile.size());
    double s11 = 0, s22 = 0, s12 = 0, r1 = 0, r2 = 0;
    for (int i = 0; i < n; ++i) {
        w1[i] = firstShape(i, x1, x2, x3);
        w2[i] = secondShape(i, x2, x3, x4);
        s11 += w1[i] * w1[i];
        s22 += w2[i] * w2[i];
        s12 += w1[i] * w2[i];
        r1 += w1[i] * profile[i];
        r2 += w2[i] * profile[i];
    }
    const double d = s11 * s22 - s12 * s12;
    const double a = (s22 * r1 - s12 * r2) / d;
    const double b = (s11 * r2 - s12 * r1) / d;
    ProfileFit fit = breakPoints(x1, x2, x3, x4, profile.size());
    for (int i = 0; i < n; ++i) {
        const double e = a * w1[i] + b * w2[i] - profile[i];
        fit.err += e * e;
    }
    fit.y2 = a;
    fit.y3 = b;
    fit.y1 = method == 3 ? a : 0.0;
    fit.y4 = method == 3 ? b : 0.0;
    return fit;
}

ProfileFit evaluateProfileModel(int x1, int x2, int x3, int x4, const std::vector<double>& profile, int method)
{
    return method <= 2 ? fitOneAmplitude(x1, x2, x3, x4, profile, method)
                       : fitTwoAmplitudes(x1, x2, x3, x4, profile, method);
}

ProfileFit fitLayerProfile(const std::vector<double>& profile, int method)
{
    if (profile.empty())
        throw std::out_of_range("fitLayerProfile: empty profile");
    const int n = static_cast<int>(profile.size());
    // NaN compares unequal to 0, so it counts as filled.
    int i0 = 0;
    while (i0 < n - 1 && profile[i0] == 0)
        ++i0;
    int j0 = n - 1;
    while (j0 > 0 && profile[j0] == 0)
        --j0;
    // Without a filled layer the scans cross (i0 > j0) and would put x1
    // behind x4, a negative thickness; there is no medium, so every break
    // point sits at layer 0 and the zero model below stands.
    const bool empty = i0 > j0;
    const int x1 = empty || i0 == 0 ? 0 : i0 - 1;
    const int x4 = empty ? 0 : (j0 >= n - 1 ? n - 1 : j0 + 1);

    // The zero model stands until a candidate beats it.
    ProfileFit best = breakPoints(x1, x1, x4, x4, profile.size());
    for (double y : profile)
        best.err += y * y;
    auto consider = [&](int a, int b, int c, int d) {
        const ProfileFit candidate = evaluateProfileModel(a, b, c, d, profile, method);
        if (candidate.err < best.err)
            best = candidate;
    };

    if (method == 0 || method == 3) {
        best = evaluateProfileModel(0, 0, n - 1, n - 1, profile, method);
    } else {
        int bestX2 = x1 + 1;
        int bestX3 = x4 - 1;
        for (int x2 = x1 + 1; x2 < x4; x2 += 10) {
            for (int x3 = x2; x3 < x4; x3 += 10) {
                const double before = best.err;
                consider(x1, x2, x3, x4);
                if (best.err < before) {
                    bestX2 = x2;
                    bestX3 = x3;
                }
            }
        }
        for (int x2 = std::max(x1 + 1, bestX2 - 20); x2 < std::min(bestX2 + 20, x4); ++x2)
            for (int x3 = std::max(x2, bestX3 - 20); x3 < std::min(bestX3 + 20, x4); ++x3)
                consider(x1, x2, x3, x4);

        if (method == 2 || method == 5) {
            const char* texts[4] = {"Error after initial optimization: ", "Error after second optimization: ",
                                    "Error after third optimization: ", "Error after 4. optimization: "};
            for (int pass = 0; pass < 4; ++pass) {
                const int X1 = best.x1, X2 = best.x2, X3 = best.x3, X4 = best.x4;
                const int rise = (X2 - X1) / 2, fall = (X4 - X3) / 2, plateau = (X3 - X2) / 2;
                const int countA = pass == 0 ? rise : pass == 1 ? rise : pass == 2 ? fall : plateau;
                const int countB = pass == 0 ? fall : countA;
                for (int a = 0; a < countA; ++a) {
                    for (int b = 0; b < countB; ++b) {
                        switch (pass) {
                        case 0:
                            consider(X1 + a, X2 - a, X3 + b, X4 - b);
                            break;
                        case 1:
                            consider(X1 + a, X2 - b, X3, X4);
                            break;
                        case 2:
                            consider(X1, X2, X3 + a, X4 - b);
                            break;
                        default:
                            consider(X1, X2 + a, X3 - b, X4);
                            break;
                        }
                    }
                }
                const QByteArray line = (QString::fromLatin1(texts[pass]) + QString::number(best.err, 'g', 6)
                                         + QStringLiteral("\n"))
                                            .toUtf8();
                logDebug("%s", line.constData());
            }
        }
    }
    logDebug("method = %d\n", method);
    logDebug("x1=%d x2=%d x3=%d x4=%d, t=%f\n", best.x1, best.x2, best.x3, best.x4, best.t);
    logDebug("y1=%f y2=%f y3=%f y4=%f, err=%f\n\n\n", best.y1, best.y2, best.y3, best.y4, best.err);
    return best;
}

}  // namespace tessaro
