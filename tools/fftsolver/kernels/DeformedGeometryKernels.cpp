/*
 * Reduces the colour fractions of each voxel to output bytes or to a count. Ranking receives the
 * fractions that visitFractions hands over and keeps the two largest; the interface pass looks
 * their colours up as a pair, while the dominant pass takes the leader alone. Both leave a voxel's
 * byte as it was when no entry or threshold applies, so the output needs meaningful content
 * beforehand. Clearing erases what the other passes read, so it belongs before the fractions are
 * gathered.
 */
#include "tools/fftsolver/kernels/DeformedGeometryKernels.h"

namespace tessaro::fft::kernels {

namespace {
// Both numbers start at the background and only positive values displace them, so a voxel without
// fractions resolves to the background colour.
struct Ranking
{
    double largest = 0.0, second = 0.0;
    std::uint64_t largestNumber, secondNumber;
    explicit Ranking(std::uint64_t background)
        : largestNumber(background)
        , secondNumber(background)
    {
    }
    // Strictly greater only: equal values keep the earlier colour.
    void add(std::uint64_t number, double value)
    {
        if (value > largest) {
            // The old leader moves down before it is overwritten: 0.2, 0.5, 0.3 ends with largest
            // 0.5 and second 0.3, which replaced 0.2.
            second = largest;
            secondNumber = largestNumber;
            largest = value;
            largestNumber = number;
        } else if (value > second) {
            second = value;
            secondNumber = number;
        }
    }
};
}  // namespace

void ElasticityHyperelasticityImage::clearColorPercentagesKernel(const FieldView& field, std::uint64_t count)
{
    forEachVoxel(field, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k) {
        // Components 0 to 2 stay untouched; 3 + count must fit within the point.
        double* x = field.point(i, j, k) + 3;
        std::fill(x, x + count, 0.0);
    });
}

void ElasticityHyperelasticityImage::assignInterfaceColorsKernel(const ColourFractions& f,
                                                                       const ByteImageView& output,
                                                                       const std::vector<InterfaceEntry>& table)
{
    forEachVoxel(f.field, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k) {
        Ranking r(f.backgroundIndex);
        visitFractions(f, i, j, k, [&](std::uint64_t n, double v) { r.add(n, v); });
        // A lone fraction below 0.95 is paired with the background: 0.7 gets a second of 0.3,
        // whereas 0.97 stays pure.
        if (r.second == 0.0 && r.largest < 0.95) {
            r.second = 1.0 - r.largest;
            r.secondNumber = f.backgroundIndex;
        }
        unsigned char& voxel = output.at(i, j, k);
        if (!(r.second > 0.0) || !(r.largest > 0.0)) {
            voxel = f.colours[r.largestNumber];
            return;
        }
        const unsigned char a = f.colours[r.largestNumber], b = f.colours[r.secondNumber];
        // The pair matches in either order, and the last matching entry wins because the loop runs
        // on.
        for (const InterfaceEntry& e : table)
            if ((e.a == a && e.b == b) || (e.a == b && e.b == a))
                voxel = e.interface;
    });
}

void ElasticityHyperelasticityImage::copyDeformedGeometryKernel(const ByteImageView& geometry,
                                                                      const ByteImageView& target)
{
    runKernel(target.sliceBegin, target.sliceEnd, [&](const Block& b) {
        for (std::uint64_t i = b.begin; i < b.end; ++i)
            for (std::uint64_t j = 0; j < target.rows; ++j)
                for (std::uint64_t k = 0; k < target.columns; ++k)
                    target.at(i, j, k) = geometry.at(i, j, k);
    });
}

std::uint64_t ElasticityHyperelasticityImage::countFilledVoxelsKernel(const ColourFractions& f,
                                                                           double threshold)
{
    // Each column owns one partial, so blocks never share a counter.
    IndexPartials<std::uint64_t> partials(0, f.field.columns, 0);
    runKernel(0, f.field.columns, [&](const Block& b) {
        for (std::uint64_t k = b.begin; k < b.end; ++k) {
            std::uint64_t n = 0;
            for (std::uint64_t j = 0; j < f.field.rows; ++j)
                for (std::uint64_t i = f.field.sliceBegin; i < f.field.sliceEnd; ++i) {
                    double total = 0.0;
                    visitFractions(f, i, j, k, [&](std::uint64_t, double v) { total += v; });
                    n += threshold < total ? 1 : 0;
                }
            partials[k] = n;
        }
    });
    return partials.sum();
}

void ElasticityHyperelasticityImage::dominantColorKernel(const ColourFractions& f, double threshold,
                                                               const ByteImageView& output)
{
    forEachVoxel(f.field, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k) {
        Ranking r(f.backgroundIndex);
        double total = 0.0;
        visitFractions(f, i, j, k, [&](std::uint64_t n, double v) {
            total += v;
            r.add(n, v);
        });
        // The sum decides, not the leader: 0.4 and 0.3 pass a threshold of 0.5 and yield the
        // colour of 0.4.
        if (total > threshold)
            output.at(i, j, k) = f.colours[r.largestNumber];
    });
}

}  // namespace tessaro::fft::kernels
