/*
 * Applies a small tensor, an extrapolation, a copy or a weighted reduction to the points of a
 * field. The loops over voxels are split by slice, so a slice belongs to one thread, while the
 * copy splits the flat storage instead. The shared nests take a lambda for the work on one
 * component, and the column count passed to them decides whether the padding is touched.
 */
#include "tools/fftsolver/kernels/PointTensorKernels.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"

#include <algorithm>

namespace tessaro::fft::kernels {

namespace {

// visit(i, j, k) over the slab's voxels up to `columns`.
template <typename Visit>
void forEachVoxel(const FieldView& f, std::uint64_t columns, Visit&& visit)
{
    runKernel(f.sliceBegin, f.sliceEnd, [&](const Block& b) {
        for (std::uint64_t i = b.begin; i < b.end; ++i)
            for (std::uint64_t j = 0; j < f.rows; ++j)
                for (std::uint64_t k = 0; k < columns; ++k)
                    visit(i, j, k);
    });
}

// Component m of every quadrature point takes the same t[m], so t must hold componentsPerPoint
// doubles whatever the point count.
template <typename Apply>
void perComponent(const FieldView& f, std::uint64_t columns, const double* t, Apply&& apply)
{
    forEachVoxel(f, columns, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k) {
        for (std::uint64_t l = 0; l < f.pointCount; ++l) {
            double* x = f.point(i, j, k, l);
            for (std::uint64_t m = 0; m < f.componentsPerPoint; ++m)
                apply(x[m], t[m]);
        }
    });
}

template <typename Term>
double weightedSum(const FieldView& f, Term&& term)
{
    IndexPartials<double> partials(f.sliceBegin, f.sliceEnd, 0.0);
    runKernel(f.sliceBegin, f.sliceEnd, [&](const Block& b) {
        for (std::uint64_t i = b.begin; i < b.end; ++i) {
            double s = 0.0;
            // Components run outside points: with two points, a voxel adds (m0, l0), (m0, l1),
            // (m1, l0) and so on. Rounding depends on this order, so swapping the two loops can
            // change the last bits.
            for (std::uint64_t j = 0; j < f.rows; ++j)
                for (std::uint64_t k = 0; k < f.columns; ++k)
                    for (std::uint64_t m = 0; m < f.componentsPerPoint; ++m)
                        for (std::uint64_t l = 0; l < f.pointCount; ++l)
                            s += f.weights[l] * term(i, j, k, l, m);
            partials[i] = s;
        }
    });
    return partials.sum();
}

}  // namespace

void ElasticityLaplaceStokesBrinkmanImage::assignPointTensorKernel(const FieldView& self, const double* t)
{
    perComponent(self, self.columns, t, [](double& x, double v) { x = v; });
}

void ElasticityLaplaceStokesBrinkmanImage::subtractPointTensorKernel(const FieldView& self, const double* t)
{
    perComponent(self, self.columns, t, [](double& x, double v) { x -= v; });
}

void ElasticityLaplaceStokesBrinkmanImage::scalePointTensorKernel(const FieldView& self, const double* t)
{
    perComponent(self, self.columns, t, [](double& x, double v) { x *= v; });
}

void ElasticityLaplaceImage::addPointTensorKernel(const FieldView& self, const double* t)
{
    perComponent(self, self.storedColumns, t, [](double& x, double v) { x += v; });
}

void ElasticityLaplaceStokesBrinkmanImage::extrapolateKernel(const FieldView& self, const FieldView& previous, const double* omega)
{
    forEachVoxel(self, self.columns, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k) {
        for (std::uint64_t l = 0; l < self.pointCount; ++l) {
            double* x = self.point(i, j, k, l);
            // The view is const but its doubles are not: previous is written below, at self's
            // indices, so it must cover the same slab and layout.
            double* y = previous.point(i, j, k, l);
            for (std::uint64_t m = 0; m < self.componentsPerPoint; ++m) {
                // Saved before x is overwritten, since y takes it last. With x = 5, y = 3 and
                // omega = 1.5, x becomes 3 + 2 * 1.5 = 6 and y becomes 5.
                const double old = x[m];
                x[m] = y[m] + (old - y[m]) * omega[m];
                y[m] = old;
            }
        }
    });
}

void ElasticityLaplaceImage::copyKernel(const FieldView& destination, const FieldView& source)
{
    if (destination.size != source.size)
        fatalInputError("can not use operator=() for ElasticityLaplaceTensors of different length");
    // Blocks count doubles here, so one may begin in the middle of a slice; a size of zero starts
    // no region.
    runKernel(0, source.size, [&](const Block& b) {
        std::copy(source.data + b.begin, source.data + b.end, destination.data + b.begin);
    });
}

double ElasticityLaplaceImage::squaredNormKernel(const FieldView& self)
{
    // No root is taken and nothing is divided by the voxel count. Two points of weight 0.5 holding
    // 3 and 1 add 0.5 * 9 + 0.5 * 1 = 5.
    return weightedSum(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l, std::uint64_t m) {
        const double x = self.point(i, j, k, l)[m];
        return x * x;
    });
}

double ElasticityLaplaceImage::innerProductKernel(const FieldView& self, const FieldView& other)
{
    // Weights and ranges come from self alone; other is only read at the same indices.
    return weightedSum(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l, std::uint64_t m) {
        return self.point(i, j, k, l)[m] * other.point(i, j, k, l)[m];
    });
}

}  // namespace tessaro::fft::kernels
