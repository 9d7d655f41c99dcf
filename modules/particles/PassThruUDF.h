#pragma once

#include "modules/particles/ParticleUDFRecords.h"
#include "structure/plugins/Plugin.h"

namespace tessaro {

// A pass-through library: the probability that a particle passes a voxel of
// pass-through model "UDF".
class PassThruUDF : public Plugin
{
public:
    UdfPassThroughFunction passThrough = nullptr;
    UdfParameterCountFunction numberOfParameters = nullptr;
    UdfParameterNameFunction nameOfParameter = nullptr;
    bool hasParameterNames = false;

protected:
    bool resolveFunctions() override;
};

}  // namespace tessaro
