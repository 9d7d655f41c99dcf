#pragma once

#include "modules/particles/ParticleUDFRecords.h"
#include "structure/plugins/Plugin.h"

namespace tessaro {

// A collision library: decides what a particle does when it touches a material
// of collision model "COLLISION_UDF". Load with Plugin::load; the functions
// are null until then.
class CollisionUDF : public Plugin
{
public:
    UdfCollisionFunction collision = nullptr;
    UdfParameterCountFunction numberOfParameters = nullptr;
    UdfParameterNameFunction nameOfParameter = nullptr;
    bool hasParameterNames = false;

protected:
    bool resolveFunctions() override;
};

}  // namespace tessaro
