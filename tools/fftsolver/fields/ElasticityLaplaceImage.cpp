/*
 * Copies one field's values into another of equal length, shifts components by constants, and
 * reloads the values from either of two named files.
 */
#include "tools/fftsolver/fields/ElasticityLaplaceImage.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/kernels/PointTensorKernels.h"

namespace tessaro::fft {

ElasticityLaplaceImage& ElasticityLaplaceImage::operator=(const ElasticityLaplaceImage& other)
{
    if (this == &other)
        return *this;
    if (other.size() != size())
        fatalInputError("can not use operator=() for ElasticityLaplaceTensors of different length");
    // The kernel only reads the source.
    kernels::ElasticityLaplaceImage::copyKernel(pointView(), const_cast<ElasticityLaplaceImage&>(other).pointView());
    // Comes after the copy, so pointView() above still describes the target by its own count and
    // rule; from here both fields share one integration rule.
    assignLayout(other);
    return *this;
}

void ElasticityLaplaceImage::addConstant(const double* v)
{
    kernels::ElasticityLaplaceImage::addPointTensorKernel(pointView(), v);
}

void ElasticityLaplaceImage::loadFirstFile()
{
    readFromFile(firstFileName);
    lastLoaded = 0;
}

void ElasticityLaplaceImage::loadSecondFile()
{
    readFromFile(secondFileName);
    lastLoaded = 1;
}

}  // namespace tessaro::fft
