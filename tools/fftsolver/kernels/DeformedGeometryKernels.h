#pragma once

// Kernels of the deformed-geometry output: the colour fractions that land
// in each voxel of the deformed configuration (main fractions in components
// 3 … of point 0 of the field, further ones in the colour-percentage field)
// become interface colours and composite-voxel fractions, or the dominant
// colour above a threshold. All but the copy partition the columns and run
// over rows and slab slices inside.

#include "tools/fftsolver/kernels/HyperelasticKernels.h"
#include "tools/fftsolver/kernels/ImageViews.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro::fft::kernels {

struct ColourFractions
{
    FieldView field;                           // fractions from component 3 of point 0
    const FieldView* percentages = nullptr;    // extra fractions, when in use
    std::vector<unsigned char> colours;        // colour byte of each colour number
    std::uint64_t mainCount = 0;               // at most componentsPerPoint − 3
    std::uint64_t extraCount = 0;
    std::uint64_t backgroundIndex = 0;         // colour number of the background

    std::uint64_t extraFirst() const { return field.componentsPerPoint - 3; }
};

struct InterfaceEntry
{
    unsigned char interface, a, b;
};

template <typename AddFraction>
void ElasticityHyperelasticityImage::addColorFractionsKernel(const ColourFractions& f, unsigned char backgroundColour,
                                                             AddFraction&& add)
{
    forEachVoxel(f.field, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k) {
        double sum = 0.0;
        visitFractions(f, i, j, k, [&](std::uint64_t number, double value) {
            if (number == f.backgroundIndex)
                return;
            add(i, j, k, f.colours[number], value);
            sum += value;
        });
        if (sum < 1.0)
            add(i, j, k, backgroundColour, 1.0 - sum);
    });
}

template <typename Visit>
void ElasticityHyperelasticityImage::visitFractions(const ColourFractions& f, std::uint64_t i, std::uint64_t j,
                                                    std::uint64_t k, Visit&& visit)
{
    const double* main = f.field.point(i, j, k) + 3;
    for (std::uint64_t n = 0; n < f.mainCount; ++n)
        visit(n, main[n]);
    if (f.percentages) {
        const double* extra = f.percentages->point(i, j, k);
        for (std::uint64_t l = 0; l < f.extraCount; ++l)
            visit(f.extraFirst() + l, extra[l]);
    }
}

}  // namespace tessaro::fft::kernels

#include "tools/fftsolver/kernels/ParallelLoops.h"

namespace tessaro::fft::kernels {

template <typename Visit>
void ElasticityHyperelasticityImage::forEachVoxel(const FieldView& field, Visit&& visit)
{
    runKernel(0, field.columns, [&](const Block& b) {
        for (std::uint64_t k = b.begin; k < b.end; ++k)
            for (std::uint64_t j = 0; j < field.rows; ++j)
                for (std::uint64_t i = field.sliceBegin; i < field.sliceEnd; ++i)
                    visit(i, j, k);
    });
}

}  // namespace tessaro::fft::kernels
