/* Test libraries of the particle UDF interface, one source compiled in
 * several variants. Plain C, so that it also shows the records header to
 * be C. */
#include "modules/particles/ParticleUDFRecords.h"

#ifndef TEST_PARAMETER_COUNT
#define TEST_PARAMETER_COUNT 2
#endif

#define EXPORT __attribute__((visibility("default")))

static int g_entryCount = 0;

EXPORT void udf_entryMessage(void)
{
    ++g_entryCount;
}

EXPORT int test_entryCount(void)
{
    return g_entryCount;
}

#if defined(TEST_COLLISION) || defined(TEST_PASS_THROUGH) || defined(TEST_CONTACT_REST) || \
    defined(TEST_PASS_THROUGH_LOAD) || defined(TEST_COLLISION_TRAP)
EXPORT int32_t udf_numberOfMaterialParameters(void)
{
    return TEST_PARAMETER_COUNT;
}
#endif

#if defined(TEST_NAMED)
EXPORT const char* udf_nameOfMaterialParameters(uint32_t index)
{
    return index == 0 ? "Stickiness" : "Bounce";
}
#endif

#if defined(TEST_COLLISION)
/* Traps with code 40 one normal length off the contact, at rest; reports the
 * touched material in the velocity so that a test sees the records arrive. */
EXPORT CollisionResultUDF udf_collision(const ParticleRecordUDF* particle, const CollisionRecordUDF* collision,
                                        const double* parameters)
{
    CollisionResultUDF result;
    for (int i = 0; i < 3; ++i)
        result.position[i] = particle->position[i] + collision->normal[i];
    result.velocity[0] = collision->materialID;
    result.velocity[1] = parameters[0];
    result.velocity[2] = particle->collisions[collision->materialID] + particle->status;
    result.status = 40;
    return result;
}
#endif

#if defined(TEST_COLLISION_TRAP)
/* Traps with code 40 where the particle touches, at rest: what the built-in
 * caught model does, under another code. */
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
#endif

#if defined(TEST_PASS_THROUGH)
EXPORT double udf_passThrough(const PassThroughRecordUDF* data, const double* parameters)
{
    return parameters[0] * data->volumeFraction + data->collisionRadius + data->laterPoint[2] + data->duration;
}
#endif

#if defined(TEST_CONTACT_REST)
/* Sets the particle parameters[0] m off the contact along the surface normal,
 * leaving along the normal at parameters[2] m/s, with status parameters[1]. */
EXPORT CollisionResultUDF udf_collision(const ParticleRecordUDF* particle, const CollisionRecordUDF* collision,
                                        const double* parameters)
{
    CollisionResultUDF result;
    for (int i = 0; i < 3; ++i) {
        result.position[i] = particle->position[i] + parameters[0] * collision->normal[i];
        result.velocity[i] = parameters[2] * collision->normal[i];
    }
    result.status = (int32_t)parameters[1];
    return result;
}
#endif

#if defined(TEST_PASS_THROUGH_LOAD)
/* Catches every particle in a voxel of material parameters[1] loaded with a
 * volume fraction of at least parameters[0]; lets it pass anywhere else. */
EXPORT double udf_passThrough(const PassThroughRecordUDF* data, const double* parameters)
{
    return data->materialID == (int32_t)parameters[1] && data->volumeFraction >= parameters[0] ? 0.0 : 1.0;
}
#endif

#if defined(TEST_MOTION) || defined(TEST_MOTION_2015)
EXPORT double udf_friction(const MotionRecordUDF* motion)
{
    return motion->mass * 2.0;
}

EXPORT ForceUDF udf_force(const MotionRecordUDF* motion)
{
    ForceUDF f = {motion->radius, motion->fluidDensity, motion->temperature};
    return f;
}
#endif

#if defined(TEST_MOTION)
EXPORT double udf_diffusivity(const MotionRecordUDF* motion, int32_t materialID)
{
    return motion->meanFreePath * materialID;
}
#endif

#if defined(TEST_MOTION_2015)
EXPORT double udf_gamma(void)
{
    return 0.0;
}
#endif

#if defined(TEST_ENTER)
EXPORT void udf_enterParticle(const ParticleRecordUDF* particle, const DomainRecordUDF* domain, void* deposit,
                              void* structure)
{
    (void)structure;
    float* field = (float*)deposit;
    int i = (int)(particle->position[0] / domain->voxelLength);
    field[i] += (float)particle->multiplicity;
}
#endif
