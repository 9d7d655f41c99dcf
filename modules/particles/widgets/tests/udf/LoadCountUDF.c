/* A library of both kinds whose parameter count is the number of its
 * wrappers loaded at the moment: it shows which loads of one scan overlap. */
#include "modules/particles/ParticleUDFRecords.h"

#define EXPORT __attribute__((visibility("default")))

static int g_loaded = 0;

EXPORT void udf_entryMessage(void)
{
    ++g_loaded;
}

EXPORT void udf_exitMessage(void)
{
    --g_loaded;
}

EXPORT int32_t udf_numberOfMaterialParameters(void)
{
    return g_loaded;
}

EXPORT CollisionResultUDF udf_collision(const ParticleRecordUDF* particle, const CollisionRecordUDF* collision,
                                        const double* parameters)
{
    CollisionResultUDF result;
    (void)collision;
    (void)parameters;
    for (int i = 0; i < 3; ++i) {
        result.position[i] = particle->position[i];
        result.velocity[i] = 0.0;
    }
    result.status = 40;
    return result;
}

EXPORT double udf_passThrough(const PassThroughRecordUDF* data, const double* parameters)
{
    (void)data;
    (void)parameters;
    return 0.0;
}
