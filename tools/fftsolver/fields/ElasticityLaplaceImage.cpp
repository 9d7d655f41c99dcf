#include "tools/fftsolver/fields/ElasticityLaplaceImage.h"

namespace tessaro::fft {

void ElasticityLaplaceImage::addConstant(const double* v)
{
    double* d = data();
    forEachValue([&](std::uint64_t i, std::uint64_t c) { d[i] += v[c]; });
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
