#pragma once

#include "tools/fftsolver/schemes/StopTests.h"

namespace tessaro::fft {

class FFTImage;
class KeyWordsTessaro;
class ElasticityHyperelasticityImage;
struct SchemeContext;

// The work fields of the conjugate-gradient load-case solve, owned by the
// run and reused for every case: the iterate, the direction, the residual
// and (only for affine laws) the constant part of the step.
struct ConjugateGradientFields
{
    ElasticityHyperelasticityImage* iterate = nullptr;
    ElasticityHyperelasticityImage* direction = nullptr;
    ElasticityHyperelasticityImage* residual = nullptr;
    ElasticityHyperelasticityImage* constantPart = nullptr;
};

// The work fields of LSQR: the two bidiagonalisation vectors, the update
// direction, the field the unloaded steps act on (planned for transforms)
// and the constant part.
struct LsqrFields
{
    ElasticityHyperelasticityImage* u = nullptr;
    ElasticityHyperelasticityImage* v = nullptr;
    ElasticityHyperelasticityImage* w = nullptr;
    ElasticityHyperelasticityImage* work = nullptr;
    ElasticityHyperelasticityImage* constantPart = nullptr;
};

// The work fields of MINRES: the field the unloaded steps act on (the
// newest operator image, planned for transforms), the residual, the three
// directions and the two older operator images, and the constant part.
struct MinresFields
{
    ElasticityHyperelasticityImage* work = nullptr;
    ElasticityHyperelasticityImage* residual = nullptr;
    ElasticityHyperelasticityImage* p0 = nullptr;
    ElasticityHyperelasticityImage* p1 = nullptr;
    ElasticityHyperelasticityImage* s1 = nullptr;
    ElasticityHyperelasticityImage* p2 = nullptr;
    ElasticityHyperelasticityImage* s2 = nullptr;
    ElasticityHyperelasticityImage* constantPart = nullptr;
};

}  // namespace tessaro::fft
