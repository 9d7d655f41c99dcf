#pragma once

// Arithmetic of fields whose points hold c doubles treated as one small
// tensor: the fill of the whole storage, one tensor t (c doubles) applied at
// every point, extrapolation from the previous field, the copy of a whole
// field and the two quadrature-weighted reductions. Sums keep one partial
// per slice, added in slice order.

#include "tools/fftsolver/kernels/ElementKernels.h"
#include "tools/fftsolver/kernels/ImageViews.h"

#include <cstdint>

namespace tessaro::fft::kernels {

struct ElasticityLaplaceStokesBrinkmanImage
{
    // Every double of the storage, padding included, set to the value.
    static void fillKernel(const FieldView& self, double value)
    {
        tessaro::fft::fillKernel(VectorView<double>{self.data, self.size}, value);
    }
    // value(l, m) = t[m] over the real columns (padding untouched).
    static void assignPointTensorKernel(const FieldView& self, const double* t);
    // value(l, m) −= t[m] over the real columns.
    static void subtractPointTensorKernel(const FieldView& self, const double* t);
    // value(l, m) ·= t[m] over the real columns.
    static void scalePointTensorKernel(const FieldView& self, const double* t);
    // self ← y + (x − y)·ω[m] and previous ← the old x; the two must differ.
    static void extrapolateKernel(const FieldView& self, const FieldView& previous, const double* omega);
};

struct ElasticityLaplaceImage : ElasticityLaplaceStokesBrinkmanImage
{
    // value(l, m) += t[m] over the stored columns: the padding changes too.
    static void addPointTensorKernel(const FieldView& self, const double* t);
    // The whole storage, padding included. Storages of different size are
    // fatal: "can not use operator=() for ElasticityLaplaceTensors of
    // different length", exit 1.
    static void copyKernel(const FieldView& destination, const FieldView& source);
    // Σ w_l · value(l, m)² over the real columns, all c components.
    static double squaredNormKernel(const FieldView& self);
    // Σ w_l · value(l, m) · other(l, m).
    static double innerProductKernel(const FieldView& self, const FieldView& other);
};

}  // namespace tessaro::fft::kernels
