#pragma once

#include "tools/fftsolver/fields/ElasticityLaplaceStokesBrinkmanImage.h"

#include <string>

namespace tessaro::fft {

// The fields whose homogenisation yields an effective material tensor: the
// tensor's name depends on whether the unknown is strain-like ("Stiffness"
// first) or stress-like ("Compliance" first).
class ElasticityLaplaceImage : public ElasticityLaplaceStokesBrinkmanImage
{
public:
    using ElasticityLaplaceStokesBrinkmanImage::ElasticityLaplaceStokesBrinkmanImage;

    virtual std::string getMaterialTensorName() const = 0;
    virtual std::string getDualMaterialTensorName() const = 0;
};

}  // namespace tessaro::fft
