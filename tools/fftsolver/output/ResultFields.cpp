/*
 * Registers the selected result fields of a solve with a writer, each as a name, a preparation
 * callback and a function that computes one voxel's values. Nothing is evaluated here: the
 * functions run later, after the preparation has put the right quantity into the solution's
 * buffer, so they capture copies instead of references to the arguments. Residuum and displacement
 * are read from that shared buffer, while strains and stresses come from the source's value
 * functions. Quantities with several integration points per voxel are reduced to one value by the
 * source's weights.
 */
#include "tools/fftsolver/output/ResultFields.h"

#include "tools/fftsolver/input/KeywordsElasticity.h"
#include "tools/fftsolver/kernels/ElasticityImageKernels.h"
#include "tools/fftsolver/output/DataWriter.h"

#include <algorithm>
#include <cmath>

namespace tessaro::fft {

namespace {

using kernels::ElasticityImage;

// Both tables are indexed in Voigt order and must stay in step: kItems holds the words the
// keywords are asked for, kPairs the suffixes of the written field names.
const char* const kPairs[6] = {"XX", "YY", "ZZ", "YZ", "XZ", "XY"};
const char* const kItems[6] = {"X", "Y", "Z", "YZ", "XZ", "XY"};
// Single components go out in the order XX, YY, ZZ, XY, XZ, YZ.
const int kSingleOrder[6] = {0, 1, 2, 5, 4, 3};
const char* const kAxes[3] = {"X", "Y", "Z"};

// Builds the comma-separated unit list of a field with several components: "1" three times gives
// "1,1,1".
std::string repeated(const std::string& unit, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += (i ? "," : "") + unit;
    return out;
}

// Fills one tensor's flags from either the strain or the stress key, asking for the same words in
// both cases.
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
    // The two calls pass opposite flags, so strain and stress are each read once, whichever of
    // them is primary.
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

// Sums the squared measure over the points and takes the root last, so the result is a weighted
// root mean square. One point of weight 1 with only v[0] = 100 gives √10000 = 100; with only v[3]
// = 10 it gives √300 ≈ 17.3. The stride is the distance in doubles between the values of two
// points and must be at least 6.
double vonMises(const double* values, const std::vector<double>& weights, std::uint64_t stride)
{
    double sum = 0.0;
    for (std::size_t q = 0; q < weights.size(); ++q) {
        const double* v = values + q * stride;
        const double a = v[0], b = v[1], c = v[2], d = v[3], e = v[4], f = v[5];
        // The form is never negative in exact arithmetic; the absolute value keeps a rounding
        // error from putting a negative number under the root.
        sum += weights[q] * std::abs(a * a + b * b + c * c - (a * b + b * c + a * c) + 3 * (d * d + e * e + f * f));
    }
    return std::sqrt(sum);
}

void addResiduumFields(DataWriter& writer, const ResultFieldSelection& selection, const ResultSource& source,
                       const std::string& unit)
{
    const FieldView buffer = source.buffer;
    const auto& r = selection.residuum;
    // All three components go out as one vector field; a partial choice gives one scalar field per
    // chosen axis. Both ways use the same preparation.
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

// Handles the primary and the dual tensor alike. Two functions are built per tensor: one evaluates
// all integration points, the other averages them, and each registered field wraps one of the two.
void addStrainStressFields(DataWriter& writer, const ResultFieldSelection& selection, const ResultSource& source,
                           const std::string& unit, bool tensorExpansion)
{
    // The references point into the arguments and hold only during this call; whatever the
    // registered functions need is copied out of the group first.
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
        // Strains have no dimension, so only the stress group carries the given unit.
        const std::string quantityUnit = g.strainType ? "1" : unit;
        const VoigtValueFunction value = g.value;
        // The Voigt values of every point of the voxel, point after point.
        auto evaluate = [value, colourOf, weights](std::uint64_t x, std::uint64_t y, std::uint64_t z,
                                                   std::uint64_t X, std::uint64_t Y, std::uint64_t Z,
                                                   std::vector<double>& points) {
            // Without a colour function, every voxel is evaluated with colour 0.
            const unsigned char colour = colourOf ? colourOf(x, y, z, X, Y, Z) : 0;
            points.assign(6 * weights.size(), 0.0);
            for (std::size_t q = 0; q < weights.size(); ++q)
                value(q, x, y, z, colour, points.data() + 6 * q);
        };
        // Averages each component over the points: weights 0.5 and 0.5 with values 2 and 4 give 3.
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
            // The list picks from the six Voigt values. The nine entries are the rows of the
            // symmetric matrix: XX XY XZ, XY YY YZ, XZ YZ ZZ, so each shear appears twice. The
            // function itself still delivers six values, which is why units and names below also
            // count six.
            std::vector<std::uint32_t> list = tensorExpansion
                                                  ? std::vector<std::uint32_t>{0, 5, 4, 5, 1, 3, 4, 3, 2}
                                                  : std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5};
            writer.addField<double>(g.name, source.restoreSolution, nullptr, Accessor(weighted), std::move(list),
                                    repeated(quantityUnit, 6), names);
        } else {
            // A partial choice becomes scalar fields, and the loop variable remains the Voigt
            // index even though the order differs.
            for (int c : kSingleOrder) {
                if (!g.flags[c])
                    continue;
                writer.addField<double>(
                    g.name + kPairs[c], source.restoreSolution, nullptr,
                    [weighted, c](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t X,
                                  std::uint64_t Y, std::uint64_t Z, double* out) {
                        // The averaging function writes all six values, so it needs the full array
                        // even when one is kept.
                        double six[6];
                        weighted(x, y, z, X, Y, Z, six);
                        out[0] = six[c];
                    },
                    {0}, quantityUnit, "");
            }
        }
        // The measure is taken from the point values, not from the averaged tensor, because it is
        // not linear. Two points of weight 0.5 with XX = 100 and XX = -100 average to 0, yet the
        // measure is 100.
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
        // A third of the trace is linear, so the averaged components are enough here: 30, 60 and
        // 90 give 60.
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
    // In the heat analogy the axes always go out as separate scalars, since each has its own
    // scale.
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
            // Copied for the function below, because the array is a reference to the caller's.
            const double scale = temperatureScale[c];
            writer.addField<double>(
                base + kAxes[c], source.prepareDisplacement, nullptr,
                [buffer, c, heatAnalogy, scale](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t,
                                                std::uint64_t, std::uint64_t, double* out) {
                    const double v = average(buffer, c, x, y, z);
                    // A buffer value of 10 with scale 2 is written as 10 · 2 + 273.15 = 293.15.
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
                // The squared lengths of the points are averaged and the root is taken last, so
                // opposite displacements within a voxel do not cancel. A single point (3, 4, 0) of
                // weight 1 gives 5.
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
    // A difference of 10 over 20 voxels of length 0.5 gives 10 / 0.5 / 20 = 1. An axis missing
    // from the list gets scale 0. No voxel length or count may be 0.
    for (int i = 0; i < 3; ++i)
        s[i] = (i < int(diff.size()) ? diff[i] : 0.0) / h[i] / double(n[i]);
    return s;
}

}  // namespace tessaro::fft
