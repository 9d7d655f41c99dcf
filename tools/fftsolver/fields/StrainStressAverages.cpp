#include "tools/fftsolver/fields/StrainStressAverages.h"

#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/SolutionField.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"

namespace tessaro::fft {

namespace {

// Per colour slot (the last slot: every voxel) the six sums, one partial
// per slice added in slice order.
std::vector<Voigt6> sums(SolutionField& field, const SchemeContext& context)
{
    const std::size_t colours = context.presentColours.size();
    std::array<int, 256> slotOf;
    slotOf.fill(-1);
    for (std::size_t i = 0; i < colours; ++i)
        slotOf[context.presentColours[i]] = int(i);
    const std::uint64_t begin = field.getSlabStartX(), end = field.getSlabEndX();
    std::vector<std::vector<Voigt6>> partials(end > begin ? end - begin : 0, std::vector<Voigt6>(colours + 1));
    runKernel(begin, end, [&](const Block& b) {
        for (std::uint64_t x = b.begin; x < b.end; ++x) {
            std::vector<Voigt6>& p = partials[x - begin];
            for (std::uint64_t y = 0; y < field.extentY(); ++y)
                for (std::uint64_t z = 0; z < field.extentZ(); ++z) {
                    const int slot = slotOf[context.colours.at(x, y, z)];
                    for (std::uint64_t m = 0; m < 6; ++m) {
                        const double v = field.weightedComponentSum(m, x, y, z);
                        p[colours][m] += v;
                        if (slot >= 0)
                            p[std::size_t(slot)][m] += v;
                    }
                }
        }
    });
    std::vector<Voigt6> total(colours + 1);
    for (const auto& p : partials)
        for (std::size_t s = 0; s <= colours; ++s)
            for (int m = 0; m < 6; ++m)
                total[s][m] += p[s][m];
    return total;
}

void divide(Voigt6& v, double n)
{
    for (double& x : v)
        x = n > 0.0 ? x / n : 0.0;
}

// A Voigt vector as a tensor in the load system and back; strain-type
// vectors carry engineering shears.
void toLoadSystem(const KeyWordsTessaro& keywords, Voigt6& v, bool strainType)
{
    const double h = strainType ? 0.5 : 1.0;
    const double t[9] = {v[0], h * v[5], h * v[4], h * v[5], v[1], h * v[3], h * v[4], h * v[3], v[2]};
    double r[9];
    keywords.toCoordinateSystem(t, r);
    const double s = strainType ? 1.0 : 0.5;
    v = {r[0], r[4], r[8], s * (r[5] + r[7]), s * (r[2] + r[6]), s * (r[1] + r[3])};
}

}  // namespace

StrainStressAverages computeAverageStrainStress(SolutionField& field, const SchemeContext& context,
                                                const KeyWordsTessaro& keywords)
{
    StrainStressAverages out;
    field.applyPendingUpdate();
    const double n = double(field.voxelCount());
    const std::size_t colours = context.presentColours.size();
    const auto fill = [&](Voigt6& whole, std::vector<Voigt6>& byColour) {
        std::vector<Voigt6> s = sums(field, context);
        whole = s[colours];
        divide(whole, n);
        byColour.assign(s.begin(), s.begin() + std::ptrdiff_t(colours));
        for (std::size_t i = 0; i < colours; ++i)
            divide(byColour[i], i < context.voxelCounts.size() ? double(context.voxelCounts[i]) : 0.0);
    };
    // A polarization or eigenstrain is turned into its solution quantity
    // first, and read back before it is turned into the dual.
    auto* family = dynamic_cast<PolarizationEigenstrainFamily*>(&field);
    if (family)
        family->convertToSolutionField(context);
    fill(out.primary, out.primaryByColour);
    if (family)
        field.applyPendingUpdate();
    field.convertToDualField(context);
    fill(out.dual, out.dualByColour);
    const std::string f = keywords.getProblemFormulation();
    if (keywords.getAverageStrainStressCoordinateSystem() == "User" && (f == "Strain" || f == "Stress")) {
        const bool primaryStrain = f == "Strain";
        toLoadSystem(keywords, out.primary, primaryStrain);
        toLoadSystem(keywords, out.dual, !primaryStrain);
        for (std::size_t i = 0; i < colours; ++i) {
            toLoadSystem(keywords, out.primaryByColour[i], primaryStrain);
            toLoadSystem(keywords, out.dualByColour[i], !primaryStrain);
        }
    }
    return out;
}

}  // namespace tessaro::fft
