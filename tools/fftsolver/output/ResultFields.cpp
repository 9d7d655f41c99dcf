#include "tools/fftsolver/output/ResultFields.h"

#include "tools/fftsolver/input/KeywordsElasticity.h"
#include "tools/fftsolver/kernels/ElasticityImageKernels.h"
#include "tools/fftsolver/output/DataWriter.h"

#include <algorithm>
#include <cmath>

namespace tessaro::fft {

namespace {

using kernels::ElasticityImage;

const char* const kPairs[6] = {"XX", "YY", "ZZ", "YZ", "XZ", "XY"};
const char* const kItems[6] = {"X", "Y", "Z", "YZ", "XZ", "XY"};
// Single components go out in the order XX, YY, ZZ, XY, XZ, YZ.
const int kSingleOrder[6] = {0, 1, 2, 5, 4, 3};
const char* const kAxes[3] = {"X", "Y", "Z"};

std::string repeated(const std::string& unit, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += (i ? "," : "") + unit;
    return out;
}

void readGroup(const KeywordsElasticity& keywords, bool strain, std::array<bool, 6>& components, bool& mises,
               bool& hydrostatic)
{
    auto selected = [&](const char* word) {
        return strain ? keywords.isStrainComponentSelected(word) : keywords.isStressComponentSelected(word);
    };
    for (int i = 0; i < 6; ++i)
        components[i] = selected(kItems[i]);
    mises = selected("Mises");
    hydrostatic = selected("Hydrostatic");
}

// Σ_q w_q · component c of point q at the voxel.
double average(const FieldView& f, std::uint64_t c, std::uint64_t x, std::uint64_t y, std::uint64_t z)
{
    return ElasticityImage::weightedComponentSum(f, c, x, y, z);
}

using Accessor = std::function<void(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
                                    std::uint64_t, double*)>;

}  // namespace

ResultFieldSelection ResultFieldSelection::fromKeywords(const KeywordsElasticity& keywords, bool primaryIsStrain)
{
    ResultFieldSelection s;
    readGroup(keywords, primaryIsStrain, s.primary, s.primaryMises, s.primaryHydrostatic);
    readGroup(keywords, !primaryIsStrain, s.dual, s.dualMises, s.dualHydrostatic);
    const char* const displacement[4] = {"X", "Y", "Z", "L"};
    for (int i = 0; i < 4; ++i)
        s.displacement[i] = keywords.isDisplacementComponentSelected(displacement[i]);
    // False throughout unless the residuum is calculated.
    for (int i = 0; i < 3; ++i)
        s.residuum[i] = keywords.isResiduumComponentSelected(kAxes[i]);
    s.internalVariables = keywords.getInternalVariables();
    s.volumeInformation = keywords.getWriteVolumeInformation();
    s.normalInformation = keywords.getWriteNormalInformation();
    s.externalForce = keywords.getWriteExternalForce();
    return s;
}

double vonMises(const double* values, const std::vector<double>& weights, std::uint64_t stride)
{
    double sum = 0.0;
    for (std::size_t q = 0; q < weights.size(); ++q) {
        const double* v = values + q * stride;
        const double a = v[0], b = v[1], c = v[2], d = v[3], e = v[4], f = v[5];
        sum += weights[q] * std::abs(a * a + b * b + c * c - (a * b + b * c + a * c) + 3 * (d * d + e * e + f * f));
    }
    return std::sqrt(sum);
}

void addResiduumFields(DataWriter& writer, const ResultFieldSelection& selection, const ResultSource& source,
                       const std::string& unit)
{
    const FieldView buffer = source.buffer;
    const auto& r = selection.residuum;
    if (r[0] && r[1] && r[2]) {
        writer.addField<double>(
            "Residuum", source.prepareResiduum, nullptr,
            [buffer](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t, std::uint64_t, std::uint64_t,
                     double* out) {
                for (int c = 0; c < 3; ++c)
                    out[c] = average(buffer, c, x, y, z);
            },
            {0, 1, 2}, repeated(unit, 3), "ResiduumX,ResiduumY,ResiduumZ");
        return;
    }
    for (int c = 0; c < 3; ++c) {
        if (!r[c])
            continue;
        writer.addField<double>(
            std::string("Residuum") + kAxes[c], source.prepareResiduum, nullptr,
            [buffer, c](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t, std::uint64_t,
                        std::uint64_t, double* out) { out[0] = average(buffer, c, x, y, z); },
            {0}, unit, "");
    }
}

void addStrainStressFields(DataWriter& writer, const ResultFieldSelection& selection, const ResultSource& source,
                           const std::string& unit, bool tensorExpansion)
{
    struct Group
    {
        const std::string& name;
        const VoigtValueFunction& value;
        const std::array<bool, 6>& flags;
        bool mises, hydrostatic, strainType;
    };
    const Group groups[2] = {
        {source.primaryName, source.primaryValue, selection.primary, selection.primaryMises,
         selection.primaryHydrostatic, source.primaryIsStrain},
        {source.dualName, source.dualValue, selection.dual, selection.dualMises, selection.dualHydrostatic,
         !source.primaryIsStrain},
    };
    const std::vector<double> weights = source.weights;
    const auto colourOf = source.colourOf;
    for (const Group& g : groups) {
        const std::string quantityUnit = g.strainType ? "1" : unit;
        const VoigtValueFunction value = g.value;
        // The Voigt values of every point of the voxel, point after point.
        auto evaluate = [value, colourOf, weights](std::uint64_t x, std::uint64_t y, std::uint64_t z,
                                                   std::uint64_t X, std::uint64_t Y, std::uint64_t Z,
                                                   std::vector<double>& points) {
            const unsigned char colour = colourOf ? colourOf(x, y, z, X, Y, Z) : 0;
            points.assign(6 * weights.size(), 0.0);
            for (std::size_t q = 0; q < weights.size(); ++q)
                value(q, x, y, z, colour, points.data() + 6 * q);
        };
        auto weighted = [evaluate, weights](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t X,
                                            std::uint64_t Y, std::uint64_t Z, double* out) {
            std::vector<double> points;
            evaluate(x, y, z, X, Y, Z, points);
            for (int c = 0; c < 6; ++c) {
                double s = 0.0;
                for (std::size_t q = 0; q < weights.size(); ++q)
                    s += weights[q] * points[6 * q + c];
                out[c] = s;
            }
        };
        const bool all = std::all_of(g.flags.begin(), g.flags.end(), [](bool b) { return b; });
        if (all) {
            std::string names;
            for (int c = 0; c < 6; ++c)
                names += (c ? "," : "") + g.name + kPairs[c];
            std::vector<std::uint32_t> list = tensorExpansion
                                                  ? std::vector<std::uint32_t>{0, 5, 4, 5, 1, 3, 4, 3, 2}
                                                  : std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5};
            writer.addField<double>(g.name, source.restoreSolution, nullptr, Accessor(weighted), std::move(list),
                                    repeated(quantityUnit, 6), names);
        } else {
            for (int c : kSingleOrder) {
                if (!g.flags[c])
                    continue;
                writer.addField<double>(
                    g.name + kPairs[c], source.restoreSolution, nullptr,
                    [weighted, c](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t X,
                                  std::uint64_t Y, std::uint64_t Z, double* out) {
                        double six[6];
                        weighted(x, y, z, X, Y, Z, six);
                        out[0] = six[c];
                    },
                    {0}, quantityUnit, "");
            }
        }
        if (g.mises)
            writer.addField<double>(
                "vonMises" + g.name, source.restoreSolution, nullptr,
                [evaluate, weights](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t X,
                                    std::uint64_t Y, std::uint64_t Z, double* out) {
                    std::vector<double> points;
                    evaluate(x, y, z, X, Y, Z, points);
                    out[0] = vonMises(points.data(), weights, 6);
                },
                {0}, quantityUnit, "");
        if (g.hydrostatic)
            writer.addField<double>(
                "Hydrostatic" + g.name, source.restoreSolution, nullptr,
                [weighted](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t X, std::uint64_t Y,
                           std::uint64_t Z, double* out) {
                    double six[6];
                    weighted(x, y, z, X, Y, Z, six);
                    out[0] = (six[0] + six[1] + six[2]) / 3.0;
                },
                {0}, quantityUnit, "");
    }
}

void addDisplacementFields(DataWriter& writer, const ResultFieldSelection& selection, const ResultSource& source,
                           bool heatAnalogy, const std::array<double, 3>& temperatureScale, const std::string& unit)
{
    const FieldView buffer = source.buffer;
    const std::string base = heatAnalogy ? "Temperature" : "Displacement";
    const auto& d = selection.displacement;
    if (d[0] && d[1] && d[2] && !heatAnalogy) {
        writer.addField<double>(
            "Displacement", source.prepareDisplacement, nullptr,
            [buffer](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t, std::uint64_t, std::uint64_t,
                     double* out) {
                for (int c = 0; c < 3; ++c)
                    out[c] = average(buffer, c, x, y, z);
            },
            {0, 1, 2}, repeated(unit, 3), "DisplacementX,DisplacementY,DisplacementZ");
    } else {
        for (int c = 0; c < 3; ++c) {
            if (!d[c])
                continue;
            const double scale = temperatureScale[c];
            writer.addField<double>(
                base + kAxes[c], source.prepareDisplacement, nullptr,
                [buffer, c, heatAnalogy, scale](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t,
                                                std::uint64_t, std::uint64_t, double* out) {
                    const double v = average(buffer, c, x, y, z);
                    out[0] = heatAnalogy ? v * scale + 273.15 : v;
                },
                {0}, unit, "");
        }
    }
    if (d[3])
        writer.addField<double>(
            base + "Magnitude", source.prepareDisplacement, nullptr,
            [buffer](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t, std::uint64_t, std::uint64_t,
                     double* out) {
                double s = 0.0;
                for (std::uint64_t q = 0; q < buffer.pointCount; ++q) {
                    const double* u = buffer.point(x, y, z, q);
                    s += buffer.weights[q] * (u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
                }
                out[0] = std::sqrt(s);
            },
            {0}, unit, "");
}

std::array<double, 3> temperatureScale(const KeywordsElasticity& keywords, const std::array<double, 3>& h,
                                       const std::array<std::uint64_t, 3>& n)
{
    std::array<double, 3> s{1.0, 1.0, 1.0};
    if (!keywords.getScaleTemperature())
        return s;
    const std::vector<double> diff = keywords.getTemperatureDiff();
    for (int i = 0; i < 3; ++i)
        s[i] = (i < int(diff.size()) ? diff[i] : 0.0) / h[i] / double(n[i]);
    return s;
}

std::array<double, 6> strainToDisplacement(const FieldView& field, const kernels::VoxelLengths& h, FftPlanState& plans,
                                           std::vector<std::array<double, 6>>* meanPerPoint)
{
    transformTimed(field, plans);
    const double voxels = double(field.slices) * double(field.rows) * double(field.columns);
    std::array<double, 6> weighted{};
    if (meanPerPoint)
        meanPerPoint->assign(field.pointCount, {});
    for (std::uint64_t q = 0; q < field.pointCount; ++q) {
        std::array<double, 6> mean{};
        if (!field.emptySlab() && field.sliceBegin == 0) {
            const double* zero = field.coefficient(0, 0, 0, q);
            for (int c = 0; c < 6; ++c)
                mean[c] = zero[2 * c] / voxels;
        }
        ElasticityImage::displacementFromStrainKernel(field, h, q);
        if (!field.emptySlab() && field.sliceBegin == 0) {
            double* zero = field.coefficient(0, 0, 0, q);
            std::fill(zero, zero + 6, 0.0);
        }
        const double w = field.weights ? field.weights[q] : 1.0;
        for (int c = 0; c < 6; ++c)
            weighted[c] += w * mean[c];
        if (meanPerPoint)
            (*meanPerPoint)[q] = mean;
    }
    inverseTransformTimed(field, plans);
    return weighted;
}

void calibrateDisplacement(const FieldView& field, const std::string& calibration,
                           const std::vector<std::int64_t>& referenceVoxel,
                           const std::vector<std::array<double, 6>>& meanPerPoint, const kernels::VoxelLengths& h)
{
    const double voxels = double(field.slices) * double(field.rows) * double(field.columns);
    for (std::uint64_t q = 0; q < field.pointCount; ++q) {
        if (calibration == "Average") {
            kernels::Vector3 mean;
            for (int c = 0; c < 3; ++c)
                mean[c] = ElasticityImage::componentSumKernel(field, q, c) / voxels;
            ElasticityImage::subtractPointVectorKernel(field, mean, q);
            ElasticityImage::addMacroscopicDisplacementKernel(field, meanPerPoint.at(q), h, q);
        } else if (calibration == "SingleVoxel") {
            std::uint64_t r[3] = {0, 0, 0};
            const std::uint64_t n[3] = {field.slices, field.rows, field.columns};
            bool inside = referenceVoxel.size() >= 3;
            for (int a = 0; inside && a < 3; ++a)
                inside = referenceVoxel[a] >= 0 && std::uint64_t(referenceVoxel[a]) < n[a];
            if (inside)
                for (int a = 0; a < 3; ++a)
                    r[a] = std::uint64_t(referenceVoxel[a]);
            kernels::Vector3 at{0.0, 0.0, 0.0};
            if (r[0] >= field.sliceBegin && r[0] < field.sliceEnd) {
                const double* u = field.point(r[0], r[1], r[2], q);
                at = {u[0], u[1], u[2]};
            }
            ElasticityImage::subtractPointVectorKernel(field, at, q);
        }
    }
}

std::array<double, 6> computeDisplacement(const FieldView& field, const kernels::VoxelLengths& h,
                                          const std::string& calibration,
                                          const std::vector<std::int64_t>& referenceVoxel)
{
    FftPlanState plans;
    createPlans(field, plans, "Estimate");
    std::vector<std::array<double, 6>> perPoint;
    const std::array<double, 6> mean = strainToDisplacement(field, h, plans, &perPoint);
    destroyPlans(plans);
    calibrateDisplacement(field, calibration, referenceVoxel, perPoint, h);
    return mean;
}

std::array<std::uint64_t, 3> deformedGridSize(const std::array<double, 6>& H, const std::array<std::uint64_t, 3>& n,
                                              const std::array<double, 3>& h, const std::array<double, 3>& voxel)
{
    const double L[3] = {double(n[0]) * h[0], double(n[1]) * h[1], double(n[2]) * h[2]};
    const double extent[3] = {L[0] * (1.0 + H[0]) + L[1] * H[5] + L[2] * H[4], L[1] * (1.0 + H[1]) + L[2] * H[3],
                              L[2] * (1.0 + H[2])};
    std::array<std::uint64_t, 3> out{};
    for (int a = 0; a < 3; ++a)
        out[a] = static_cast<std::uint64_t>(std::round(std::max(0.0, extent[a] / voxel[a])));
    return out;
}

std::array<double, 3> deformedGridOrigin(const std::array<double, 6>& H, const std::array<std::uint64_t, 3>& n,
                                         const std::array<double, 3>& h, const std::array<double, 3>& origin)
{
    const double L[3] = {double(n[0]) * h[0], double(n[1]) * h[1], double(n[2]) * h[2]};
    return {origin[0] - (L[0] * H[0] + L[1] * H[5] + L[2] * H[4]) / 2.0,
            origin[1] - (L[1] * H[1] + L[2] * H[3]) / 2.0, origin[2] - L[2] * H[2] / 2.0};
}

}  // namespace tessaro::fft
